// Loading the parameter files: precedence, line grammar, texts, errors and
// what a load sets for the rest of the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/session_log.h"
#include "core/base/text_file_io.h"
#include "core/base/texts/language_files.h"
#include "core/link/controller_caps.h"
#include "core/params/key_files.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "core/params/speed_limits.h"
#include "core/seams/ui_texts.h"
#include "core/tests/param_files_fixture.h"
#include "platform/program_files.h"
#include "platform/tests/windows_root_for_test.h"
#include "support/file_bytes.h"
#include "support/filtered_child.h"
#include "support/laid_links.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace {

constexpr char kBadParameterText[] = "Parameter fehlerhaft";

int32_t Value(int32_t number) { return gParamTable[number].value; }

// Notes other than the parameter-change lines.
std::vector<std::string> StepNotes(const std::vector<std::string>& notes) {
  std::vector<std::string> steps;
  for (const std::string& note : notes) {
    if (note.rfind("Param ", 0) != 0) steps.push_back(note);
  }
  return steps;
}

class ParamLoadTest : public ParamFilesTest {
 protected:
  // Loads the program's files from a TPI of these lines (CR LF) alone.
  void LoadProgramTpi(const std::string& lines) {
    WriteProgramFile("TORVIK.TPI", lines);
    GetParameters();
  }
};

TEST_F(ParamLoadTest, ProgramFolderLoadsInOrderOfPrecedence) {
  CopyFixture("program");
  StartTrace();
  gKeypadActive = 1;
  GetParameters();

  struct Expected {
    int32_t number;
    int32_t value;
  };
  const Expected expected[] = {
      {param::WW, 2},          // TPI, not the template's 4
      {param::MX, 250000},     // key in lower case
      {param::MY, 180000},     // blanks around "="
      {param::NZ, -5000},      // leading blanks
      {param::SP, 3},          // tab as separator
      {param::CC, 1},
      {param::SS, 2},
      {param::TX, 3},
      {param::MZ, 10000},      // "abc": error, the default stays
      {param::X4AN, 1000000},  // above its maximum: error, then the maximum
      {param::RMPY, 300},      // last line without a line break
      {param::GMX, 20000},
      {param::GR1X, 20000},    // at most GMX
      {param::GSX, 4000},      // at most GMX / 5
      {param::GEY, 10000},     // the factory 15000 is above GMY
      {param::GSZ, 2000},
      {param::PX, 0},          // template not read
      {param::NX, -1000},      // from the one-shot import
      {param::UX, 1234},
      {param::WT1, 2500},      // the import wins over the tool file
      {param::WT2, 1000},      // tool template not read
      {param::WE1, 10000},     // above its maximum, then at most GMZ
      {param::WV2, 15000},
      {param::WA3, 0},
      {param::WF1, 255},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(Value(e.number), e.value) << gParamTable[e.number].name;
  }
  EXPECT_EQ(BoxesWithText(kBadParameterText), 3);

  EXPECT_STREQ(gToolNames[0], "Stirnfr\xE4ser 3mm");
  EXPECT_STREQ(gToolNames[1], "---");
  EXPECT_STREQ(gToolNames[2], "Ein sehr langer Wer");  // 19 characters kept
  EXPECT_STREQ(ExtMessage(1).text, "Spindel \xFC" "berhitzt");
  EXPECT_STREQ(ExtMessage(1).picture, "C:\\Bilder\\hitze.bmp");
  EXPECT_EQ(ExtMessage(1).stop, 1);
  EXPECT_EQ(ExtMessage(2).acknowledge, 1);
  EXPECT_EQ(Value(param::MSTOP1), 0);  // flags live in the message records
  EXPECT_STREQ(gExternalEditor, "C:\\Programme\\Editor\\edit.exe");
  EXPECT_EQ(gParamTable[param::GEX].paramClass, pcJob);  // QUIL
  EXPECT_EQ(gParamTable[param::SURBL].paramClass, pcMachine);

  EXPECT_EQ(gParamFile, programDir_ + "TORVIK.TPJ");
  EXPECT_EQ(gToolFile, programDir_ + "TORVIK.TPW");
  EXPECT_EQ(gSessionLogFile, programDir_ + "TORVIK.LOG");
  EXPECT_FALSE(ProgramFileExists("TORVIK.TPJ"));
  EXPECT_EQ(gLanguageIndex, 3);
  EXPECT_EQ(gPathMaxSpeed, 20000);  // firmware unknown: the largest of the axes
  EXPECT_EQ(gPathStartSpeed, 2000);
  EXPECT_EQ(gPathRamp, 300);
  EXPECT_TRUE(gResendHomingSetup && gResendManualSpeeds && gResendMoveSpeeds && gRedrawPreview &&
              gPositionChanged);
  for (uint8_t flag : gResendToolSpeeds) EXPECT_EQ(flag, 1);

  // KEY read, then replaced by section 2 of KEYS (SS 2).
  EXPECT_EQ(gKeyBindings[ksStart], 31);
  EXPECT_EQ(gKeyBindings[ksStop], 0);
  EXPECT_EQ(gKeyBindings[ksAlt], 0);
  EXPECT_EQ(gKeyBindings[ksEsc], 0);  // "esc = 5"
  EXPECT_EQ(gKeyBindings[ksMenu], 32);
  EXPECT_EQ(gKeyBindings[ksShift], 2050);
  EXPECT_EQ(gKeyBindingsLoaded, 1);
  EXPECT_EQ(gKeypadActive, 1);

  EXPECT_EQ(gMacroFile, programDir_ + "TORVIK.MAC");
  ASSERT_NE(gMacroLists[6], nullptr);
  EXPECT_EQ(gMacroLists[6]->c, 0);
  EXPECT_EQ(gMacroLists[6]->b, 0);
  EXPECT_EQ(gMacroLists[6]->a, -50);

  const std::vector<std::string> steps = {
      "Get param file",
      programDir_ + "TORVIK.TPI",
      "*** ERROR *** Parameter fehlerhaft",
      "*** ERROR *** Parameter fehlerhaft",
      "Get tool param file",
      programDir_ + "TORVIK.TPW",
      "*** ERROR *** Parameter fehlerhaft",
      "TORVIK.TPJ found",
      "TORVIK.TPJ deleted",
      "DeleteKeys ok",
      "ReadKeysFile 2",
  };
  const auto notes = Notes();
  EXPECT_EQ(StepNotes(notes), steps);
  EXPECT_EQ(notes[2], "Param   0 Werkzeugwechsel          2 (0)");
}

