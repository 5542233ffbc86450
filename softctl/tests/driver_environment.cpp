// The driver library's Windows system for tests and benchmarks.
#include "driver_environment.h"

#include <bvc/system_info.h>

#include <string>

#include "driver/kernel_file.h"
#include "library/bvcust_driver.h"
#include "simkernel/sim_kernel.h"

namespace tvlink_test {

// Puts process-wide driver state in place for a test and takes it down again. The kernel file goes
// in under the name the library itself derives from the module's file name.
DriverEnvironment::DriverEnvironment() {
  platform::SetMessageBoxService(&boxes_);
  vemrel::SimKernel::instance().resetControls();
  const std::string kernel_file = vemrel::kernelFileName("", BVC::moduleFileName()).text();
  system_.put("WINDOWS/SYSTEM32/DRIVERS/" + kernel_file, "MZ");
}

DriverEnvironment::~DriverEnvironment() {
  vemrel::BvcustDriver::destroyInstance();
  vemrel::SimKernel::instance().resetControls();
  // The service points at boxes_, so it is unset before that member goes.
  platform::SetMessageBoxService(nullptr);
}

}  // namespace tvlink_test
