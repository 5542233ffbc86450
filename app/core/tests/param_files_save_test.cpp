// Saving the parameter files: full and merge mode against golden files, the
// job's files, failures and the request to store the parameters in the controller.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/base/ext_messages.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "core/tests/param_files_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "support/filtered_child.h"

namespace {

// Message text shared by the failed files. The failure test counts the recorded boxes that carry
// it, one for each file that could not be written.
constexpr char kCannotCreateText[] = "Kann keine Datei anlegen";

class ParamSaveTest : public ParamFilesTest {
 protected:
  // Values that differ from what the merge fixture's old file holds.
  void ChangeValuesForMerge() {
    gParamTable[param::MX].value = 777;        // job: only in the job's file
    gParamTable[param::UX].value = 99;         // job
    gParamTable[param::CC].value = 2;          // local: rewritten
    gParamTable[param::SS].value = 3;          // machine, "ss=1" in the old file
    gParamTable[param::GMX].value = 12345;     // machine, "GMX = 9000" in the old file
    gParamTable[param::TX].value = 4;
    gParamTable[param::POSANZ].value = 1;      // the old file's last line
    gParamTable[param::WT1].value = 4444;      // tool: never in the program's file
    gParamTable[param::GSX].value = 99999999;  // saved limited to its maximum
    std::strcpy(gExternalEditor, "C:\\neu\\edit.exe");
    std::strcpy(ExtMessage(1).text, "Haube offen");
    ExtMessage(1).stop = 1;
    // gToolNames counts from 0, so index 1 is the second tool, while ExtMessage counts from 1 and
    // ExtMessage(1) is the first record.
    std::strcpy(gToolNames[1], "Gravierstichel");
  }
  // programDir_ is joined to names without a separator, so it has to end in one. An existing
  // folder is no error for create_directory.
  void MakeJobFolder() { std::filesystem::create_directory(programDir_ + "jobs"); }
};

// Checks that a save is repeatable. The import's own save and an explicit save of the unchanged
// table must both give the same golden bytes.
TEST_F(ParamSaveTest, FullSaveAfterLoadMatchesGolden) {
  CopyFixture("program");
  GetParameters();  // the one-shot import saves the program's files in full
  EXPECT_GOLDEN(torvik_test::TestData("golden/program_full.TPI"), ReadProgramFile("TORVIK.TPI"));
  EXPECT_GOLDEN(torvik_test::TestData("golden/program_full.TPW"), ReadProgramFile("TORVIK.TPW"));
  // No file of this name may stay behind in the program's folder once the save has finished.
  EXPECT_FALSE(ProgramFileExists("TORVIK.$$$"));

  ASSERT_TRUE(WriteParamFiles());
  EXPECT_GOLDEN(torvik_test::TestData("golden/program_full.TPI"), ReadProgramFile("TORVIK.TPI"));
  EXPECT_GOLDEN(torvik_test::TestData("golden/program_full.TPW"), ReadProgramFile("TORVIK.TPW"));
}

// Round trip through the files: save, wipe the table, load, compare. The texts are chosen to
// strain the format, with two of 499 characters and one with bytes above 0x7F, a comma and blanks.
TEST_F(ParamSaveTest, SavedFilesLoadBackToTheSameTable) {
  CopyFixture("program");
  GetParameters();
  std::strcpy(ExtMessage(4).picture, std::string(499, 'b').c_str());
  // 495 letters plus the four of ".exe" make 499 characters, the same length as the picture name
  // above.
  const std::string editor = std::string(495, 'e') + ".exe";
  std::strcpy(gExternalEditor, editor.c_str());
  std::strcpy(gToolNames[9], "Fr\xE4ser \xD8 12,5 mm");
  ASSERT_TRUE(WriteParamFiles());
  // Holds the parameter rows without the closing sentinel, so the copy takes its length from this
  // array and not from gParamTable, which is one entry longer.
  TParamEntry saved[kParamCount];
  std::memcpy(saved, gParamTable, sizeof saved);

  // Without this reset the comparison would pass even if nothing were loaded. It also puts the
  // tool names, the editor and the message texts back to their defaults.
  ResetParamTable();
  GetParameters();
  for (int32_t n = 0; n < kParamCount; ++n) {
    EXPECT_EQ(gParamTable[n].value, saved[n].value) << gParamTable[n].name;
  }
  EXPECT_EQ(std::string(ExtMessage(4).picture), std::string(499, 'b'));
  EXPECT_EQ(std::string(gExternalEditor), editor);
  EXPECT_STREQ(gToolNames[9], "Fr\xE4ser \xD8 12,5 mm");
  EXPECT_STREQ(gToolNames[0], "Stirnfr\xE4ser 3mm");
  EXPECT_EQ(ExtMessage(1).stop, 1);
}

// The job's file names come from the path of the plot file, with its extension replaced:
// jobs/PART.PLT gives jobs/PART.TPI and jobs/PART.TPW. The same call merges the machine's values
// into the existing TORVIK.TPI.
TEST_F(ParamSaveTest, JobSaveMergesTheProgramFileAndWritesTheJobFiles) {
  CopyFixture("merge");
  MakeJobFolder();
  ChangeValuesForMerge();
  ASSERT_TRUE(WriteParamFiles(programDir_ + "jobs/PART.PLT"));
  EXPECT_GOLDEN(torvik_test::TestData("golden/merge_job.TPI"), ReadProgramFile("jobs/PART.TPI"));
  EXPECT_GOLDEN(torvik_test::TestData("golden/merge_job.TPW"), ReadProgramFile("jobs/PART.TPW"));
  EXPECT_GOLDEN(torvik_test::TestData("golden/merge_program.TPI"), ReadProgramFile("TORVIK.TPI"));
  EXPECT_FALSE(ProgramFileExists("TORVIK.TPW"));  // only a full save writes it
  // After a job save the current file names point to the job's files and no longer to the
  // program's.
  EXPECT_EQ(gParamFile, programDir_ + "jobs/PART.TPI");
  EXPECT_EQ(gToolFile, programDir_ + "jobs/PART.TPW");
}

// The second way into merge mode: no job path is given, but TORVIK.TMP exists. An empty file is
// enough, so its presence decides and not its content. The result must equal the program file that
// a job save leaves.
TEST_F(ParamSaveTest, TransferFileMeansMergeMode) {
  CopyFixture("merge");
  WriteProgramFile("TORVIK.TMP", "");
  ChangeValuesForMerge();
  ASSERT_TRUE(WriteParamFiles());
  EXPECT_GOLDEN(torvik_test::TestData("golden/merge_program.TPI"), ReadProgramFile("TORVIK.TPI"));
  EXPECT_FALSE(ProgramFileExists("TORVIK.TPW"));
}

// The first save runs in full mode and supplies the expected text. Then the file is removed and
// TORVIK.TMP switches to merge mode, which finds no old lines to merge into and must produce the
// same text.
TEST_F(ParamSaveTest, MergeWithoutAProgramFileWritesItInFull) {
  ChangeValuesForMerge();
  ASSERT_TRUE(WriteParamFiles());
  const std::string full = ReadProgramFile("TORVIK.TPI");
  std::filesystem::remove(programDir_ + "TORVIK.TPI");
  WriteProgramFile("TORVIK.TMP", "");
  ASSERT_TRUE(WriteParamFiles());
  EXPECT_EQ(ReadProgramFile("TORVIK.TPI"), full);
  // Makes sure the two equal texts really hold a changed value, since two files that both lacked
  // it would compare equal as well.
  EXPECT_NE(full.find("GMX=12345\r\n"), std::string::npos);
}

// The saves cannot put their files in place (no rename works).
TEST_F(ParamSaveTest, FileThatCannotBeCreatedReportsError41AndKeepsTheOldOne) {
  CopyFixture("merge");
  const std::string old = ReadProgramFile("TORVIK.TPI");
  EXPECT_TRUE(torvik_test::HoldsWithoutRenames([&] {
    // The macro file is written only while gMacrosChanged is set, so a node and the flag are
    // needed to make it the third file that fails.
    AppendMacroNode(1, 1, 100, 0, 0);
    gMacrosChanged = 1;
    EXPECT_FALSE(WriteParamFiles());
    EXPECT_EQ(BoxesWithText(kCannotCreateText), 3);  // TPI, TPW and MAC
    EXPECT_EQ(ReadProgramFile("TORVIK.TPI"), old);
    // The flag stays set after a failed save, so the macros are still due at the next one. The
    // second save below relies on this for its count.
    EXPECT_EQ(gMacrosChanged, 1);

    // Starts the count afresh. The job save then tries the job's TPI and TPW, the program's TPI
    // and the macro file, which makes 4; the program's TPW is left out because only a full save
    // writes it.
    boxes_.Clear();
    EXPECT_FALSE(WriteParamFiles(programDir_ + "nodir/PART.PLT"));
    EXPECT_EQ(BoxesWithText(kCannotCreateText), 4);  // the job's two files too
    // A failed EXPECT does not leave the lambda, so the collected result has to be turned into the
    // return value that the outer EXPECT_TRUE checks.
    return !::testing::Test::HasFailure();
  }));
}

// Three reasons for a job save to create no job files. The program's TPW tells the modes apart:
// the first two cases save in full and write it, while the third merges and does not.
TEST_F(ParamSaveTest, WhenTheJobGetsNoFilesOfItsOwn) {
  struct Case {
    const char* what;
    int32_t noJobParams;
    int32_t pcc;
    // Relative to programDir_, which is put in front at the call.
    std::string path;
    bool programToolFile;  // full mode
  };
  const Case cases[] = {
      {"NOPRJPAR", 1, 0, "jobs/PART.PLT", true},
      {"path of the program's TPI", 0, 0, "TORVIK.TPI", true},
      {"parameters kept by the controller", 0, 1, "jobs/PART.PLT", false},
  };
  MakeJobFolder();
  for (const Case& c : cases) {
    // A TPW left by one of the full-mode cases would otherwise make the merge case look as if it
    // had written the file.
    std::filesystem::remove(programDir_ + "TORVIK.TPW");
    gParamTable[param::NOPRJPAR].value = c.noJobParams;
    gParamTable[param::PCC].value = c.pcc;
    ASSERT_TRUE(WriteParamFiles(programDir_ + c.path)) << c.what;
    EXPECT_FALSE(ProgramFileExists("jobs/PART.TPI")) << c.what;
    EXPECT_FALSE(ProgramFileExists("jobs/PART.TPW")) << c.what;
    EXPECT_TRUE(ProgramFileExists("TORVIK.TPI")) << c.what;
    EXPECT_EQ(ProgramFileExists("TORVIK.TPW"), c.programToolFile) << c.what;
  }
}

// A save asks for the store by entering the command state with command 20, but only when PCC is 1
// and the version is at least 10010. Version 10009 leaves the program idle.
TEST_F(ParamSaveTest, ControllerStoresTheParametersFromFirmware10010) {
  gParamTable[param::PCC].value = 1;
  gControllerVersion = 10009;
  WriteParamFiles();
  EXPECT_EQ(gProgramState, psIdle);

  gControllerVersion = 10010;
  WriteParamFiles();
  EXPECT_EQ(gProgramState, psCommand);
  EXPECT_EQ(gCommandNumber, 20);
  EXPECT_EQ(gStateDepth, 1);

  // The depth stays at 1: a second request on top of the running one would raise it to 2.
  WriteParamFiles();  // already inside a command sequence
  EXPECT_EQ(gStateDepth, 1);
}

TEST_F(ParamSaveTest, ValuesAreSavedWithinTheirLimits) {
  struct Case {
    int32_t number, value, saved;
  };
  // Values beyond a limit become that limit: MX 99999999 gives 19999999, and RMPX 5 is raised to
  // its minimum 10. WW 4 lies exactly on its maximum and stays. WB1 has both limits at 0, so 7
  // becomes 0. Numbers outside the table give 0.
  const Case cases[] = {
      {param::MX, 99999999, 19999999},  {param::MX, -99999999, -19999999},
      {param::WW, 4, 4},                {param::RMPX, 5, 10},
      {param::WB1, 7, 0},               {kParamCount, 1, 0},
      {-1, 1, 0},
  };
  for (const Case& c : cases) {
    // Only real rows may be written to: kParamCount is the index of the sentinel and -1 lies
    // before the array. Both are still passed to GetParamClamped, which must cope with them.
    if (c.number >= 0 && c.number < kParamCount) gParamTable[c.number].value = c.value;
    EXPECT_EQ(GetParamClamped(c.number), c.saved) << c.number;
  }
}

// Appending a node does not set gMacrosChanged by itself, so the first save writes no file. With
// the flag set the node appears as "P3" and "30,500", and the successful save clears the flag.
TEST_F(ParamSaveTest, MacroFileIsWrittenOnlyWhenChanged) {
  AppendMacroNode(3, 30, 500, 0, 0);
  WriteParamFiles();
  EXPECT_FALSE(ProgramFileExists("TORVIK.MAC"));
  gMacrosChanged = 1;
  WriteParamFiles();
  EXPECT_EQ(ReadProgramFile("TORVIK.MAC"), "P3\r\n30,500\r\n0\r\n");
  EXPECT_EQ(gMacrosChanged, 0);
}

}  // namespace
