// Tests of the kernel file named by the driver key's "Files" value.
#include "driver/kernel_file.h"

#include <gtest/gtest.h>

namespace vemrel {
namespace {

TEST(KernelFileTest, TheFirstPartWithSysElseTheLibrarysName) {
  struct Case {
    const char* files;
    const char* library;
    const char* kernel_file;
  };
  const Case cases[] = {
      {"", "vemrel.dll", "vemrel.sys"},
      {nullptr, "libvemrel.so", "libvemrel.sys"},
      {"", "noextension", "noextension.sys"},
      {"vemrel.dll,VEMREL.SYS", "x.dll", "VEMREL.SYS"},
      {"vemrel.dll, drv.Sys ,other.sys", "x.dll", "drv.Sys"},
      {",,kernel.sys", "x.dll", "kernel.sys"},
      {"C:\\Drivers\\k.sys", "x.dll", "C:\\Drivers\\k.sys"},
      {"vemrel.dll,vemrel.inf", "lib.v2.dll", "lib.sys"},  // no part names a driver: the library's
      {" , ", "x.dll", "x.sys"},
  };
  for (const Case& test : cases) {
    EXPECT_STREQ(kernelFileName(test.files, test.library).text(), test.kernel_file)
        << (test.files != nullptr ? test.files : "null");
  }
}

}  // namespace
}  // namespace vemrel
