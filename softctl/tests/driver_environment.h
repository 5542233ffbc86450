// A Windows system of its own in which the driver library, linked into this
// process, opens its simulated kernel: the object namespace, the Windows root
// with the kernel file in place, scripted message boxes and the kernel's
// controls cleared. For the tests and the benchmarks of the real-time module.
#pragma once

#include "platform/tests/object_namespace_for_test.h"
#include "platform/message_box.h"
#include "platform/tests/windows_system_for_test.h"

namespace tvlink_test {

class DriverEnvironment {
 public:
  DriverEnvironment();
  ~DriverEnvironment();
  DriverEnvironment(const DriverEnvironment&) = delete;
  DriverEnvironment& operator=(const DriverEnvironment&) = delete;

 private:
  platform::ObjectNamespaceForTest object_namespace_;
  platform::WindowsSystemForTest system_;
  platform::ScriptedMessageBoxes boxes_;
};

}  // namespace tvlink_test
