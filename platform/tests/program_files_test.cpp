// Tests of the program path and case-insensitive file lookup in a scratch folder.
#include "platform/program_files.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/folder_listings.h"
#include "support/failing_writes.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "windows_root_for_test.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ProgramFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetProgramPath(""); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string Contents(const std::string& name) { return torvik_test::FileBytes(dir_ + name); }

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

// What a hostile user lays in a program's folder at the name of a save's
// temporary: a symbolic link to a file elsewhere, or a second name of it.
enum class Laid { kSymbolicLink, kHardLink };

// A file outside the folders written, and what a write through a link
// would change of it.
struct Canary {
  explicit Canary(const fs::path& at, mode_t mode) : path(at) {
    fs::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary) << "outside, not to be written\n";
    chmod(at.c_str(), mode);
  }
  std::string State() const {
    struct stat info{};
    lstat(path.c_str(), &info);
    return torvik_test::FileBytes(path) + " mode " + std::to_string(info.st_mode & 07777) + " links " + std::to_string(info.st_nlink);
  }
  fs::path path;
};

void Lay(Laid laid, const fs::path& target, const fs::path& at) {
  if (laid == Laid::kSymbolicLink) {
    fs::create_symlink(target, at);
  } else {
    fs::create_hard_link(target, at);
  }
}

nlink_t LinksOf(const fs::path& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0 ? info.st_nlink : 0;
}

// Runs a save's case wherever a program's folder may lie (a drive of the
// Windows root, or a folder the operator chose outside it) with each link a
// user may lay: the case gets the folder, made, and a folder outside both
// for what the link leads to.
void ForEachFolderAndLink(const std::function<void(Laid, const fs::path& folder, const fs::path& outside)>& run) {
  for (const bool in_root : {true, false}) {
    for (const Laid laid : {Laid::kSymbolicLink, Laid::kHardLink}) {
      SCOPED_TRACE(std::string(in_root ? "in the root, " : "outside it, ") +
                   (laid == Laid::kSymbolicLink ? "a symbolic link" : "a hard link"));
      WindowsRootForTest root;
      torvik_test::TempFolder elsewhere("platform_save_elsewhere");
      const fs::path folder = in_root ? root.host("TORVIK") : elsewhere.path() / "operator";
      fs::create_directories(folder);
      run(laid, folder, elsewhere.path() / "outside");
    }
  }
}

// A save goes to its temporary and is renamed over the file, wherever the
// program's folder lies (a drive of the Windows root, or a folder the
// operator chose outside it): a link at the temporary's name is removed as
// a link, a file another name shares stays with its link count, and neither
// outside file changes; the file saved is a file of its own.
TEST(ProgramFileSavesTest, ASaveNeverWritesThroughWhatLiesAtItsTemporary) {
  ForEachFolderAndLink([](Laid laid, const fs::path& folder, const fs::path& outside) {
    std::ofstream(folder / "TORVIK.TPI", std::ios::binary) << "old\r\n";
    const Canary canary(outside / "target.txt", laid == Laid::kHardLink ? 0444 : 0644);
    Lay(laid, canary.path, folder / "TORVIK.$$$");
    const std::string before = canary.State();

    EXPECT_TRUE(ReplaceFileBytes((folder / "torvik.tpi").string(), (folder / "TORVIK.$$$").string(), "new\r\n"));

    EXPECT_EQ(canary.State(), before);
    EXPECT_FALSE(fs::is_symlink(folder / "TORVIK.TPI"));
    EXPECT_EQ(LinksOf(folder / "TORVIK.TPI"), 1u);
    EXPECT_EQ(torvik_test::FileBytes(folder / "TORVIK.TPI"), "new\r\n");
    if (laid == Laid::kSymbolicLink) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "TORVIK.$$$")));
    } else {
      EXPECT_TRUE(fs::equivalent(folder / "TORVIK.$$$", canary.path));
    }
  });
}