TEST_F(ParamLoadTest, TemplatesServeWhenTheProgramFilesAreMissing) {
  CopyFixture("template");
  StartTrace();
  gKeypadActive = 1;
  GetParameters();
  EXPECT_EQ(Value(param::WW), 1);
  EXPECT_EQ(Value(param::PX), 111);
  EXPECT_EQ(Value(param::WT2), 7777);
  EXPECT_STREQ(gToolNames[3], "Bohrer");
  EXPECT_EQ(gParamFile, programDir_ + "TORVIK.TTI");
  EXPECT_EQ(gToolFile, programDir_ + "TORVIK.TTW");
  EXPECT_EQ(gLanguageIndex, 2);
  EXPECT_TRUE(gResendMoveSpeeds && gRedrawPreview);
  EXPECT_EQ(gPositionChanged, 0);
  EXPECT_EQ(gResendToolSpeeds[3], 1);
  EXPECT_EQ(gKeyBindingsLoaded, 0);
  EXPECT_EQ(gKeypadActive, 0);
  EXPECT_EQ(StepNotes(Notes()), (std::vector<std::string>{"TORVIK.TPI not found", "TORVIK.TTI found",
                                                            "KeysFile not found"}));
  EXPECT_FALSE(ProgramFileExists("TORVIK.TPI"));  // templates are never written back
}

