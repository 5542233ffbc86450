// File-name building, existence checks, program file names and the transfer file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "platform/program_files.h"

namespace {

namespace fs = std::filesystem;

// Checks the functions that build names from strings alone, then those that look at the disk or
// change it. The second group runs in ProgramFolderTest, which gives each test an empty folder and
// points the program path into it. Tests of DeleteTransferFile call InitProgramFileNames first,
// because that fills gTmpFile from the program path. Path and name are global, so TearDown resets
// them.
TEST(FileNameTest, ChangeExtReplacesOnlyTheNamesExtension) {
  // The extension starts at the last dot of the name itself. A dot in a directory such as
  // "/jobs.v2/part" does not count, nor does a leading one, so ".hidden" gains an extension. The
  // new extension may come with or without its dot, and an empty one removes the old together with
  // the dot.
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
  // A path that ends in a separator has an empty name, which leaves just the extension.
  EXPECT_EQ(NameWithExt("/opt/jobs/", "TPI"), ".TPI");
}

TEST(FileNameTest, SameDirFileKeepsTheDirectoryOnly) {
  EXPECT_EQ(SameDirFile("/opt/jobs/part.plt", "TORVIK", "KEY"), "/opt/jobs/TORVIK.KEY");
  EXPECT_EQ(SameDirFile("/opt/jobs/part.plt", "logo.bmp"), "/opt/jobs/logo.bmp");
  // A null extension acts like a missing one: the name is taken as it stands, without a further
  // dot.
  EXPECT_EQ(SameDirFile("/opt/jobs/part.plt", "logo.bmp", nullptr), "/opt/jobs/logo.bmp");
  EXPECT_EQ(SameDirFile("part.plt", "TORVIK", ".KEY"), "TORVIK.KEY");
}

// A program folder of its own, with the program path pointing into it.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run in parallel out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("torvik_fn_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that broke off may have left a folder under the same process id, and its files would
    // upset the checks for missing ones.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    platform::SetProgramPath((dir_ / "torvik").string());
  }
  void TearDown() override {
    platform::SetProgramPath("");
    gTmpFile.clear();
    std::error_code error;
    // The overload with an error code reports a failed removal without throwing out of TearDown.
    fs::remove_all(dir_, error);
  }
  std::string Touch(const std::string& name) {
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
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

// A FIFO (a link to one too) or a device is no file: asked about, it is not
// opened to wait for a writer, as the start's look for the program's help
// files once did. The writer here only unblocks an open that waits.
TEST_F(ProgramFolderTest, AFifoOrADeviceIsNoFileAndIsNeverWaitedFor) {
  const std::string fifo = (dir_ / "TORVIK.PDF").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir_ / "TORVIK.HLP");
  fs::create_symlink("/dev/null", dir_ / "TORVIK.BMP");
  std::atomic<bool> done{false};
  // Opening a FIFO for writing blocks until a reader comes. If FileExists opened it for reading,
  // the two would release each other and the test would fail instead of hanging.
  std::thread writer([&fifo, &done] {
    while (!done) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
  });
  EXPECT_FALSE(FileExists(fifo));
  EXPECT_FALSE(FileExists((dir_ / "TORVIK.HLP").string()));
  EXPECT_FALSE(FileExists((dir_ / "TORVIK.BMP").string()));
  // A reader held open ends the writer's wait, whether or not FileExists opened.
  done = true;
  // O_NONBLOCK lets this open return even without a writer. The reader must stay open until the
  // join, because the writer may have seen done as false and only then enter its open.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) close(reader);
}

TEST_F(ProgramFolderTest, FileBesideProgramIgnoresCase) {
  Touch("tvlink.dll");
  EXPECT_TRUE(FileBesideProgram("TVLINK.DLL"));
  EXPECT_TRUE(FileBesideProgram("tvlink.dll"));
  EXPECT_FALSE(FileBesideProgram("WINLOGO.BMP"));
}

TEST_F(ProgramFolderTest, ProgramFileNamesComeFromTheProgramPath) {
  InitProgramFileNames();
  // The program path was set with a lower-case "torvik", yet the derived names carry it in
  // capitals.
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
  // is_symlink looks at the link itself, while the next check shows that the file behind it
  // survived.
  EXPECT_TRUE(fs::is_symlink(dir_ / "TORVIK.TMP"));
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
