// Tests of the program path and case-insensitive file lookup in a scratch folder.
#include "platform/program_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ProgramFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetProgramPath(""); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string Contents(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  torvik_test::TempFolder temp_{"platform_files"};
  std::string dir_ = temp_.path().string() + "/";
};

TEST_F(ProgramFilesTest, RealProgramPathUpperCasesOnlyTheFileName) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  std::string upper_name = exe.filename().string();
  for (char& c : upper_name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string dir = exe.parent_path().string() + "/";
  EXPECT_EQ(ProgramPath(), dir + upper_name);
  EXPECT_EQ(ProgramDir(), dir);
}

TEST_F(ProgramFilesTest, OverriddenProgramPathAndItsRemoval) {
  const std::string real = ProgramPath();
  SetProgramPath(dir_ + "bin/torvik");
  EXPECT_EQ(ProgramPath(), dir_ + "bin/TORVIK");
  EXPECT_EQ(ProgramDir(), dir_ + "bin/");
  SetProgramPath("torvik.exe");
  EXPECT_EQ(ProgramDir(), "./");
  SetProgramPath("");
  EXPECT_EQ(ProgramPath(), real);
}

TEST_F(ProgramFilesTest, FindFileNoCase) {
  Put("Torvik.Par", "");
  Put("TORVIK.MAC", "");
  Put("torvik.mac", "");
  fs::create_directory(dir_ + "Sub");
  Put("Sub/deutsch.LNG", "");
  struct Case {
    std::string asked;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"TORVIK.PAR", "Torvik.Par"},
      {"torvik.par", "Torvik.Par"},
      {"Torvik.Par", "Torvik.Par"},
      {"torvik.mac", "torvik.mac"},  // the exact match wins over the other case
      {"TORVIK.MAC", "TORVIK.MAC"},
      {"Torvik.Mac", "TORVIK.MAC"},  // no exact match: the byte-wise smallest
      {"Sub/DEUTSCH.LNG", "Sub/deutsch.LNG"},
      {"SUB/DEUTSCH.LNG", std::nullopt},  // the folder's case is kept
      {"sub", "Sub"},
      {"TORVIK.PA", std::nullopt},
      {"TORVIK.PAR2", std::nullopt},
      {"missing.txt", std::nullopt},
      {"nofolder/TORVIK.PAR", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = FindFileNoCase(dir_ + c.asked);
    const std::optional<std::string> expected =
        c.found ? std::optional<std::string>(dir_ + *c.found) : std::nullopt;
    EXPECT_EQ(found, expected) << c.asked;
  }
  EXPECT_EQ(FindFileNoCase(dir_), std::nullopt);  // no file name at all
}

TEST_F(ProgramFilesTest, FindFileNoCaseWithoutFolderLooksInTheWorkingFolder) {
  Put("Relative.Txt", "");
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(FindFileNoCase("RELATIVE.TXT"), "Relative.Txt");
  EXPECT_EQ(ResolveFileName("new.txt"), "NEW.TXT");
  fs::current_path(previous);
}

TEST_F(ProgramFilesTest, ResolveFileNameGivesFoundFileOrUpperCasedNewName) {
  Put("Torvik.Par", "");
  EXPECT_EQ(ResolveFileName(dir_ + "TORVIK.PAR"), dir_ + "Torvik.Par");
  EXPECT_EQ(ResolveFileName(dir_ + "torvik.ncf"), dir_ + "TORVIK.NCF");
  EXPECT_EQ(ResolveFileName(dir_ + "new folder/Job 1.nc"), dir_ + "new folder/JOB 1.NC");
  // Only ASCII letters change: bytes of other characters stay as they are.
  EXPECT_EQ(ResolveFileName(dir_ + "m\xE4" "rz.log"), dir_ + "M\xE4" "RZ.LOG");
}

TEST_F(ProgramFilesTest, FileExistsNoCaseOnlyForRegularFiles) {
  Put("Plain.Txt", "x");
  fs::create_directory(dir_ + "Folder");
  fs::create_symlink(dir_ + "Plain.Txt", dir_ + "LinkToFile");
  fs::create_directory_symlink(dir_ + "Folder", dir_ + "LinkToFolder");
  fs::create_symlink(dir_ + "gone", dir_ + "Dangling");
  ASSERT_EQ(mkfifo((dir_ + "Pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    bool exists;
  };
  const Case cases[] = {
      {"PLAIN.TXT", true},     {"plain.txt", true},    {"LINKTOFILE", true},
      {"FOLDER", false},       {"LINKTOFOLDER", false}, {"DANGLING", false},
      {"PIPE", false},         {"MISSING", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExistsNoCase(dir_ + c.name), c.exists) << c.name;
}

TEST_F(ProgramFilesTest, OpenFileUsesTheFoundFileAndKeepsBytes) {
  Put("Torvik.Mac", "P1\r\n");
  std::FILE* read = OpenFile(dir_ + "TORVIK.MAC", "rt");
  ASSERT_NE(read, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, read), 4u);
  EXPECT_EQ(std::string(buffer, 4), "P1\r\n");
  std::fclose(read);

  // Writing an existing file in another case replaces it; no twin appears.
  std::FILE* rewrite = OpenFile(dir_ + "TORVIK.MAC", "wt");
  ASSERT_NE(rewrite, nullptr);
  std::fputs("P2\r\n\n", rewrite);
  std::fclose(rewrite);
  EXPECT_EQ(Contents("Torvik.Mac"), "P2\r\n\n");
  EXPECT_FALSE(fs::exists(dir_ + "TORVIK.MAC"));

  // A new file gets the upper-cased name.
  std::FILE* created = OpenFile(dir_ + "torvik.log", "at+");
  ASSERT_NE(created, nullptr);
  std::fputs("x\n", created);
  std::fclose(created);
  EXPECT_EQ(Contents("TORVIK.LOG"), "x\n");

  EXPECT_EQ(OpenFile(dir_ + "missing.txt", "rt"), nullptr);
  EXPECT_EQ(OpenFile(dir_ + "Torvik.Mac", nullptr), nullptr);
}

}  // namespace
}  // namespace platform
