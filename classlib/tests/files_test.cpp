// Tests of files and directories against a Windows root of the test's own:
// text-mode line ends, opening rules (no truncation on reopen), renaming,
// copying, sizes, times and attributes, versions, temporary directories and
// files, iterators, search paths, file sets on a fixture tree, and removal
// that never follows a symbolic link.
#include <bvc/exceptions.h>
#include <bvc/file.h>
#include <bvc/file_iter.h>
#include <bvc/file_set.h>
#include <bvc/search_path.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/windows_errors.h"
#include "platform/windows_files.h"
#include "support/test_data.h"
#include "platform/tests/windows_root_for_test.h"

// Another process's make between a look and a make: armed with a name, the
// next make of a folder of that name finds it made first (a folder, or a
// file where the case says so), as a second install into the same new
// folder would leave it. The system call itself does the work.
namespace {
enum class MadeFirst { kNothing, kFolder, kFile };
std::atomic<MadeFirst> g_made_first{MadeFirst::kNothing};
std::atomic<const char*> g_made_first_name{nullptr};
}  // namespace

extern "C" int mkdirat(int folder, const char* path, mode_t mode) {
  const char* name = g_made_first_name.load();
  const char* last = std::strrchr(path, '/');
  if (name != nullptr && std::strcmp(last != nullptr ? last + 1 : path, name) == 0) {
    g_made_first_name = nullptr;
    if (g_made_first.exchange(MadeFirst::kNothing) == MadeFirst::kFolder) {
      syscall(SYS_mkdirat, folder, path, 0755);
    } else {
      const long made = syscall(SYS_openat, folder, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (made >= 0) close(static_cast<int>(made));
    }
  }
  return static_cast<int>(syscall(SYS_mkdirat, folder, path, mode));
}

namespace BVC {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  platform::WindowsRootForTest root_;
};

std::vector<std::string> names(const FileSet& set) {
  std::vector<std::string> found;
  for (const _Link<File>& file : set.files()) found.emplace_back(file->fullPath().text());
  return found;
}

TEST_F(FilesTest, TextModeWritesCrLfAndReadsItBack) {
  File file("C:\\text.txt");
  file.open(File::kCreate | File::kTextMode);
  EXPECT_EQ(file.write("a\nb", 3), 3u);
  EXPECT_EQ(file.write("c\n", 3), 2u);  // a final NUL is dropped
  file.close();
  EXPECT_EQ(root_.contents("text.txt"), "a\r\nbc\r\n");
  char back[16] = {};
  EXPECT_EQ(file.read(back, sizeof back), 5u);
  EXPECT_EQ(std::string(back, 5), "a\nbc\n");
}

// Line feeds past the 128-byte pieces of a text-mode write all get their CR.
TEST_F(FilesTest, LongTextWritesKeepEveryLine) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::string(static_cast<std::size_t>(i % 7), 'x') + "\n";
  File file("C:\\long.txt");
  file.open(File::kCreate | File::kTextMode);
  EXPECT_EQ(file.write(text.data(), static_cast<std::uint32_t>(text.size())), text.size());
  file.close();
  std::string expected;
  for (const char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(root_.contents("long.txt"), expected);
}

TEST_F(FilesTest, ReadingInAMissingDirectoryCreatesItAndFails) {
  File file("C:\\new\\dir\\missing.txt");
  char byte;
  EXPECT_EQ(file.read(&byte, 1), 0u);
  EXPECT_TRUE(fs::is_directory(root_.host("new/dir")));
  EXPECT_FALSE(fs::exists(root_.host("new/dir/missing.txt")));
}

// close forgets the create bit: a file written and closed is read back, not truncated.
TEST_F(FilesTest, ReopenAfterCloseDoesNotTruncate) {
  File file("C:\\keep.txt");
  EXPECT_EQ(file.write("abc", 3), 3u);  // opens with create
  file.close();
  EXPECT_EQ(file.flags() & File::kCreate, 0u);
  char back[4] = {};
  EXPECT_EQ(file.read(back, 3), 3u);
  EXPECT_STREQ(back, "abc");
  file.close();
  EXPECT_EQ(root_.contents("keep.txt"), "abc");
}

TEST_F(FilesTest, SeekingAndTheRewindConvention) {
  root_.put("seek.bin", "0123456789");
  File file("C:\\seek.bin");
  ASSERT_TRUE(file.open(0));
  EXPECT_EQ(file.seek(-3, File::kFromEnd), 7);
  char byte = 0;
  file.read(&byte, 1);
  EXPECT_EQ(byte, '7');
  EXPECT_EQ(file.tell(), 8);
  EXPECT_EQ(file.seek(0, File::kFromCurrent), 0);  // back to the start
  EXPECT_EQ(file.seek(2, File::kFromCurrent), 2);
}

TEST_F(FilesTest, RenameCopyAndRemove) {
  root_.put("dir/a.txt", "A");
  root_.put("dir/b.txt", "B");
  const Directory dir("C:\\dir");
  File a("a.txt", &dir);
  EXPECT_FALSE(a.rename("b.txt", false));
  EXPECT_TRUE(a.rename("c.txt", false));
  EXPECT_EQ(a.fullPath(), "C:\\dir\\c.txt");
  EXPECT_EQ(root_.contents("dir/c.txt"), "A");
  EXPECT_TRUE(a.rename("C:\\moved.txt", false));
  EXPECT_EQ(a.fullPath(), "C:\\moved.txt");

  EXPECT_TRUE(a.copy("C:\\deep\\copy\\a.txt", false));  // makes the directories
  EXPECT_FALSE(a.copy("C:\\deep\\copy\\a.txt", false));
  EXPECT_TRUE(a.copy("C:\\deep\\copy\\a.txt", true));
  EXPECT_TRUE(a.copyInto(dir, false));
  EXPECT_EQ(root_.contents("dir/moved.txt"), "A");
  File b("b.txt", &dir);
  EXPECT_TRUE(b.renameInto(Directory("C:\\deep"), false));
  EXPECT_EQ(root_.contents("deep/b.txt"), "B");
  EXPECT_TRUE(a.remove());
  EXPECT_FALSE(a.exists());
  EXPECT_FALSE(a.remove());
}

TEST_F(FilesTest, SizeTimeAttributesAndOpenability) {
  root_.put("info.txt", "12345");
  File file("C:\\info.txt");
  EXPECT_EQ(file.size(), 5u);
  EXPECT_FALSE(file.isOpen());
  const std::uint64_t stamp = 0x01D0000000000000ull;
  EXPECT_TRUE(file.setTime(stamp));
  EXPECT_EQ(file.time(), stamp);
  EXPECT_EQ(file.attributes(), platform::kFileAttributeArchive);
  EXPECT_EQ(file.attributes(0), platform::kFileAttributeArchive | platform::kFileAttributeReadOnly);
  if (geteuid() != 0) {
    EXPECT_FALSE(file.canOpen(File::kWritable));  // root writes anyway
  }
  EXPECT_TRUE(file.canOpen(0));
  EXPECT_EQ(file.attributes(File::kWritable), platform::kFileAttributeArchive);
  EXPECT_TRUE(file.canOpen(File::kWritable));
  File missing("C:\\none.txt");
  EXPECT_EQ(missing.size(), 0u);
  EXPECT_EQ(missing.time(), 0u);
  EXPECT_EQ(missing.attributes(), 0u);
  EXPECT_FALSE(missing.canOpen(0));
  EXPECT_FALSE(fs::exists(root_.host("none.txt")));  // queries create nothing
}

TEST_F(FilesTest, VersionsOfAPeFile) {
  fs::copy_file(torvik_test::SourceDir() + "/../platform/tests/fixtures/pe/version_8_1_0_2.exe",
                root_.host("VEMREL.DLL"));
  File library("C:\\vemrel.dll");
  EXPECT_EQ(library.version(), 0x8102);
  EXPECT_EQ(File::versionText(library.version()), "8.10b");
  const struct {
    std::uint16_t version;
    const char* text;
  } cases[] = {{0x8100, "8.10"}, {0x8102, "8.10b"}, {0x112F, "1.12o"}, {0xFFF1, "15.fa"}};
  for (const auto& c : cases) EXPECT_EQ(File::versionText(c.version), c.text) << c.version;
  EXPECT_EQ(File("C:\\none.dll").version(), 0);
}

TEST_F(FilesTest, TempDirectoryDrawsAFreeNameAndGoesWithItsContents) {
  std::srand(7);
  char first_draw[16];
  std::snprintf(first_draw, sizeof first_draw, "BV_%04X", static_cast<unsigned>(std::rand() & 0xFFFF));
  root_.put(std::string("WINDOWS/TEMP/") + first_draw + "/taken", "");
  std::srand(7);
  fs::path made;
  {
    TempDirectory temp;
    EXPECT_TRUE(temp.createdHere());
    EXPECT_NE(temp.name(), FileName("C:\\WINDOWS\\TEMP\\") + first_draw);
    File inside("x\\y.txt", &temp);
    inside.write("y", 1);
    inside.close();
    made = root_.host("WINDOWS/TEMP/" + std::string(temp.name().fileNamePart().text()));
    EXPECT_TRUE(fs::exists(made / "x" / "y.txt"));
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::exists(root_.host(std::string("WINDOWS/TEMP/") + first_draw + "/taken")));
}

// A named temporary directory that was there already is not wiped.
TEST_F(FilesTest, TempDirectoryRemovesOnlyWhatItCreated) {
  root_.put("WINDOWS/TEMP/Setup/precious.txt", "keep");
  {
    TempDirectory existing("Setup");
    EXPECT_FALSE(existing.createdHere());
  }
  EXPECT_EQ(root_.contents("WINDOWS/TEMP/Setup/precious.txt"), "keep");
  {
    TempDirectory fresh("Fresh");
    EXPECT_TRUE(fresh.createdHere());
  }
  EXPECT_FALSE(fs::exists(root_.host("WINDOWS/TEMP/Fresh")));
}

// Two installs that make one new folder at once: the one whose make comes
// second finds the folder made, which counts as made (also for a parent
// made on the way); a file made there instead is still the error.
TEST_F(FilesTest, AFolderMadeMeanwhileByAnotherCountsAsMade) {
  const struct {
    const char* what;
    MadeFirst made;
    const char* path;
    const char* raced;
    const char* host;  // the folder below drive C
    bool created;
  } cases[] = {
      {"the folder", MadeFirst::kFolder, "C:\\Shared", "Shared", "Shared", true},
      {"a parent on the way", MadeFirst::kFolder, "C:\\Deep\\Er", "Deep", "Deep/Er", true},
      {"a file in its place", MadeFirst::kFile, "C:\\Clash", "Clash", "Clash", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_made_first = c.made;
    g_made_first_name = c.raced;
    EXPECT_EQ(Directory(c.path).create(true), c.created);
    EXPECT_EQ(g_made_first_name.load(), nullptr);  // the make met the race
    if (c.created) {
      EXPECT_TRUE(fs::is_directory(root_.host(c.host)));
    } else {
      EXPECT_EQ(platform::LastError(), platform::kErrorAlreadyExists);
      EXPECT_TRUE(fs::is_regular_file(root_.host(c.raced)));
    }
  }
}

TEST_F(FilesTest, TempFileIsANewFileThatGoes) {
  const Directory dir("C:\\work");
  ASSERT_TRUE(dir.create(false));
  fs::path made;
  {
    TempFile temp("", &dir);
    ASSERT_FALSE(temp.name().isEmpty());
    EXPECT_TRUE(platform::WildcardMatch("BV_????.TMP", temp.name().text()));
    made = root_.host("work/" + std::string(temp.name().text()));
    EXPECT_TRUE(fs::exists(made));
  }
  EXPECT_FALSE(fs::exists(made));
  TempFile in_current;
  EXPECT_TRUE(platform::WildcardMatch("C:\\BV_????.TMP", in_current.name().text()));
}

TEST_F(FilesTest, IteratorsYieldDirectoriesOrFilesAndOwnTheirObject) {
  root_.put("it/one.txt", "");
  root_.put("it/two.txt", "");
  root_.put("it/sub/three.txt", "");
  const Directory dir("C:\\it");
  std::vector<std::string> files;
  for (FileIter file(dir.match("*.*")); !file.atEnd(); file.next()) files.emplace_back(file->fullPath().text());
  EXPECT_EQ(files, (std::vector<std::string>{"C:\\it\\one.txt", "C:\\it\\two.txt"}));
  DirectoryIter sub(dir.match("*.*"));
  ASSERT_FALSE(sub.atEnd());
  EXPECT_EQ(sub->name(), "sub");
  EXPECT_EQ(sub->parent(), &dir);

  FileIter walk(dir.match("*.txt"));
  FileIter taken = walk++;
  EXPECT_EQ(taken->name(), "one.txt");
  EXPECT_EQ(walk->name(), "two.txt");
  EXPECT_TRUE(FileIter().equals(FileIter()));
  EXPECT_FALSE(walk.equals(FileIter()));
  EXPECT_TRUE(walk.equals(FileIter(dir.match("two.txt"))));
  walk.next();
  try {
    walk.current();
    FAIL() << "nothing thrown";
  } catch (const XFile& error) {
    EXPECT_EQ(error.code(), kFileError);
    EXPECT_STREQ(error.message(), "cannot get empty file");
  }
  EXPECT_THROW(DirectoryIter(dir.match("none")).current(), XFile);
}

TEST_F(FilesTest, SearchPathFindsTheFirstExistingFile) {
  root_.put("second/tool.exe", "");
  root_.put("third/tool.exe", "");
  SearchPath path(String("C:\\first;C:\\second;C:\\third"), ";");
  EXPECT_EQ(path.find("tool.exe"), "C:\\second\\tool.exe");
  EXPECT_EQ(path.find("none.exe"), "");
  path.setDefaultDirectory("C:\\fallback");
  EXPECT_EQ(path.find("none.exe"), "C:\\fallback\\none.exe");

  SearchPath standard;
  standard.addStandardDirs(SearchPath::kCurrentDirectory | SearchPath::kWindowsDirectory |
                           SearchPath::kSystemDirectory | SearchPath::kDriversDirectory | SearchPath::kInfDirectory);
  std::vector<std::string> directories;
  for (const String& directory : standard.directories()) directories.emplace_back(directory.text());
  EXPECT_EQ(directories, (std::vector<std::string>{"C:\\", "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32",
                                                   "C:\\WINDOWS\\SYSTEM32\\drivers", "C:\\WINDOWS\\inf"}));
}

TEST_F(FilesTest, FileSetGathersEachFileOnceAndRemovesByPattern) {
  fs::copy(torvik_test::TestData("fixtures/tree"), root_.host("tree"), fs::copy_options::recursive);
  FileSet set("C:\\tree");
  EXPECT_EQ(set.add("*.txt", false), 2u);
  EXPECT_EQ(set.add("*.TXT", false), 2u);  // the same files again
  EXPECT_EQ(names(set), (std::vector<std::string>{"C:\\tree\\B.TXT", "C:\\tree\\a.txt"}));
  EXPECT_EQ(set.add("*.*", true), 6u);
  EXPECT_EQ(set.count(), 6u);
  EXPECT_EQ(set.add("sub\\deeper\\*.dat", false), 1u);
  EXPECT_EQ(set.count(), 6u);
  EXPECT_EQ(set.remove("*.dat", true), 2u);
  EXPECT_EQ(names(set), (std::vector<std::string>{"C:\\tree\\B.TXT", "C:\\tree\\a.txt", "C:\\tree\\sub\\d.txt",
                                                  "C:\\tree\\sub\\deeper\\e.txt"}));
  EXPECT_EQ(set.remove("sub\\*.txt", true), 2u);
  EXPECT_EQ(set.count(), 2u);
  FileSet same_base(set);
  EXPECT_EQ(same_base.count(), 0u);
  EXPECT_EQ(same_base.baseDirectory().fullPath(), "C:\\tree");
}

// Removing a tree removes a link in it as a link: what it points to stays.
TEST_F(FilesTest, RemovingATreeNeverFollowsASymbolicLink) {
  root_.put("outside/keep.txt", "keep");
  root_.put("tree/inner/file.txt", "");
  fs::create_directory_symlink(root_.host("outside"), root_.host("tree/inner/link"));
  FileSet set("C:\\tree");
  EXPECT_EQ(set.add("*.txt", true), 1u);  // the link is no directory to gather from
  EXPECT_TRUE(Directory("C:\\tree").remove(true));
  EXPECT_FALSE(fs::exists(root_.host("tree")));
  EXPECT_EQ(root_.contents("outside/keep.txt"), "keep");
}

// A directory that is itself a link goes as the link; one reached through a
// link is left alone, whatever lies behind it.
TEST_F(FilesTest, RemovingALinkedDirectoryRemovesTheLinkOnly) {
  root_.put("outside/sub/keep.txt", "keep");
  root_.put("outside/top.txt", "top");
  fs::create_directory_symlink(root_.host("outside"), root_.host("link"));
  EXPECT_FALSE(Directory("C:\\link\\sub").remove(true));
  EXPECT_FALSE(Directory("C:\\link\\sub").remove(false));
  EXPECT_TRUE(Directory("C:\\link").remove(true));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_.host("link"))));
  EXPECT_EQ(root_.contents("outside/sub/keep.txt"), "keep");
  EXPECT_EQ(root_.contents("outside/top.txt"), "top");
}

}  // namespace
}  // namespace BVC