// The same at the saved file's own name: the save replaces the link itself
// (where it leads stays as it was) and the name that shares another file's
// data takes a file of its own.
TEST(ProgramFileSavesTest, ASaveReplacesWhatLiesAtItsFilesName) {
  ForEachFolderAndLink([](Laid laid, const fs::path& folder, const fs::path& outside) {
    const Canary canary(outside / "target.txt", 0644);
    Lay(laid, canary.path, folder / "TORVIK.TPI");
    // The saved name leaves the file it shared: only its link count drops.
    std::string expected = canary.State();
    if (laid == Laid::kHardLink) expected.replace(expected.rfind("links 2"), 7, "links 1");

    EXPECT_TRUE(ReplaceFileBytes((folder / "TORVIK.TPI").string(), (folder / "TORVIK.$$$").string(), "new\r\n"));

    EXPECT_EQ(canary.State(), expected);
    EXPECT_FALSE(fs::is_symlink(folder / "TORVIK.TPI"));
    EXPECT_EQ(LinksOf(folder / "TORVIK.TPI"), 1u);
  });
}

// A stale temporary of a save killed on its way is removed; a folder in its
// place stops no save (the save's temporary is the writer's own) and stays.
TEST(ProgramFileSavesTest, AStaleTemporaryIsRemovedAndAFolderThereStopsNoSave) {
  torvik_test::TempFolder temp("platform_save_stale");
  const fs::path folder = temp.path();
  std::ofstream(folder / "DATA.TXT", std::ios::binary) << "old";
  // Found whatever the case of its name, as every program file is.
  std::ofstream(folder / "data.$$$", std::ios::binary) << "half a file";
  EXPECT_TRUE(ReplaceFileBytes((folder / "DATA.TXT").string(), (folder / "DATA.$$$").string(), "new"));
  EXPECT_FALSE(fs::exists(folder / "data.$$$"));
  EXPECT_FALSE(fs::exists(folder / "DATA.$$$"));
  fs::create_directory(folder / "DATA.$$$");
  EXPECT_TRUE(ReplaceFileBytes((folder / "DATA.TXT").string(), (folder / "DATA.$$$").string(), "newer"));
  EXPECT_EQ(torvik_test::FileBytes(folder / "DATA.TXT"), "newer");
  EXPECT_TRUE(fs::is_directory(folder / "DATA.$$$"));
  // A temporary in another folder would not be the file renamed.
  fs::create_directory(folder / "sub");
  EXPECT_FALSE(ReplaceFileBytes((folder / "DATA.TXT").string(), (folder / "sub/DATA.$$$").string(), "x"));
  EXPECT_EQ(errno, EXDEV);
}

