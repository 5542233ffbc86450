// MemoryMappedFile over files of a Windows root of the test's own: the view
// holds the file, the buffer's operations act on it, writes reach the file
// only with write access, and failures leave their code.
#include "image/memory_mapped_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/windows_root_for_test.h"

namespace vemrel {
namespace {

class MemoryMappedFileTest : public ::testing::Test {
 protected:
  platform::WindowsRootForTest root_;
};

std::string viewText(const MemoryMappedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.view()), file.viewSize());
}

TEST_F(MemoryMappedFileTest, ReadOnlyViewHoldsTheFile) {
  root_.put("data.bin", std::string("MZ\0\1abc", 7));
  MemoryMappedFile file("C:\\data.bin");
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.view(), nullptr);
  ASSERT_TRUE(file.open(0));
  EXPECT_EQ(MemoryMappedFile::lastError(), 0u);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(viewText(file), std::string("MZ\0\1abc", 7));
  char bytes[4] = {};
  EXPECT_EQ(file.seek(4, BVC::FileBase::kFromStart), 4);
  EXPECT_EQ(file.read(bytes, sizeof bytes), 3u);
  EXPECT_EQ(std::string(bytes, 3), "abc");
  EXPECT_EQ(file.write("x", 1), 0u);
  EXPECT_TRUE(file.open(BVC::FileBase::kWritable));  // open already: nothing changes
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.view(), nullptr);
  EXPECT_EQ(root_.contents("data.bin"), std::string("MZ\0\1abc", 7));
}

TEST_F(MemoryMappedFileTest, WritableViewGoesBackIntoTheFile) {
  root_.put("data.bin", "abcdef");
  {
    MemoryMappedFile file("C:\\data.bin");
    ASSERT_TRUE(file.open(BVC::FileBase::kWritable));
    file.view()[0] = 'X';
    EXPECT_EQ(file.seekWrite(4, BVC::FileBase::kFromStart), 4);
    EXPECT_EQ(file.write("YZ!", 3), 2u);  // a mapping does not grow
  }
  EXPECT_EQ(root_.contents("data.bin"), "XbcdYZ");
}

TEST_F(MemoryMappedFileTest, FailuresLeaveTheirCode) {
  root_.put("empty.bin", "");
  struct Case {
    const char* name;
    BVC::ErrorCode code;
  };
  for (const Case c : {Case{"", 0u}, Case{"C:\\missing.bin", 0x10211002u}, Case{"C:\\empty.bin", 0x102123EEu}}) {
    MemoryMappedFile file(c.name);
    EXPECT_FALSE(file.open(0)) << c.name;
    EXPECT_FALSE(file.isOpen()) << c.name;
    EXPECT_EQ(MemoryMappedFile::lastError(), c.code) << c.name;
  }
}

}  // namespace
}  // namespace vemrel