TEST_F(ParamLoadTest, NoFilesKeepTheFactoryDefaults) {
  StartTrace();
  GetParameters();
  EXPECT_EQ(Value(param::MX), 10000);
  EXPECT_EQ(Value(param::WA1), 1);
  EXPECT_TRUE(gParamFile.empty());
  EXPECT_TRUE(gToolFile.empty());
  EXPECT_TRUE(gMacroFile.empty());
  EXPECT_EQ(StepNotes(Notes()), (std::vector<std::string>{"TORVIK.TPI not found",
                                                            "TORVIK.TTI not found", "KeysFile not found"}));
}

TEST_F(ParamLoadTest, SessionLogNamesTheFilesRead) {
  WriteProgramFile("TORVIK.TPW", "WT1=5\r\n");
  WriteProgramFile("TORVIK.MAC", "P1\r\n1,5\r\n");
  LoadProgramTpi("LOG=1\r\n");
  const std::string log = ReadProgramFile("TORVIK.LOG");
  const std::string records[] = {"   Start session\r\n", "   " + programDir_ + "TORVIK.TPI\r\n",
                                 "   " + programDir_ + "TORVIK.TPW\r\n",
                                 "   " + programDir_ + "TORVIK.MAC\r\n"};
  std::size_t at = 0;
  for (const std::string& record : records) {
    at = log.find(record, at);
    ASSERT_NE(at, std::string::npos) << record;
  }
}

TEST_F(ParamLoadTest, NumberLines) {
  struct Case {
    std::string line;
    int32_t mx;
    int32_t errors;
  };
  const Case cases[] = {
      {"mx=5", 5, 0},
      {"MX = 7", 7, 0},
      {"MX\t8", 8, 0},
      {"=MX=6", 6, 0},
      {"MX=+12", 12, 0},
      {"MX=1-2", 1, 0},  // converted like atol
      {"MX=5 7", 5, 0},
      {"MX=abc", 10000, 1},
      {"MX=5x", 10000, 1},
      {"MX=", 10000, 1},
      {"MX", 10000, 1},
      {"*MX=5", 10000, 0},
      {"  *MX=5", 10000, 0},
      {"MXX=5", 10000, 0},
      {"MX=99999999", 19999999, 1},
      {"MX=99999999999", 19999999, 1},  // saturates, then the maximum
      {"MX=-99999999999", -19999999, 1},
      // A long line is one line: no piece of it is read as a line of its own.
      {std::string(89, 'x') + "MX=5", 10000, 0},
      {"A=" + std::string(200, '1') + "\r\nMX=9", 9, 0},
  };
  for (const Case& c : cases) {
    ResetParamTable();
    boxes_.Clear();
    LoadProgramTpi(c.line + "\r\n");
    EXPECT_EQ(Value(param::MX), c.mx) << c.line;
    EXPECT_EQ(BoxesWithText(kBadParameterText), c.errors) << c.line;
  }
}

TEST_F(ParamLoadTest, TextLines) {
  const std::string executable = programDir_ + "myeditor";
  WriteProgramFile("myeditor", "#!/bin/sh\n");
  std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
  WriteProgramFile("notes.txt", "");
  struct Case {
    std::string line;
    const char* (*text)();
    std::string expected;
  };
  auto tool1 = [] { return static_cast<const char*>(gToolNames[0]); };
  auto tool3 = [] { return static_cast<const char*>(gToolNames[2]); };
  auto message2 = [] { return static_cast<const char*>(ExtMessage(2).text); };
  auto picture2 = [] { return static_cast<const char*>(ExtMessage(2).picture); };
  auto editor = [] { return static_cast<const char*>(gExternalEditor); };
  const Case cases[] = {
      {"WB1 = x", tool1, "= x"},  // the text starts after the one separator
      {"WB1=Stirnfr\xE4ser 3mm  ", tool1, "Stirnfr\xE4ser 3mm  "},
      {"WB3=", tool3, "---"},
      {"WB3", tool3, "---"},
      {"MMELD2=", message2, "---"},
      {"MMELD2=T\xFCr offen", message2, "T\xFCr offen"},
      {"MBILD2=", picture2, ""},
      {"MBILD2=" + std::string(499, 'p'), picture2, std::string(499, 'p')},
      {"EXTEDIT=C:\\Programme\\edit.exe", editor, "C:\\Programme\\edit.exe"},
      {"EXTEDIT=C:\\EDIT.EXE", editor, ""},  // "exe" is compared with its case
      {"EXTEDIT=", editor, ""},
      {"EXTEDIT=" + executable, editor, executable},  // any executable file
      {"EXTEDIT=" + programDir_ + "notes.txt", editor, ""},
      {"EXTEDIT=" + std::string(495, 'e') + ".exe", editor, std::string(495, 'e') + ".exe"},
  };
  for (const Case& c : cases) {
    ResetParamTable();
    boxes_.Clear();
    LoadProgramTpi(c.line + "\r\n");
    EXPECT_EQ(c.text(), c.expected) << c.line;
    EXPECT_EQ(boxes_.Shown().size(), 0u) << c.line;
  }
}