// A file saved under the temporary's own name keeps its bytes when the save
// fails and its mode when it succeeds, whatever the case of its name.
TEST(ProgramFileSavesTest, AFileNamedAsItsTemporaryIsSavedLikeAnyOther) {
  torvik_test::TempFolder temp("platform_save_as_temporary");
  const fs::path file = temp.path() / "prog.$$$";
  std::ofstream(file, std::ios::binary) << "old";
  chmod(file.c_str(), 0640);
  const std::string path = (temp.path() / "PROG.$$$").string();
  {
    const torvik_test::FailingWrites failing;
    EXPECT_FALSE(ReplaceFileBytes(path, path, std::string(64, 'x')));
  }
  EXPECT_EQ(torvik_test::FileBytes(file), "old");
  EXPECT_TRUE(ReplaceFileBytes(path, path, "new"));
  EXPECT_EQ(fs::file_size(file), 3u);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

// Below the Windows root a folder on the way that is a link out of it
// takes no write, rename or delete; each is refused and nothing outside
// changes.
TEST(ProgramFileSavesTest, NothingLeavesTheRootThroughAFolderOnTheWay) {
  WindowsRootForTest root;
  torvik_test::TempFolder elsewhere("platform_save_elsewhere");
  const Canary canary(elsewhere.path() / "target.txt", 0644);
  const std::string before = canary.State();
  fs::create_directory_symlink(elsewhere.path(), root.host("LINKED"));
  const std::string through = root.host("LINKED").string() + "/";
  EXPECT_FALSE(ReplaceFileBytes(through + "NEW.TXT", through + "NEW.$$$", "x"));
  EXPECT_FALSE(DeleteFileEntry(through + "target.txt"));
  EXPECT_FALSE(RenameFileEntry(through + "target.txt", through + "moved.txt"));
  root.put("inside.txt", "inside");
  EXPECT_FALSE(RenameFileEntry(root.host("inside.txt").string(), through + "moved.txt"));
  EXPECT_EQ(canary.State(), before);
  EXPECT_FALSE(fs::exists(elsewhere.path() / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(elsewhere.path() / "moved.txt"));
  EXPECT_EQ(root.contents("inside.txt"), "inside");
}

// Writes a line through OpenFile; false when the file would not open.
bool WroteThrough(const std::string& path, const char* mode) {
  std::FILE* file = OpenFile(path, mode);
  if (file == nullptr) return false;
  std::fputs("written\n", file);
  std::fclose(file);
  return true;
}

// A path in the root takes the root's rule however it is spelled: by the
// root's real path where the root is configured through a link (the
// program's own path is spelled so), with doubled "/" and ".", and relative
// to a working folder in the root (the controller's recording and step
// dumps are named so). A link out of the root at its name is not followed.
TEST(ProgramFileSavesTest, TheRootsRuleHoldsForEverySpellingOfAPathInIt) {
  torvik_test::TempFolder temp("platform_root_spellings");
  const fs::path real = temp.path() / "real";
  const fs::path folder = real / "c" / "TORVIK";
  fs::create_directories(folder);
  fs::create_directory_symlink(real, temp.path() / "configured");
  SetWindowsRootDir((temp.path() / "configured").string());
  const Canary canary(temp.path() / "outside" / "target.txt", 0644);
  const std::string before = canary.State();
  for (const char* name : {"A.LOG", "B.LOG", "C.LOG", "E.LOG", "F.LOG"}) fs::create_symlink(canary.path, folder / name);
  // Ways in from outside: a link that points at a drive folder, a ".." past
  // a folder outside, and a folder link in the root met on such a way.
  fs::create_directory_symlink(real / "c", temp.path() / "alias");
  fs::create_directory(temp.path() / "beside");
  fs::create_directory_symlink(canary.path.parent_path(), folder / "OUT");

  EXPECT_FALSE(WroteThrough((folder / "A.LOG").string(), "ab"));
  EXPECT_FALSE(WroteThrough(temp.path().string() + "//configured/./c/TORVIK/B.LOG", "wb"));
  EXPECT_FALSE(WroteThrough((temp.path() / "alias" / "TORVIK" / "E.LOG").string(), "wb"));
  EXPECT_FALSE(WroteThrough((temp.path() / "beside" / ".." / "configured" / "c" / "TORVIK" / "F.LOG").string(), "ab"));
  EXPECT_FALSE(WroteThrough((temp.path() / "alias" / "TORVIK" / "OUT" / "target.txt").string(), "wb"));
  const fs::path was = fs::current_path();
  fs::current_path(folder);
  EXPECT_FALSE(WroteThrough("C.LOG", "wt"));
  // A file of its own there is written as ever.
  EXPECT_TRUE(WroteThrough("D.LOG", "wt"));
  fs::current_path(was);
  SetWindowsRootDir("");
  EXPECT_EQ(canary.State(), before);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "D.LOG")));
}

