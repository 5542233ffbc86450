// A whole Windows system of the test's own: the temporary Windows root with
// its registry store installed, for tests of what programs do to the system.
#pragma once

#include <string>

#include "platform/registry.h"
#include "windows_root_for_test.h"

namespace platform {

class WindowsSystemForTest : public WindowsRootForTest {
 public:
  WindowsSystemForTest() { SetRegistry(&registry_); }
  ~WindowsSystemForTest() { SetRegistry(nullptr); }

  RegistryStore& registry() { return registry_; }

 private:
  RegistryStore registry_{folder().string()};
};

}  // namespace platform