TEST_F(ParamLoadTest, PathsTooLongForTheirBufferAreRefused) {
  LoadProgramTpi("MBILD1=C:\\a.bmp\r\nEXTEDIT=C:\\e.exe\r\n");
  boxes_.Clear();
  LoadProgramTpi("MBILD1=" + std::string(500, 'p') + "\r\nEXTEDIT=" + std::string(500, 'e') + "exe\r\n");
  EXPECT_STREQ(ExtMessage(1).picture, "C:\\a.bmp");
  EXPECT_STREQ(gExternalEditor, "C:\\e.exe");
  EXPECT_EQ(BoxesWithText(kBadParameterText), 2);
}

TEST_F(ParamLoadTest, MessageFlagsAreCheckedButNotTraced) {
  StartTrace();
  LoadProgramTpi("MSTOP3=1\r\nMQUIT3=x\r\n");
  EXPECT_EQ(ExtMessage(3).stop, 1);
  EXPECT_EQ(ExtMessage(3).acknowledge, 0);
  EXPECT_EQ(BoxesWithText(kBadParameterText), 1);
  for (const std::string& note : Notes()) EXPECT_NE(note.rfind("Param ", 0), 0u) << note;
}

TEST_F(ParamLoadTest, ClassOptionsFollowTheProgramFile) {
  LoadProgramTpi("NORTE=1\r\nTP2P=1\r\n");
  EXPECT_EQ(gParamTable[param::SURBL].paramClass, pcJob);
  for (int32_t n : {param::WWX1, param::WWY10, param::WWZ1, param::WWU10}) {
    EXPECT_EQ(gParamTable[n].paramClass, pcTool) << gParamTable[n].name;
  }
  EXPECT_EQ(gParamTable[param::GEX].paramClass, pcMachine);
}

TEST_F(ParamLoadTest, JobFilesLoadOnTopOfWhatIsInMemory) {
  LoadProgramTpi("UX=5\r\nUY=6\r\nUZ=7\r\nSS=1\r\n");
  WriteProgramFile("TORVIK.KEY", "start=13\r\n");
  std::filesystem::create_directory(programDir_ + "jobs");
  WriteProgramFile("jobs/A.TPI", "UX=100\r\n");
  WriteProgramFile("jobs/A.TPW", "WT1=4000\r\n");
  WriteProgramFile("jobs/B.tpi", "UY=200\r\n");  // names are found whatever their case
  WriteProgramFile("jobs/C.TTI", "UZ=300\r\n");
  StartTrace();
  gParamTable[param::UZ].changed = 1;

  GetParameters(programDir_ + "jobs/A.PLT");
  EXPECT_EQ(gParamTable[param::UZ].changed, 0);
  GetParameters(programDir_ + "jobs/B.PLT");
  EXPECT_EQ(Value(param::UX), 100);
  EXPECT_EQ(Value(param::UY), 200);
  EXPECT_EQ(Value(param::WT1), 4000);  // B brings no tool file
  EXPECT_EQ(gParamFile, programDir_ + "jobs/B.TPI");  // the name asked for
  EXPECT_TRUE(gToolFile.empty());
  GetParameters(programDir_ + "jobs/C.DIN");
  EXPECT_EQ(Value(param::UZ), 300);
  EXPECT_EQ(gParamFile, programDir_ + "jobs/C.TTI");
  EXPECT_EQ(gKeyBindings[ksStart], 0);  // key bindings are read only at start
  EXPECT_EQ(gSessionLogFile, programDir_ + "TORVIK.LOG");
  const auto steps = StepNotes(Notes());
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "TORVIK.TPI not found"), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "TORVIK.TTI found"), 1);
}