// A delete and a rename work on the entry itself: a link goes or moves as
// the link, what it points to stays; a folder is neither deleted nor
// replaced.
TEST(ProgramFileSavesTest, DeletesAndRenamesWorkOnTheEntryItself) {
  for (const bool in_root : {true, false}) {
    SCOPED_TRACE(in_root ? "in the root" : "outside it");
    WindowsRootForTest root;
    torvik_test::TempFolder elsewhere("platform_entry_elsewhere");
    const fs::path folder = in_root ? root.host("TORVIK") : elsewhere.path() / "operator";
    fs::create_directories(folder);
    const Canary canary(elsewhere.path() / "outside" / "target.txt", 0644);
    const std::string before = canary.State();
    fs::create_symlink(canary.path, folder / "LINK.TXT");
    EXPECT_TRUE(RenameFileEntry((folder / "LINK.TXT").string(), (folder / "MOVED.TXT").string()));
    EXPECT_TRUE(fs::is_symlink(folder / "MOVED.TXT"));
    EXPECT_TRUE(DeleteFileEntry((folder / "MOVED.TXT").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "MOVED.TXT")));
    EXPECT_EQ(canary.State(), before);

    // A file in the new name's place is replaced.
    std::ofstream(folder / "OLD.TXT") << "old";
    std::ofstream(folder / "NEW.TXT") << "new";
    EXPECT_TRUE(RenameFileEntry((folder / "NEW.TXT").string(), (folder / "OLD.TXT").string()));
    EXPECT_FALSE(fs::exists(folder / "NEW.TXT"));
    EXPECT_EQ(fs::file_size(folder / "OLD.TXT"), 3u);

    fs::create_directory(folder / "SUB");
    fs::create_directory(folder / "EMPTY");
    std::ofstream(folder / "FILE.TXT") << "file";
    EXPECT_FALSE(DeleteFileEntry((folder / "SUB").string()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(RenameFileEntry((folder / "FILE.TXT").string(), (folder / "SUB").string()));
    EXPECT_FALSE(RenameFileEntry((folder / "EMPTY").string(), (folder / "SUB").string()));
    EXPECT_TRUE(fs::is_directory(folder / "SUB"));
    EXPECT_TRUE(fs::is_directory(folder / "EMPTY"));
    EXPECT_TRUE(fs::exists(folder / "FILE.TXT"));
  }
}

// Two programs that save the same file in one folder at once (two roots
// sharing a program folder): each save goes through a temporary of its own,
// so every save succeeds, the file is always one save's whole bytes, and no
// temporary is left.
TEST(ProgramFileSavesTest, TwoProgramsSavingInOneFolderNeverTakeEachOthersTemporary) {
  torvik_test::TempFolder temp("platform_save_race");
  const std::string target = (temp.path() / "TORVIK.TPI").string();
  const std::string temporary = (temp.path() / "TORVIK.$$$").string();
  const std::string mine(200000, 'a');
  const std::string theirs(150000, 'b');
  std::ofstream(target, std::ios::binary) << mine;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    for (int save = 0; save < 200; ++save) {
      if (!ReplaceFileBytes(target, temporary, theirs)) _exit(3);
    }
    _exit(0);
  }
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int failed = 0;
  int torn = 0;
  for (int save = 0; save < 200; ++save) {
    if (!ReplaceFileBytes(target, temporary, mine)) ++failed;
    const std::string now = torvik_test::FileBytes(target);
    if (now != mine && now != theirs) ++torn;
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"TORVIK.TPI"});
  close(go[0]);
  close(go[1]);
}

// What may lie at the name of a program's own file.
enum class AtOwnName { kFile, kLinkOut, kDanglingLink, kLinkBeside, kHardLink, kFolder, kFifo };

