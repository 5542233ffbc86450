// Gives each test its own namespace of named objects, so that runs and
// tests never meet in the shared memory of the system; what is left there
// (by a forked child that was killed, or a block kept for a routine that
// never ended) goes with it.
#pragma once

#include <unistd.h>

#include <string>

#include "platform/named_objects.h"
#include "support/kernel_objects.h"

namespace platform {

class ObjectNamespaceForTest {
 public:
  ObjectNamespaceForTest() {
    static int test = 0;
    SetObjectNamespace(name_space_ = "torvik-test-" + std::to_string(getpid()) + "-" + std::to_string(++test));
  }
  ~ObjectNamespaceForTest() {
    SetObjectNamespace("");
    torvik_test::RemoveKernelObjectsOf({name_space_});
  }
  ObjectNamespaceForTest(const ObjectNamespaceForTest&) = delete;
  ObjectNamespaceForTest& operator=(const ObjectNamespaceForTest&) = delete;

  const std::string& name_space() const { return name_space_; }

 private:
  std::string name_space_;
};

}  // namespace platform
