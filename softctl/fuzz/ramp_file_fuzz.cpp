// Fuzz target: the text of RAMPE.DAT through the reader of ramp shape 4,
// which must leave no entry 0 behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/ramp_file.h"
#include "planning/ramp_shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  tvlink::read_ramp_shape(std::string_view(reinterpret_cast<const char*>(data), size));
  const tvlink::RampShape& shape = tvlink::loaded_ramp_shape();
  if (std::find(shape.begin(), shape.end(), int16_t{0}) != shape.end()) std::abort();
  return 0;
}