// A program's own file is judged on the entry itself, wherever the
// program's folder lies: a regular file is read, renamed or removed as the
// file, also one with a second name (a backup's hard link), whose other
// name keeps its bytes; a symbolic link (whatever it leads to) is never
// read nor followed, and a read leaves it where it lies, refused, for the
// start to stop on; a rename from it or a delete removes it as an entry,
// never renaming it into place; a folder or a FIFO is left as it is and
// counts as no file (never opened: the FIFO would block a reader). The
// judge without change names what lies there.
TEST(ProgramOwnFilesTest, ARegularFileIsTheProgramsFileAndALinkIsNeverFollowed) {
  const struct {
    AtOwnName laid;
    bool own;                // read, renamed, deleted as the file
    OwnFileRefusal refusal;  // what the judge names
    bool removable;          // a delete takes the entry away
  } cases[] = {
      {AtOwnName::kFile, true, OwnFileRefusal::kNone, true},
      {AtOwnName::kLinkOut, false, OwnFileRefusal::kSymbolicLink, true},
      {AtOwnName::kDanglingLink, false, OwnFileRefusal::kSymbolicLink, true},
      {AtOwnName::kLinkBeside, false, OwnFileRefusal::kSymbolicLink, true},
      {AtOwnName::kHardLink, true, OwnFileRefusal::kNone, true},
      {AtOwnName::kFolder, false, OwnFileRefusal::kFolder, false},
      {AtOwnName::kFifo, false, OwnFileRefusal::kFifo, false},
  };
  for (const bool in_root : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(in_root ? "in the root, case " : "outside it, case ") +
                   std::to_string(static_cast<int>(c.laid)));
      WindowsRootForTest root;
      torvik_test::TempFolder elsewhere("platform_own_elsewhere");
      const fs::path folder = in_root ? root.host("TORVIK") : elsewhere.path() / "operator";
      fs::create_directories(folder);
      const Canary canary(elsewhere.path() / "outside" / "secret.txt", 0600);
      std::ofstream(folder / "BESIDE.TXT", std::ios::binary) << "beside";
      const bool link = c.laid == AtOwnName::kLinkOut || c.laid == AtOwnName::kDanglingLink ||
                        c.laid == AtOwnName::kLinkBeside;
      const std::string bytes = c.laid == AtOwnName::kHardLink ? "outside, not to be written\n" : "own";
      const auto lay = [&](const fs::path& at) {
        switch (c.laid) {
          case AtOwnName::kFile: std::ofstream(at, std::ios::binary) << "own"; break;
          case AtOwnName::kLinkOut: fs::create_symlink(canary.path, at); break;
          case AtOwnName::kDanglingLink: fs::create_symlink(elsewhere.path() / "gone", at); break;
          case AtOwnName::kLinkBeside: fs::create_symlink("BESIDE.TXT", at); break;
          case AtOwnName::kHardLink: fs::create_hard_link(canary.path, at); break;
          case AtOwnName::kFolder: fs::create_directory(at); break;
          case AtOwnName::kFifo: ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); break;
        }
      };
      const std::string name = (folder / "TORVIK.TPI").string();
      const std::string lower = (folder / "torvik.tpi").string();  // found whatever its case
      lay(name);
      EXPECT_EQ(OwnFileRefusalAt(lower), c.refusal);
      testing::internal::CaptureStderr();
      EXPECT_EQ(OwnFileExists(lower), c.own);
      const std::string said = testing::internal::GetCapturedStderr();
      // A read changes nothing of what lies there.
      EXPECT_TRUE(fs::exists(fs::symlink_status(name)));
      // Anything but the program's file is said, once.
      EXPECT_EQ(said.empty(), c.own) << said;
      EXPECT_EQ(said.find(name + ": "), c.own ? std::string::npos : 0u) << said;
      EXPECT_EQ(said.find("neither read nor followed") != std::string::npos, !c.own) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.own ? 0 : 1);
      std::FILE* file = OpenOwnFile(lower);
      EXPECT_EQ(file != nullptr, c.own);
      if (file != nullptr) std::fclose(file);
      EXPECT_EQ(ReadOwnFile(lower), c.own ? std::optional<std::string>(bytes) : std::nullopt);
      EXPECT_TRUE(fs::exists(fs::symlink_status(name)));
      EXPECT_EQ(link, fs::is_symlink(name));
      // A sweep of the temporaries' names removes a link, and only a link.
      RemoveLinkAtOwnFile(lower);
      EXPECT_EQ(fs::exists(fs::symlink_status(name)), !link);
      fs::remove(name);

      lay(name);
      EXPECT_EQ(RenameOwnFile(lower, (folder / "TORVIK.NEW").string()), c.own);
      EXPECT_EQ(fs::exists(fs::symlink_status(folder / "TORVIK.NEW")), c.own);
      if (c.own) {
        EXPECT_FALSE(fs::is_symlink(folder / "TORVIK.NEW"));
        EXPECT_EQ(torvik_test::FileBytes(folder / "TORVIK.NEW"), bytes);
      }
      // A link at from goes, never renamed into place; a folder or FIFO stays.
      EXPECT_EQ(fs::exists(fs::symlink_status(name)), !c.own && !link);
      fs::remove(folder / "TORVIK.NEW");
      fs::remove(name);

      lay(name);
      EXPECT_EQ(DeleteOwnFile(lower), c.removable);
      EXPECT_EQ(fs::exists(fs::symlink_status(name)), !c.removable);
      fs::remove(name);

      EXPECT_EQ(torvik_test::FileBytes(folder / "BESIDE.TXT"), "beside");
      EXPECT_EQ(canary.State(), "outside, not to be written\n mode 384 links 1");
    }
    // Where the folder itself is missing there is no file, and nothing to say.
    WindowsRootForTest root;
    torvik_test::TempFolder elsewhere("platform_own_missing");
    const fs::path missing = (in_root ? root.host("GONE") : elsewhere.path() / "gone") / "TORVIK.TPI";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OwnFileExists(missing.string()));
    EXPECT_EQ(OpenOwnFile(missing.string()), nullptr);
    EXPECT_EQ(OwnFileRefusalAt(missing.string()), OwnFileRefusal::kNone);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// The new name of a rename is a name the program reads: what lies there