TEST_F(ParamLoadTest, ControllerKeptParametersIgnoreJobFiles) {
  LoadProgramTpi("PCC=1\r\n");
  WriteProgramFile("A.TPI", "UX=100\r\n");
  GetParameters(programDir_ + "A.PLT");
  EXPECT_EQ(Value(param::UX), 0);
  EXPECT_EQ(gParamFile, programDir_ + "TORVIK.TPI");
}

// Its save cannot put its files in place (no rename works).
TEST_F(ParamLoadTest, ImportIsKeptWhenItCannotBeSaved) {
  CopyFixture("program");
  StartTrace();
  EXPECT_TRUE(torvik_test::HoldsWithoutRenames([this] {
    GetParameters();
    EXPECT_EQ(Value(param::UX), 1234);
    EXPECT_TRUE(ProgramFileExists("TORVIK.TPJ"));
    EXPECT_EQ(BoxesWithText("Kann keine Datei anlegen"), 2);  // TPI and TPW
    const auto steps = StepNotes(Notes());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "TORVIK.TPJ found"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "TORVIK.TPJ deleted"), 0);
    return !::testing::Test::HasFailure();
  }));
}

TEST_F(ParamLoadTest, ImportIsReadOnlyBesideAProgramFile) {
  WriteProgramFile("TORVIK.TPJ", "UX=1234\r\n");
  GetParameters();
  EXPECT_EQ(Value(param::UX), 0);
  EXPECT_TRUE(ProgramFileExists("TORVIK.TPJ"));
}

// A machine's parameter files beside the program (named by the machine
// list) are the program's own: a link at one is never read nor followed,
// and left; a job's elsewhere are read where the job is, a link followed.
TEST_F(ParamLoadTest, ParameterFilesBesideTheProgramAreItsOwn) {
  const torvik_test::TempFolder outside("torvik-machine-outside");
  const std::filesystem::path secret = outside.path() / "secret.tpi";
  std::ofstream(secret, std::ios::binary) << "WW=987\r\n";
  std::filesystem::create_symlink(secret, programDir_ + "MACHINE1.TPI");
  testing::internal::CaptureStderr();
  GetParameters(programDir_ + "MACHINE1.PLT");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("MACHINE1.TPI: no file of the program's own lies there"),
            std::string::npos);
  EXPECT_NE(gParamFile, programDir_ + "MACHINE1.TPI");
  EXPECT_NE(Value(param::WW), 987);
  EXPECT_TRUE(std::filesystem::is_symlink(programDir_ + "MACHINE1.TPI"));
  std::filesystem::create_directories(programDir_ + "jobs");
  std::filesystem::create_symlink(secret, programDir_ + "jobs/PART.TPI");
  GetParameters(programDir_ + "jobs/PART.PLT");
  EXPECT_EQ(gParamFile, programDir_ + "jobs/PART.TPI");
  EXPECT_TRUE(std::filesystem::is_symlink(programDir_ + "jobs/PART.TPI"));
  EXPECT_EQ(torvik_test::FileBytes(secret), "WW=987\r\n");
}

