// Tests of FileName: joining, cutting, and full and relative paths.
#include <bvc/file_name.h>

#include <gtest/gtest.h>

#include "platform/tests/windows_root_for_test.h"

namespace BVC {
namespace {

// Checks FileName as a value that is joined, cut and rebased, mostly through tables of Windows
// paths. Append, popLastComponent, makeAbsolute and makeRelative change the object itself, so each
// case starts from a fresh one. Only the test of full paths needs a Windows root and a current
// directory.
TEST(BvcFileName, AppendAndPrependJoinWithOneBackslash) {
  const struct {
    const char* path;
    const char* name;
    const char* joined;
  } cases[] = {
      {"C:\\a", "b", "C:\\a\\b"}, {"C:\\a\\", "b", "C:\\a\\b"}, {"C:\\a", "\\b", "C:\\a\\b"},
      {"", "b", ".\\b"},          {"C:\\a", "", "C:\\a"},       {"", "", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileName(c.path).append(c.name), c.joined) << c.path << " + " << c.name;
    // Empty parts are left out because the two directions differ there: appending to an empty path
    // starts from ".", while prepending an empty directory changes nothing.
    if (c.path[0] != '\0' && c.name[0] != '\0') {
      EXPECT_EQ(FileName(c.name).prependDir(c.path), c.joined);
    }
  }
  EXPECT_EQ(FileName("x").prependDir(""), "x");
  EXPECT_EQ(FileName("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(FileName("C:\\a") + "b", "C:\\a\\b");
}

TEST(BvcFileName, CuttingStopsAtTheDriveRoot) {
  const struct {
    const char* path;
    const char* parent;  // also what popLastComponent keeps when it cuts
    const char* last;
    const char* file_name;
  } cases[] = {
      {"C:\\x", "", "", "x"},
      {"C:\\x\\y", "C:\\x", "y", "y"},
      {"name", "", "", "name"},
      {"a\\b\\", "a\\b", "", ""},
  };
  for (const auto& c : cases) {
    FileName path(c.path);
    EXPECT_EQ(path.parentPart(), c.parent) << c.path;
    EXPECT_EQ(path.afterLastSeparator(), c.last) << c.path;
    EXPECT_EQ(path.fileNamePart(), c.file_name) << c.path;
    const bool cuts = c.parent[0] != '\0';
    // An empty result does not tell whether something was cut: "C:\\x" stays whole, while "a\\b\\"
    // loses its final separator. Only the path itself shows it.
    EXPECT_EQ(path.popLastComponent(), c.last) << c.path;
    EXPECT_EQ(path, cuts ? c.parent : c.path) << c.path;
  }
}

TEST(BvcFileName, FullAndRelativePaths) {
  platform::WindowsRootForTest root;
  // Putting a file there creates the directory work, which must exist before it can become the
  // current one.
  root.put("work/x", "");
  ASSERT_TRUE(platform::SetCurrentWindowsDirectory("C:\\work"));
  FileName relative("sub\\f.txt");
  ASSERT_TRUE(relative.makeAbsolute(nullptr));
  EXPECT_EQ(relative, "C:\\work\\sub\\f.txt");
  // A base that ends with its separator joins like one that does not.
  for (const char* base : {"D:\\base", "D:\\base\\"}) {
    FileName path("f.txt");
    ASSERT_TRUE(path.makeAbsolute(base));
    EXPECT_EQ(path, "D:\\base\\f.txt") << base;
  }
  EXPECT_FALSE(FileName("").makeAbsolute(""));

  // Common leading components drop out, and each one left in the base becomes a "..": from
  // C:\\a\\d, only d is left, which gives one step up and then b\\c.txt. An already relative path
  // with an empty base stays unchanged and still counts as success.
  const struct {
    const char* path;
    const char* base;
    const char* relative;
  } cases[] = {
      {"C:\\a\\b\\c.txt", "C:\\a\\d", "..\\b\\c.txt"},
      {"C:\\a\\b\\c.txt", "C:\\a\\", "b\\c.txt"},
      {"C:\\a\\b\\c.txt", "C:\\A", "..\\a\\b\\c.txt"},  // components compare with case
      {"C:\\x.txt", "C:\\p\\q", "..\\..\\x.txt"},
      {"sub\\f.txt", "", "sub\\f.txt"},
  };
  for (const auto& c : cases) {
    FileName path(c.path);
    ASSERT_TRUE(path.makeRelative(c.base)) << c.path;
    EXPECT_EQ(path, c.relative) << c.path << " from " << c.base;
  }
}

}  // namespace
}  // namespace BVC