// that is no file of its own (a link, a folder, a FIFO) refuses the rename
// and stays, and so does the file renamed; a file there is replaced, a
// file with a second name too (its other name keeps its bytes).
TEST(ProgramOwnFilesTest, ARenameIsRefusedWhereNoFileOfItsOwnLiesAtTheNewName) {
  const struct {
    AtOwnName laid;
    bool renamed;
  } cases[] = {
      {AtOwnName::kFile, true},    {AtOwnName::kLinkOut, false}, {AtOwnName::kDanglingLink, false},
      {AtOwnName::kHardLink, true}, {AtOwnName::kFolder, false}, {AtOwnName::kFifo, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.laid));
    WindowsRootForTest root;
    torvik_test::TempFolder elsewhere("platform_own_rename");
    const fs::path folder = root.host("TORVIK");
    fs::create_directories(folder);
    const Canary canary(elsewhere.path() / "secret.txt", 0600);
    const fs::path to = folder / "TVLINK.SYS";
    switch (c.laid) {
      case AtOwnName::kFile: std::ofstream(to, std::ios::binary) << "old"; break;
      case AtOwnName::kLinkOut: fs::create_symlink(canary.path, to); break;
      case AtOwnName::kDanglingLink: fs::create_symlink(elsewhere.path() / "gone", to); break;
      case AtOwnName::kHardLink: fs::create_hard_link(canary.path, to); break;
      case AtOwnName::kFolder: fs::create_directory(to); break;
      case AtOwnName::kFifo: ASSERT_EQ(mkfifo(to.c_str(), 0600), 0); break;
      case AtOwnName::kLinkBeside: break;
    }
    std::ofstream(folder / "TVLINK.SY", std::ios::binary) << "new";
    testing::internal::CaptureStderr();
    EXPECT_EQ(RenameOwnFile((folder / "tvlink.sy").string(), (folder / "tvlink.sys").string()), c.renamed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::exists(folder / "TVLINK.SY"), !c.renamed);
    if (c.renamed) {
      EXPECT_EQ(torvik_test::FileBytes(to), "new");
    } else {
      EXPECT_TRUE(fs::exists(fs::symlink_status(to)));
    }
    EXPECT_EQ(torvik_test::FileBytes(canary.path), "outside, not to be written\n");
    EXPECT_EQ(LinksOf(canary.path), 1u);
  }
}