// Every name of the program's own files (parameters and their templates,
// tools, the import, key bindings, macros, languages, the machine list, the
// saves' temporary), with each link laid at it, in the Windows root and
// outside it, beside the program's files and alone. A symbolic link at a
// name the start reads is named by the start's judge, which stops the
// start: nothing is read through it, and it is left where it lies. One at
// the saves' temporary goes, and the start and the exit's save read and
// write nothing through it. A second name (a backup made with hard links)
// is the user's own file: read as it stands, and never written through.
TEST_F(ParamLoadTest, ALinkAtAFileTheStartReadsStopsItAndASecondNameIsRead) {
  const std::string secret = "[private]\r\nWW=987\r\nWT1=9876\r\nP1\r\n1,987\r\n0\r\n* private\r\n";
  std::vector<const char*> extensions(std::begin(kProgramReadFileExtensions), std::end(kProgramReadFileExtensions));
  extensions.push_back(kProgramTemporaryExtension);
  for (const bool in_root : {true, false}) {
    for (const bool beside_program_files : {true, false}) {
      for (const char* extension : extensions) {
        for (const torvik_test::Laid laid : torvik_test::kEveryLaid) {
          SCOPED_TRACE(std::string("TORVIK.") + extension + (in_root ? ", in the root" : ", outside it") +
                       (beside_program_files ? ", beside the program's files" : ", alone") +
                       torvik_test::LaidText(laid));
          // What an earlier case read of the private file stays out of this one.
          ResetParamTable();
          std::optional<platform::WindowsRootForTest> root;
          if (in_root) root.emplace();
          const torvik_test::TempFolder outside("torvik-outside");
          const torvik_test::TempFolder own("torvik-own");
          const std::filesystem::path folder = in_root ? root->host("TORVIK") : own.path() / "TORVIK";
          std::filesystem::create_directories(folder);
          platform::SetProgramPath((folder / "TORVIK").string());
          InitProgramFileNames();
          const std::filesystem::path target = outside.path() / "secret.txt";
          std::ofstream(target, std::ios::binary) << secret;
          chmod(target.c_str(), 0600);
          if (beside_program_files) {
            for (const auto& entry : std::filesystem::directory_iterator(torvik_test::TestData("fixtures/program"))) {
              std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
            }
          }
          const std::filesystem::path at = folder / (std::string("TORVIK.") + extension);
          torvik_test::LayAt(laid, target, at);
          const bool temporary = std::strcmp(extension, kProgramTemporaryExtension) == 0;
          const bool symbolic = laid != torvik_test::Laid::kHardLink;

          const std::string refusal = ProgramFilesRefusal();
          if (symbolic && !temporary) {
            EXPECT_NE(refusal.find("Die Datei " + at.string() + " kann nicht gelesen werden: an ihrer Stelle liegt "
                                   "eine symbolische Verkn\xFCpfung."),
                      std::string::npos)
                << refusal;
            EXPECT_TRUE(std::filesystem::is_symlink(at));
            ASSERT_NO_FATAL_FAILURE(torvik_test::ExpectPrivateFileKept(target, secret));
            continue;
          }
          EXPECT_EQ(refusal, "");
          // As the main window starts: the languages listed, the files read,
          // the language loaded; the exit's save.
          ListLanguages();
          GetParameters();
          LoadLanguage();
          WriteParamFiles();

          EXPECT_EQ(torvik_test::FileBytes(target), secret);
          if (symbolic) {
            EXPECT_NE(Value(param::WW), 987);
            for (int32_t language = 0; language < gLanguageCount; ++language) {
              EXPECT_EQ(gLanguageNames[static_cast<std::size_t>(language)].find("private"), std::string::npos);
            }
            ASSERT_NO_FATAL_FAILURE(torvik_test::ExpectPrivateFileKept(target, secret));
            torvik_test::ExpectFolderKeptFree(folder, {"private", "987"});
          } else {
            struct stat info{};
            ASSERT_EQ(lstat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u);
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
              EXPECT_FALSE(entry.is_symlink()) << entry.path();
            }
          }
        }
      }
    }
  }
  platform::SetProgramPath(programDir_ + "TORVIK");
  InitProgramFileNames();
}

