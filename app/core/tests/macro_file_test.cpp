// Macro file: reading into the lists, writing them back, the job's macro file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/params/macro_file.h"
#include "core/tests/param_files_fixture.h"
#include "support/filtered_child.h"

namespace {

struct Command {
  int32_t opcode, a, b, c;
  bool operator==(const Command&) const = default;
};

std::vector<Command> Macro(int32_t list) {
  std::vector<Command> commands;
  for (const TMacroNode* node = gMacroLists[list]; node != nullptr; node = node->next) {
    commands.push_back({node->opcode, node->a, node->b, node->c});
  }
  return commands;
}

int32_t MacrosWithCommands() {
  int32_t count = 0;
  for (const TMacroNode* head : gMacroLists) count += head != nullptr ? 1 : 0;
  return count;
}

class MacroFileTest : public ParamFilesTest {
 protected:
  void ReadMacroText(const std::string& bytes) {
    WriteProgramFile("TORVIK.MAC", bytes);
    ReadMacroFile();
  }
};

TEST_F(MacroFileTest, InvalidMacroNumbersDropTheirCommands) {
  ReadMacroText("P5\r\n1,1000\r\nP200\r\n2,500\r\nP6\r\n3,-50\r\n");
  EXPECT_EQ(Macro(5), (std::vector<Command>{{1, 1000, 0, 0}}));
  EXPECT_EQ(Macro(6), (std::vector<Command>{{3, -50, 0, 0}}));
  EXPECT_EQ(MacrosWithCommands(), 2);
}

TEST_F(MacroFileTest, LineGrammar) {
  ReadMacroText(
      "1,5\r\n"              // before the first "P": dropped
      "P0\r\n2,6\r\n"         // macro 0 is no macro
      "P99\r\n"
      "4,100,200\r\n"
      "0\r\n"                 // the end mark does not close the macro
      "7 1\t2=3\r\n"          // blanks, tabs and "=" separate too
      "\r\n"
      "20,500,9,9,9\r\n"      // a fourth value is ignored
      "007,1\r\n"             // begins with "0": skipped
      "P1\n8,-2147483648\n9,99999999999");  // LF only, no break at the end
  EXPECT_EQ(Macro(0), std::vector<Command>{});
  EXPECT_EQ(Macro(99), (std::vector<Command>{{4, 100, 200, 0}, {7, 1, 2, 3}, {20, 500, 9, 9}}));
  EXPECT_EQ(Macro(1), (std::vector<Command>{{8, INT32_MIN, 0, 0}, {9, INT32_MAX, 0, 0}}));
  EXPECT_EQ(gMacroFile, programDir_ + "TORVIK.MAC");
  EXPECT_EQ(gMacrosChanged, 0);
}

TEST_F(MacroFileTest, ReadingTwiceGivesTheSameLists) {
  const std::string text = "P3\r\n1,10\r\n2,20\r\n0\r\n";
  ReadMacroText(text);
  ReadMacroText(text);
  EXPECT_EQ(Macro(3), (std::vector<Command>{{1, 10, 0, 0}, {2, 20, 0, 0}}));
}

TEST_F(MacroFileTest, MissingFileKeepsTheListsInMemory) {
  ReadMacroText("P3\r\n1,10\r\n");
  std::filesystem::remove(programDir_ + "TORVIK.MAC");
  gMacrosChanged = 1;
  ReadMacroFile();
  EXPECT_EQ(Macro(3), (std::vector<Command>{{1, 10, 0, 0}}));
  EXPECT_TRUE(gMacroFile.empty());
  EXPECT_EQ(gMacrosChanged, 1);
}

TEST_F(MacroFileTest, WritesTheValuesEachCommandKeeps) {
  const Command written[] = {
      {1, 10, 8, 8}, {3, -3, 0, 0}, {4, 1, 2, 9}, {6, 5, 6, 0}, {7, 1, 2, 3}, {8, 80, 0, 0},
      {10, 100, 0, 0}, {11, 1, 1, 1}, {17, 1, 1, 1}, {18, 18, 0, 0}, {20, 500, 9, 9}, {21, 1, 0, 0},
      {29, 1, 0, 0}, {30, 300, 0, 0}, {32, 32, 0, 0}, {33, 1, 0, 0}, {34, 1, 0, 0}, {35, 35, 0, 0},
      {45, 45, 0, 0}, {46, 1, 0, 0}, {0, 1, 0, 0}, {-1, 1, 0, 0},
  };
  for (const Command& c : written) AppendMacroNode(2, c.opcode, c.a, c.b, c.c);
  AppendMacroNode(26, 30, 1000, 0, 0);
  gMacrosChanged = 1;
  ASSERT_TRUE(WriteMacroFile());
  EXPECT_EQ(gMacrosChanged, 0);
  // Commands the executor does not know keep all their values; opcode 0
  // cannot be read back (it is the end mark) and is not written.
  EXPECT_EQ(ReadProgramFile("TORVIK.MAC"),
            "P2\r\n1,10\r\n3,-3\r\n4,1,2\r\n6,5,6\r\n7,1,2,3\r\n8,80\r\n10,100\r\n11,1,1,1\r\n"
            "17,1,1,1\r\n18,18\r\n20,500\r\n21,1,0,0\r\n29,1,0,0\r\n30,300\r\n32,32\r\n33,1,0,0\r\n"
            "34,1,0,0\r\n35,35\r\n45,45\r\n46,1,0,0\r\n-1,1,0,0\r\n0\r\n"
            "P26\r\n30,1000\r\n0\r\n");
  ReadMacroFile();
  EXPECT_EQ(Macro(2)[0], (Command{1, 10, 0, 0}));
  EXPECT_EQ(Macro(2)[7], (Command{11, 1, 1, 1}));
  EXPECT_EQ(Macro(2)[10], (Command{20, 500, 0, 0}));
}

// A macro file of a newer program: its unknown commands survive a save.
TEST_F(MacroFileTest, UnknownCommandsSurviveReadingAndSaving) {
  const std::string text = "P4\r\n1,10\r\n50,7,8,9\r\n12,3,0,0\r\n0\r\n";
  ReadMacroText(text);
  gMacrosChanged = 1;
  ASSERT_TRUE(WriteMacroFile());
  EXPECT_EQ(ReadProgramFile("TORVIK.MAC"), text);
}

TEST_F(MacroFileTest, JobMacroFileWithMak2p) {
  std::filesystem::create_directory(programDir_ + "jobs");
  WriteProgramFile("TORVIK.MAC", "P1\r\n1,1\r\n");
  WriteProgramFile("jobs/part.mac", "P1\r\n2,2\r\n");
  gJobFile = programDir_ + "jobs/part.plt";
  gParamTable[param::MAK2P].value = 1;

  ReadMacroFile();  // no path: the program's file
  EXPECT_EQ(Macro(1), (std::vector<Command>{{1, 1, 0, 0}}));
  ReadMacroFile(programDir_ + "jobs/other.plt");  // the loaded job's file, not the argument's
  EXPECT_EQ(Macro(1), (std::vector<Command>{{2, 2, 0, 0}}));
  EXPECT_EQ(gMacroFile, programDir_ + "jobs/part.MAC");

  AppendMacroNode(1, 3, 3, 0, 0);
  ASSERT_TRUE(WriteMacroFile());
  EXPECT_EQ(ReadProgramFile("jobs/part.mac"), "P1\r\n2,2\r\n3,3\r\n0\r\n");
  EXPECT_EQ(ReadProgramFile("TORVIK.MAC"), "P1\r\n1,1\r\n");

  gJobFile.clear();
  ReadMacroFile(programDir_ + "jobs/other.plt");  // no job loaded: the program's file
  EXPECT_EQ(Macro(1), (std::vector<Command>{{1, 1, 0, 0}}));
}

// A save that cannot put its file in place (no rename works).
TEST_F(MacroFileTest, FailedWriteKeepsTheChangedFlag) {
  EXPECT_TRUE(torvik_test::HoldsWithoutRenames([this] {
    AppendMacroNode(1, 1, 1, 0, 0);
    gMacrosChanged = 1;
    EXPECT_FALSE(WriteMacroFile());
    EXPECT_EQ(gMacrosChanged, 1);
    EXPECT_EQ(BoxesWithText("Kann keine Datei anlegen"), 1);
    EXPECT_FALSE(ProgramFileExists("TORVIK.MAC"));
    return !::testing::Test::HasFailure();
  }));
}

}  // namespace