// Where nothing lies at the file's name there is nothing to read, to remove
// or to say, wherever the program's folder leads: a start that looks for
// each of its files says nothing of those it has not.
TEST(ProgramOwnFilesTest, NothingIsSaidOfAFileThatIsNotThere) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a folder linked to nowhere" : "a folder linked out of the root");
    WindowsRootForTest root;
    torvik_test::TempFolder elsewhere("platform_own_nothing");
    fs::create_directories(elsewhere.path() / "operator");
    fs::create_symlink(elsewhere.path() / (dangling ? "gone" : "operator"), root.host("TORVIK"));
    const std::string name = (root.host("TORVIK") / "torvik.tpi").string();
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(OpenOwnFile(name), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ReadOwnFile(name), std::nullopt);
    RemoveLinkAtOwnFile(name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// Runs body as another user on folder, which becomes that user's with mode:
// what body gave and what it said on standard error; nullopt when that user
// cannot reach the temporary folder. The privileged user only.
std::optional<std::pair<std::string, std::string>> AsAnotherUser(const fs::path& folder, mode_t mode,
                                                                  const std::function<std::string()>& body) {
  if (chown(folder.c_str(), 65534, 65534) != 0 || chmod(folder.c_str(), mode) != 0) return std::pair("not given", "");
  int out[2];
  if (pipe(out) != 0) return std::pair("no pipe", "");
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 2);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    if (access(folder.parent_path().c_str(), X_OK) != 0) _exit(3);
    const std::string gave = "=> " + body();
    _exit(write(out[1], gave.data(), gave.size()) == static_cast<ssize_t>(gave.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  chmod(folder.c_str(), 0755);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
  const std::size_t gave = said.rfind("=> ");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || gave == std::string::npos) return std::pair("failed", said);
  return std::pair(said.substr(gave + 3), said.substr(0, gave));
}

// A file of the program's that its user may not read is there all the
// same: the judge names it (a start stops on it), never taken for no file.
TEST(ProgramOwnFilesTest, AFileTheUserMayNotReadIsRefusedNotMissing) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's rights are taken from root";
  WindowsRootForTest root;
  const fs::path folder = root.host("TORVIK");
  fs::create_directories(folder);
  ASSERT_EQ(chmod(root.folder().c_str(), 0755), 0);
  ASSERT_EQ(chmod(root.host("").c_str(), 0755), 0);
  std::ofstream(folder / "TORVIK.TPI", std::ios::binary) << "own";
  ASSERT_EQ(chmod((folder / "TORVIK.TPI").c_str(), 0600), 0);
  ASSERT_EQ(chown((folder / "TORVIK.TPI").c_str(), 0, 0), 0);
  const auto result = AsAnotherUser(folder, 0755, [&] {
    return std::to_string(static_cast<int>(OwnFileRefusalAt((folder / "torvik.tpi").string())));
  });
  if (!result) GTEST_SKIP() << "another user cannot reach the temporary folder";
  EXPECT_EQ(result->first, std::to_string(static_cast<int>(OwnFileRefusal::kNotReadable))) << result->second;
  EXPECT_EQ(OwnFileRefusalAt((folder / "torvik.tpi").string()), OwnFileRefusal::kNone);  // its owner reads it
}

