// Whole-line reading, tokens, atol-style numbers and replacing saves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/line_tokens.h"
#include "core/base/text_file_io.h"
#include "core/tests/param_files_fixture.h"
#include "support/filtered_child.h"

namespace {

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  std::vector<std::string> lines;
  TTextLineReader reader(file);
  for (std::string line; reader.Next(line);) lines.push_back(line);
  std::fclose(file);
  return lines;
}

TEST(TextLineReader, LineEndsAndLastLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},  // last line without a line break is read
      {"a\nb\r", {"a", "b"}},
      {"\r\n\n", {"", ""}},
      {"x\ry\r\n", {"x\ry"}},  // a CR inside a line stays
      {"Fr\xE4se\xA0\x80\r\n", {"Fr\xE4se\xA0\x80"}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.bytes;
}

TEST(TextLineReader, LongLineStaysWhole) {
  const std::string longLine = std::string(89, 'x') + "MX=5" + std::string(5000, 'y');
  EXPECT_EQ(LinesOf(longLine + "\r\nnext\r\n"), (std::vector<std::string>{longLine, "next"}));
}

TEST(LineTokens, AtolSaturatesAt32Bits) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"", 0},           {"12", 12},         {"-12", -12},      {"+7", 7},
      {"  42", 42},      {"\t-3x", -3},      {"--5", 0},        {"1-2", 1},
      {"abc", 0},        {"=13", 0},         {"2147483647", 2147483647},
      {"2147483648", 2147483647},            {"99999999999999999999", 2147483647},
      {"-2147483648", INT32_MIN},            {"-99999999999", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(AtolInt32(c.text), c.value) << c.text;
}

TEST(LineTokens, CursorConsumesOneDelimiterAfterEachToken) {
  TTokenCursor cursor("  WB1 = x ");
  EXPECT_EQ(cursor.Next(" =\t"), "WB1");
  EXPECT_EQ(cursor.Rest(), "= x ");
  EXPECT_EQ(cursor.Next(" \r\n"), "=");
  EXPECT_EQ(cursor.Next(" \r\n"), "x");
  EXPECT_EQ(cursor.Next(" \r\n"), "");
  EXPECT_EQ(UpperAscii("mx\xE4z"), "MX\xE4Z");
}

using SaveTextFileTest = ParamFilesTest;

TEST_F(SaveTextFileTest, WritesCrLfAndReplacesTheOldFile) {
  WriteProgramFile("DATA.TXT", "old\r\n");
  ASSERT_TRUE(SaveTextFile(programDir_ + "data.txt", programDir_ + "DATA.$$$", "a\nb\n"));
  // The existing file is found whatever the case of the name asked for.
  EXPECT_EQ(ReadProgramFile("DATA.TXT"), "a\r\nb\r\n");
  EXPECT_FALSE(ProgramFileExists("DATA.$$$"));
  EXPECT_FALSE(ProgramFileExists("data.txt"));
}

TEST_F(SaveTextFileTest, ACrAlreadyBeforeAnLfStaysTheOnlyOne) {
  ASSERT_TRUE(SaveTextFile(programDir_ + "DATA.TXT", programDir_ + "DATA.$$$", "a\r\nb\nc\r\r\n\n"));
  EXPECT_EQ(ReadProgramFile("DATA.TXT"), "a\r\nb\r\nc\r\r\n\r\n");
}

TEST_F(SaveTextFileTest, FailureLeavesTheOldFileWhole) {
  WriteProgramFile("DATA.TXT", "old\r\n");
  // A new file that cannot be put in place (no rename works).
  EXPECT_TRUE(torvik_test::HoldsWithoutRenames([this] {
    EXPECT_FALSE(SaveTextFile(programDir_ + "DATA.TXT", programDir_ + "DATA.$$$", "new\n"));
    return !::testing::Test::HasFailure();
  }));
  EXPECT_EQ(ReadProgramFile("DATA.TXT"), "old\r\n");
  EXPECT_FALSE(SaveTextFile(programDir_ + "missing/DATA.TXT", programDir_ + "missing/DATA.$$$", "x"));
}

// A folder where a save's temporary once went stops no save: the temporary
// is the writer's own.
TEST_F(SaveTextFileTest, AFolderAtTheTemporarysOldNameStopsNoSave) {
  WriteProgramFile("DATA.TXT", "old\r\n");
  std::filesystem::create_directory(programDir_ + "DATA.$$$");
  EXPECT_TRUE(SaveTextFile(programDir_ + "DATA.TXT", programDir_ + "DATA.$$$", "new\n"));
  EXPECT_EQ(ReadProgramFile("DATA.TXT"), "new\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(programDir_ + "DATA.$$$"));
}

// Whatever a hostile user laid at the temporary's name, a symbolic link to
// another file or a second name of it, that file keeps its bytes, mode and
// link count, and the file saved is a file of its own.
TEST_F(SaveTextFileTest, NothingIsWrittenThroughTheTemporarysPlace) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
    const std::string outside = programDir_ + (hard ? "other/hard.txt" : "other/soft.txt");
    std::filesystem::create_directories(programDir_ + "other");
    WriteProgramFile(hard ? "other/hard.txt" : "other/soft.txt", "keep\r\n");
    std::filesystem::permissions(outside, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    std::filesystem::remove(programDir_ + "DATA.$$$");
    if (hard) {
      std::filesystem::create_hard_link(outside, programDir_ + "DATA.$$$");
    } else {
      std::filesystem::create_symlink(outside, programDir_ + "DATA.$$$");
    }
    ASSERT_TRUE(SaveTextFile(programDir_ + "DATA.TXT", programDir_ + "DATA.$$$", "a\nb\n"));
    EXPECT_EQ(ReadProgramFile(hard ? "other/hard.txt" : "other/soft.txt"), "keep\r\n");
    EXPECT_EQ(std::filesystem::status(outside).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(std::filesystem::hard_link_count(outside), hard ? 2u : 1u);
    EXPECT_FALSE(std::filesystem::is_symlink(programDir_ + "DATA.TXT"));
    EXPECT_EQ(std::filesystem::hard_link_count(programDir_ + "DATA.TXT"), 1u);
    EXPECT_EQ(ReadProgramFile("DATA.TXT"), "a\r\nb\r\n");
  }
}

}  // namespace
