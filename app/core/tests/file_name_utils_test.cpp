// File-name building, existence checks, program file names and the transfer file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "platform/program_files.h"

namespace {

namespace fs = std::filesystem;

TEST(FileNameTest, ChangeExtReplacesOnlyTheNamesExtension) {
  const struct {
    const char* path;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"/opt/torvik/TORVIK", "NCF", "/opt/torvik/TORVIK.NCF"},
      {"/opt/torvik/TORVIK", ".TMP", "/opt/torvik/TORVIK.TMP"},
      {"/jobs.v2/part.plt", "TPI", "/jobs.v2/part.TPI"},
      {"/jobs.v2/part", "TPI", "/jobs.v2/part.TPI"},
      {"/x/part.tar.gz", "TPI", "/x/part.tar.TPI"},
      {"/x/part.plt", "", "/x/part"},
      {"/x/.hidden", "TPI", "/x/.hidden.TPI"},
      {"part.plt", "TPW", "part.TPW"},
      {"C:\\jobs\\part.plt", "TPI", "C:\\jobs\\part.TPI"},
      {"", "TPI", ".TPI"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeExt(c.path, c.ext), c.expected) << c.path;
}

TEST(FileNameTest, NameWithExtDropsTheDirectory) {
  EXPECT_EQ(NameWithExt("/opt/jobs/part.plt", "TPI"), "part.TPI");
  EXPECT_EQ(NameWithExt("part.plt", ".MAC"), "part.MAC");
  EXPECT_EQ(NameWithExt("C:\\jobs\\part.plt", "TPI"), "part.TPI");
  EXPECT_EQ(NameWithExt("/opt/jobs/", "TPI"), ".TPI");
}

TEST(FileNameTest, SameDirFileKeepsTheDirectoryOnly) {
  EXPECT_EQ(SameDirFile("/opt/jobs/part.plt", "TORVIK", "KEY"), "/opt/jobs/TORVIK.KEY");
  EXPECT_EQ(SameDirFile("/opt/jobs/part.plt", "logo.bmp"), "/opt/jobs/logo.bmp");
  EXPECT_EQ(SameDirFile("/opt/jobs/part.plt", "logo.bmp", nullptr), "/opt/jobs/logo.bmp");
  EXPECT_EQ(SameDirFile("part.plt", "TORVIK", ".KEY"), "TORVIK.KEY");
}

// A program folder of its own, with the program path pointing into it.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("torvik_fn_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    platform::SetProgramPath((dir_ / "torvik").string());
  }
  void TearDown() override {
    platform::SetProgramPath("");
    gTmpFile.clear();
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  std::string Touch(const std::string& name) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "x";
    return path.string();
  }
  fs::path dir_;
};

TEST_F(ProgramFolderTest, FileExistsOnlyForReadableFiles) {
  EXPECT_TRUE(FileExists(Touch("job.plt")));
  EXPECT_FALSE(FileExists((dir_ / "missing.plt").string()));
  EXPECT_FALSE(FileExists(dir_.string()));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(ProgramFolderTest, FileBesideProgramIgnoresCase) {
  Touch("tvlink.dll");
  EXPECT_TRUE(FileBesideProgram("TVLINK.DLL"));
  EXPECT_TRUE(FileBesideProgram("tvlink.dll"));
  EXPECT_FALSE(FileBesideProgram("WINLOGO.BMP"));
}

TEST_F(ProgramFolderTest, ProgramFileNamesComeFromTheProgramPath) {
  InitProgramFileNames();
  const std::string base = (dir_ / "TORVIK").string();
  EXPECT_EQ(gProgramPath, base);
  EXPECT_EQ(gNcfFile, base + ".NCF");
  EXPECT_EQ(gTmpFile, base + ".TMP");
}

TEST_F(ProgramFolderTest, DeleteTransferFileRemovesAReadOnlyFile) {
  InitProgramFileNames();
  const std::string path = Touch("TORVIK.TMP");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  DeleteTransferFile();
  EXPECT_FALSE(fs::exists(path));
  DeleteTransferFile();  // nothing left: no error
}

TEST_F(ProgramFolderTest, DeleteTransferFileFindsOtherCase) {
  InitProgramFileNames();
  const std::string path = Touch("torvik.tmp");
  DeleteTransferFile();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ProgramFolderTest, DeleteTransferFileLeavesALinkAndItsTarget) {
  InitProgramFileNames();
  const std::string target = Touch("keep.dat");
  fs::create_symlink(target, dir_ / "TORVIK.TMP");
  DeleteTransferFile();
  EXPECT_TRUE(fs::is_symlink(dir_ / "TORVIK.TMP"));
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