// Links at every name the start reads at once, each spelt in small letters,
// beside the program's own file spelt so too: the start's judge names them
// one after the other in the table's order, whatever their case (one
// listing of the folder answers for all the names), and removes none; the
// saves' temporary's link goes with the start's sweep.
TEST_F(ParamLoadTest, TheStartsJudgeNamesALinkAtEveryReadNameWhateverItsCase) {
  for (const torvik_test::Laid laid : {torvik_test::Laid::kLinkOut, torvik_test::Laid::kDanglingLink}) {
    SCOPED_TRACE(torvik_test::LaidText(laid));
    const platform::WindowsRootForTest root;
    const torvik_test::TempFolder outside("torvik-outside");
    const std::filesystem::path folder = root.host("TORVIK");
    std::filesystem::create_directories(folder);
    platform::SetProgramPath((folder / "TORVIK").string());
    InitProgramFileNames();
    const std::filesystem::path target = outside.path() / "secret.txt";
    std::ofstream(target, std::ios::binary) << "WW=987\r\n";
    chmod(target.c_str(), 0600);
    std::ofstream(folder / "torvik.tpi", std::ios::binary) << "WW=2\r\n";
    const auto lower = [](const char* extension) {
      std::string name = std::string("torvik.") + extension;
      std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::tolower(c); });
      return name;
    };
    for (const char* extension : kProgramReadFileExtensions) {
      if (std::strcmp(extension, "TPI") != 0) torvik_test::LayAt(laid, target, folder / lower(extension));
    }
    torvik_test::LayAt(laid, target, folder / lower(kProgramTemporaryExtension));

    for (const char* extension : kProgramReadFileExtensions) {
      if (std::strcmp(extension, "TPI") == 0) continue;
      const std::string refusal = ProgramFilesRefusal();
      EXPECT_NE(refusal.find("Die Datei " + (folder / lower(extension)).string() + " kann nicht gelesen werden"),
                std::string::npos)
          << refusal;
      EXPECT_TRUE(std::filesystem::is_symlink(folder / lower(extension)));
      std::filesystem::remove(folder / lower(extension));
    }
    EXPECT_EQ(ProgramFilesRefusal(), "");
    GetParameters();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / lower(kProgramTemporaryExtension))));
    EXPECT_EQ(Value(param::WW), 2);
    EXPECT_EQ(torvik_test::FileBytes(folder / "torvik.tpi"), "WW=2\r\n");
    ASSERT_NO_FATAL_FAILURE(torvik_test::ExpectPrivateFileKept(target, "WW=987\r\n"));
  }
  platform::SetProgramPath(programDir_ + "TORVIK");
  InitProgramFileNames();
}

// A program folder backed up with hard links inside the root (cp -al): each
// file the start reads has a second name. The start reads them as they
// stand (the work area, homing, the tools), and the exit's save replaces
// the live files by a rename: the backup's files keep their bytes.
TEST_F(ParamLoadTest, AFolderBackedUpWithHardLinksKeepsItsValuesAndTheBackupKeepsItsBytes) {
  const platform::WindowsRootForTest root;
  const std::filesystem::path folder = root.host("TORVIK");
  const std::filesystem::path backup = root.host("TORVIK.BAK");
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(torvik_test::TestData("fixtures/program"))) {
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  std::filesystem::remove(folder / "TORVIK.TPJ");
  std::ofstream(folder / "TORVIK.TPI", std::ios::binary) << "MX=300000\r\nMY=200000\r\n";
  std::filesystem::copy(folder, backup, std::filesystem::copy_options::recursive |
                                            std::filesystem::copy_options::create_hard_links);
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(backup)) {
    before[entry.path().filename().string()] = torvik_test::FileBytes(entry.path());
    EXPECT_EQ(std::filesystem::hard_link_count(entry.path()), 2u) << entry.path();
  }
  platform::SetProgramPath((folder / "TORVIK").string());
  InitProgramFileNames();

  EXPECT_EQ(ProgramFilesRefusal(), "");
  GetParameters();
  EXPECT_EQ(Value(param::MX), 300000);
  EXPECT_EQ(Value(param::MY), 200000);
  for (const char* name : {"TORVIK.TPI", "TORVIK.TPW"}) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  gParamTable[param::MX].value = 301000;
  EXPECT_TRUE(WriteParamFiles());

  EXPECT_NE(torvik_test::FileBytes(folder / "TORVIK.TPI").find("MX=301000"), std::string::npos);
  for (const auto& [name, bytes] : before) EXPECT_EQ(torvik_test::FileBytes(backup / name), bytes) << name;
  platform::SetProgramPath(programDir_ + "TORVIK");
  InitProgramFileNames();
}

}  // namespace
