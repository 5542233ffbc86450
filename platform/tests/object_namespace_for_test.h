// Gives each test its own namespace of named objects, so that runs and
// tests never meet in the shared memory of the system.
#pragma once

#include <unistd.h>

#include <string>

#include "platform/named_objects.h"

namespace platform {

class ObjectNamespaceForTest {
 public:
  ObjectNamespaceForTest() {
    static int test = 0;
    SetObjectNamespace("torvik-test-" + std::to_string(getpid()) + "-" + std::to_string(++test));
  }
  ~ObjectNamespaceForTest() { SetObjectNamespace(""); }
  ObjectNamespaceForTest(const ObjectNamespaceForTest&) = delete;
  ObjectNamespaceForTest& operator=(const ObjectNamespaceForTest&) = delete;
};

}  // namespace platform
