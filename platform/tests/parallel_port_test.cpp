// Tests of the parallel ports on ppdev: a device that is missing or is no
// parallel port gives no port and a reason that names it.
#include "platform/parallel_port.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(ParallelPortTest, AMissingDeviceOrAnotherFileIsNoPortAndSaysWhy) {
  const torvik_test::TempFolder folder{"torvik-parport"};
  const std::string ordinary = folder.file("parport0");
  std::ofstream(ordinary) << "not a device";
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {folder.file("missing"), "parallel port " + folder.file("missing") + ": cannot open: No such file or directory"},
      {ordinary, "parallel port " + ordinary + ": not a parallel port device: Inappropriate ioctl for device"},
  };
  for (const Case& test : cases) {
    std::string error;
    EXPECT_EQ(OpenParallelPort(test.path, error), nullptr) << test.path;
    EXPECT_EQ(error, test.reason);
  }
}

TEST(ParallelPortTest, TheEnvironmentNamesTheUsersPort) {
  unsetenv("TORVIK_PARPORT");
  EXPECT_EQ(ParallelPortFromEnvironment(), "");
  setenv("TORVIK_PARPORT", "/dev/parport1", 1);
  EXPECT_EQ(ParallelPortFromEnvironment(), "/dev/parport1");
  unsetenv("TORVIK_PARPORT");
}

}  // namespace
}  // namespace platform
