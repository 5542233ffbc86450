// Storage of the job mode's contour inputs.
#include "planning/contour_inputs.h"

namespace tvlink {

ContourInputs& contour_inputs() {
  static ContourInputs inputs;
  return inputs;
}

}  // namespace tvlink