// The program's file under the name it is given when no listing shows it
// (ResolveFileName's upper-case name): a run's listing that took the name for
// a new one before the file came, or a folder that may be searched but not
// listed. It is read there, and a link there goes; in a folder that may not
// even be searched the file is said to be unread.
TEST(ProgramOwnFilesTest, TheUpperCaseNameIsJudgedWhereNoListingShowsTheEntry) {
  enum class Hidden { kByTheRun, kFolderNotListed, kFolderNotSearched };
  const struct {
    Hidden hidden;
    bool link;         // a link out lies there, else the program's file
    const char* read;  // what ReadOwnFile gives
    const char* said;  // what standard error says, in part, for the read and for the removal; "": nothing
  } cases[] = {
      {Hidden::kByTheRun, false, "own", ""},
      {Hidden::kByTheRun, true, "nothing", "neither read nor followed"},
      {Hidden::kFolderNotListed, false, "own", ""},
      {Hidden::kFolderNotListed, true, "nothing", "neither read nor followed"},
      {Hidden::kFolderNotSearched, false, "nothing", "neither read nor followed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.hidden)) + (c.link ? ", a link" : ", the file"));
    if (c.hidden != Hidden::kByTheRun && geteuid() != 0) continue;  // another user's rights are taken from root
    WindowsRootForTest root;
    torvik_test::TempFolder elsewhere("platform_own_hidden");
    const fs::path folder = root.host("TORVIK");
    fs::create_directories(folder);
    ASSERT_EQ(chmod(root.folder().c_str(), 0755), 0);
    ASSERT_EQ(chmod(root.host("").c_str(), 0755), 0);
    const Canary canary(elsewhere.path() / "secret.txt", 0600);
    const std::string lower = (folder / "torvik.tpi").string();
    const auto lay = [&] {
      fs::remove(folder / "TORVIK.TPI");
      if (c.link) {
        fs::create_symlink(canary.path, folder / "TORVIK.TPI");
      } else {
        std::ofstream(folder / "TORVIK.TPI", std::ios::binary) << "own";
      }
    };
    std::string seen;
    std::string said;
    for (const bool removal : {false, true}) {
      const auto use = [&] {
        if (removal) {
          RemoveLinkAtOwnFile(lower);
          return std::string();
        }
        const auto read = ReadOwnFile(lower);
        return "read " + (read ? *read : std::string("nothing"));
      };
      if (c.hidden == Hidden::kByTheRun) {
        fs::remove(folder / "TORVIK.TPI");
        const FolderListingRun run;
        ASSERT_FALSE(FindFileNoCase(lower));  // taken for a new name
        lay();
        testing::internal::CaptureStderr();
        seen += use();
        said += testing::internal::GetCapturedStderr();
      } else {
        lay();
        const auto result = AsAnotherUser(folder, c.hidden == Hidden::kFolderNotListed ? 0300 : 0, use);
        if (!result) GTEST_SKIP() << "another user cannot reach the temporary folder";
        seen += result->first;
        said += result->second;
      }
    }

    EXPECT_EQ(seen, std::string("read ") + c.read);
    const bool silent = *c.said == '\0';
    // Said for each of the two, once, by the file's name.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), silent ? 0 : 2) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find((folder / "TORVIK.TPI").string() + ": "), silent ? std::string::npos : 0u) << said;
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / "TORVIK.TPI")), !c.link);
    EXPECT_EQ(canary.State(), "outside, not to be written\n mode 384 links 1");
  }
}

}  // namespace
// A library loaded by a relative name (dlopen("./x.so"), a relative
// LD_LIBRARY_PATH) is named by its whole path, as GetModuleFileName names
// it: the loader's spelling names another file once the working folder
// changes, and a path stored from it names none.
TEST(ModulePathTest, ALibraryLoadedByARelativeNameIsNamedByItsWholePath) {
  const std::filesystem::path fixture = std::filesystem::canonical(MODULE_PATH_FIXTURE);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(fixture.parent_path());
  void* library = dlopen(("./" + fixture.filename().string()).c_str(), RTLD_NOW | RTLD_LOCAL);
  std::filesystem::current_path("/");
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(ModulePathOf(dlsym(library, "ModulePathFixture")), fixture.string());
  dlclose(library);
  std::filesystem::current_path(before);
}

}  // namespace platform
