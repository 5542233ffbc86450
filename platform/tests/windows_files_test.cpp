// Tests of Windows paths and the file calls on them, against a Windows root
// in a temporary folder: full paths, the host mapping with its letter-case
// rule, wildcards, file and folder calls, searches, and the error numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_version.h"
#include "platform/profile_strings.h"
#include "platform/shell.h"
#include "platform/windows_errors.h"
#include "platform/windows_file_entry.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"
#include "pe_string_table_writer.h"
#include "windows_root_for_test.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Calls the file functions with Windows paths and checks the outcome from the host side, through
// std::filesystem, stat and file contents, so that an error in the path mapping cannot confirm
// itself. In the fixture's root each drive is a folder named by its lower-case letter, and
// searches are gathered into a list of names. A failing call gives a failure value and leaves its
// reason in LastError, which the tests read right after it. The tests of version data at the end
// need no root: they work on byte strings in memory, one read from a fixture file and one built
// block by block.
class WindowsFilesTest : public ::testing::Test {
 protected:
  // The path starts with the drive folder, as in "c/dir/a.txt". root_.put and root_.contents
  // differ: they leave the drive out and work below c.
  std::string Host(const std::string& below_root) const { return (root_.folder() / below_root).string(); }
  // First already stands on the first match, so Current is read before Next is called. An empty
  // list means that First failed.
  std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    WindowsFileSearch search;
    for (bool found = search.First(pattern); found; found = search.Next()) names.push_back(search.Current().name);
    return names;
  }

  WindowsRootForTest root_;
};

TEST_F(WindowsFilesTest, FullPaths) {
  // Puts the current directory at a known place, so that nothing below rests on where it stood
  // before.
  ASSERT_TRUE(SetCurrentWindowsDirectory("c:\\"));
  fs::create_directories(Host("c/work/sub"));
  // The folder on disk is "work", but the directory is kept as spelled here, without the trailing
  // backslash. The relative cases below show the same "Work".
  ASSERT_TRUE(SetCurrentWindowsDirectory("C:\\Work\\"));
  EXPECT_EQ(CurrentWindowsDirectory(), "C:\\Work");
  // The work is on the text alone; most of these folders do not exist. Going up stops at the
  // drive's root, so three steps up from C:\Work still give C:\y. A separator at the end is kept.
  // "C:rel" starts from the current directory, which is on C, while "d:rel" starts from the root
  // of D.
  const struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"C:\\a\\b", "C:\\a\\b"},        {"c:/a//b/", "C:\\a\\b\\"},   {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\..\\..\\x", "C:\\x"},      {"C:\\a\\..\\..", "C:\\"},     {"x.txt", "C:\\Work\\x.txt"},
      {"..\\..\\..\\y", "C:\\y"},      {"\\top", "C:\\top"},          {"C:rel", "C:\\Work\\rel"},
      {"d:rel", "D:\\rel"},            {"D:", "D:\\"},                {".", "C:\\Work"},
  };
  for (const auto& c : cases) EXPECT_EQ(FullWindowsPath(c.path), c.full) << c.path;
  // The length 3 keeps the zero byte inside the string; built from the literal alone it would end
  // after "a".
  for (const std::string& bad : {std::string(), std::string("a\0b", 3)}) {
    EXPECT_EQ(FullWindowsPath(bad), "");
    EXPECT_EQ(LastError(), kErrorInvalidName);
  }
  EXPECT_EQ(FullWindowsPath("\\\\server\\share\\x"), "");
  EXPECT_EQ(LastError(), kErrorBadNetPath);
  // The current directory must exist, unlike a path given to FullWindowsPath.
  EXPECT_FALSE(SetCurrentWindowsDirectory("C:\\missing"));
}

TEST_F(WindowsFilesTest, HostPathsMatchComponentsIgnoringCaseAndStayUnderTheDriveRoot) {
  root_.put("Program Files/Torvik/TORVIK.INI", "x");
  // The result carries the spelling found on disk, since the host may treat another letter case as
  // another file.
  EXPECT_EQ(HostPathOf("c:\\PROGRAM FILES\\torvik\\torvik.ini"), Host("c/Program Files/Torvik/TORVIK.INI"));
  // Missing components are taken as written.
  EXPECT_EQ(HostPathOf("C:\\program files\\New\\File.TXT"), Host("c/Program Files/New/File.TXT"));
  // Going up stops at the drive's folder, so this names a file below c and not the host's own
  // /etc/passwd.
  EXPECT_EQ(HostPathOf("C:\\..\\..\\etc\\passwd"), Host("c/etc/passwd"));
  EXPECT_EQ(HostPathOf("E:\\x"), Host("e/x"));
  EXPECT_EQ(WindowsPathOf(Host("c/Program Files/Torvik")), "C:\\Program Files\\Torvik");
  EXPECT_EQ(WindowsPathOf(Host("c")), "C:\\");
  EXPECT_EQ(WindowsPathOf("/usr/bin"), "");
  // "cc" begins with the name of the drive folder "c"; comparing only the leading characters would
  // wrongly place this path on C:.
  EXPECT_EQ(WindowsPathOf(Host("cc/x")), "");
}

TEST(WildcardTest, WindowsRules) {
  // A dot in the pattern does not always need one in the name: "*.*" takes "README", and "abc.*"
  // takes "abc" but not "abcd". "*." takes only names without an extension. "?" needs exactly one
  // character. In "*b*b*" against "abxxb" the stars stand for "a", "xx" and nothing; "abxx" fails
  // for want of a second b.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},     {"*.*", "a.b.c", true},   {"*", ".hidden", true},
      {"*.txt", "A.TXT", true},    {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true},
      {"a?c", "ac", false},        {"a*", "A", true},        {"*.", "noext", true},
      {"*.", "has.ext", false},    {"abc.*", "abc", true},   {"abc.*", "abc.d", true},
      {"abc.*", "abcd", false},    {"*b*b*", "abxxb", true}, {"*b*b*", "abxx", false},
      {"BV_????.TMP", "bv_1a2f.tmp", true},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST_F(WindowsFilesTest, FilesAreCreatedReadWrittenAndPositioned) {
  EXPECT_EQ(OpenWindowsFile("C:\\missing.txt", false, FileCreation::kOpenExisting), kNoFile);
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  // Here the folder is missing, not just the file, and the error number tells the two apart.
  EXPECT_EQ(OpenWindowsFile("C:\\nofolder\\x.txt", false, FileCreation::kOpenExisting), kNoFile);
  EXPECT_EQ(LastError(), kErrorPathNotFound);

  FileHandle file = OpenWindowsFile("C:\\Data.bin", true, FileCreation::kCreateAlways);
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(WriteWindowsFile(file, "hello", 5), 5);
  // Origin 2 counts from the end: 5 - 2 = 3, where "lo" starts in "hello".
  EXPECT_EQ(SeekWindowsFile(file, -2, 2), 3);
  char two[2];
  EXPECT_EQ(ReadWindowsFile(file, two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "lo");
  EXPECT_EQ(WindowsFileSize(file), 5);
  // Origin 0 counts from the start, so this lies before the first byte. The position stays
  // unchanged only as far as the caller relies on the -1, which is the failure value and not an
  // offset.
  EXPECT_EQ(SeekWindowsFile(file, -1, 0), -1);
  EXPECT_EQ(LastError(), kErrorNegativeSeek);
  const uint64_t stamp = 0x01D0000000000000ull;  // a day in 2014, whole seconds of 100 ns
  EXPECT_TRUE(SetWindowsFileTimes(file, stamp, 0));
  EXPECT_EQ(WindowsFileWriteTime(file), stamp);
  CloseWindowsFile(file);
  EXPECT_EQ(root_.contents("Data.bin"), "hello");

  // The name differs from Data.bin in letter case only, so for kCreateNew the file is already
  // there.
  EXPECT_EQ(OpenWindowsFile("C:\\DATA.BIN", true, FileCreation::kCreateNew), kNoFile);
  EXPECT_EQ(LastError(), kErrorFileExists);
  // kCreateAlways empties a file that exists, hence the size 0 below.
  file = OpenWindowsFile("c:\\data.bin", true, FileCreation::kCreateAlways);
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(WindowsFileSize(file), 0);
  CloseWindowsFile(file);
  EXPECT_FALSE(fs::exists(Host("c/data.bin")));  // the existing spelling was used
}

TEST_F(WindowsFilesTest, AttributesCopyMoveAndDelete) {
  root_.put("dir/a.txt", "abc");
  EXPECT_EQ(WindowsFileAttributes("C:\\dir"), kFileAttributeDirectory);
  EXPECT_EQ(WindowsFileAttributes("C:\\dir\\a.txt"), kFileAttributeArchive);
  EXPECT_EQ(WindowsFileAttributes("C:\\dir\\none"), kInvalidFileAttributes);
  EXPECT_TRUE(SetWindowsFileReadOnly("C:\\dir\\a.txt", true));
  EXPECT_EQ(WindowsFileAttributes("C:\\dir\\a.txt"), kFileAttributeArchive | kFileAttributeReadOnly);
  EXPECT_TRUE(SetWindowsFileReadOnly("C:\\dir\\a.txt", false));

  EXPECT_TRUE(CopyWindowsFile("C:\\dir\\a.txt", "C:\\dir\\b.txt", true));
  // With true as the last argument an existing target stops the copy, and B.TXT meets b.txt.
  EXPECT_FALSE(CopyWindowsFile("C:\\dir\\a.txt", "C:\\dir\\B.TXT", true));
  EXPECT_EQ(LastError(), kErrorFileExists);
  EXPECT_EQ(root_.contents("dir/b.txt"), "abc");

  // The last argument has the opposite sense to the copy's: here true allows replacing. The error
  // differs as well, kErrorAlreadyExists for a move and kErrorFileExists for a copy, so a caller
  // cannot test for one number in both cases.
  EXPECT_FALSE(MoveWindowsFile("C:\\dir\\a.txt", "C:\\dir\\b.txt", false));
  EXPECT_EQ(LastError(), kErrorAlreadyExists);
  // Gives the source other bytes than b.txt has, so that the contents below prove the replacement.
  root_.put("dir/a.txt", "new");
  EXPECT_TRUE(MoveWindowsFile("C:\\dir\\a.txt", "C:\\dir\\b.txt", true));
  EXPECT_EQ(root_.contents("dir/b.txt"), "new");
  EXPECT_FALSE(fs::exists(Host("c/dir/a.txt")));

  EXPECT_FALSE(DeleteWindowsFile("C:\\dir"));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  // b.txt is still in the folder; the removal below succeeds once it has been deleted.
  EXPECT_FALSE(RemoveWindowsDirectory("C:\\dir"));
  EXPECT_EQ(LastError(), kErrorDirNotEmpty);
  EXPECT_TRUE(DeleteWindowsFile("C:\\dir\\B.TXT"));
  EXPECT_TRUE(RemoveWindowsDirectory("C:\\DIR"));
  // Only the last folder of a path is made: C:\a is missing, so C:\a\b fails until its parent
  // exists.
  EXPECT_FALSE(CreateWindowsDirectory("C:\\a\\b"));
  EXPECT_EQ(LastError(), kErrorPathNotFound);
  EXPECT_TRUE(CreateWindowsDirectory("C:\\a"));
  EXPECT_FALSE(CreateWindowsDirectory("C:\\A"));
  EXPECT_EQ(LastError(), kErrorAlreadyExists);
}

// A drive's root folder stays when it is empty: removed neither by name nor
// as the folder of its last file.
TEST_F(WindowsFilesTest, ADrivesRootIsNeverRemoved) {
  fs::create_directories(root_.folder() / "d");
  std::ofstream(root_.folder() / "d" / "only.txt") << "only";
  EXPECT_TRUE(WindowsFileEntry("D:\\only.txt").Delete());
  // Delete has just emptied the folder, so a file left in it cannot be the reason for the refusal.
  EXPECT_FALSE(WindowsFileEntry("D:\\only.txt").RemoveFolderIfEmpty());
  // "D:" names the root as well, since the full path of it is "D:\".
  for (const char* path : {"D:\\", "D:"}) {
    EXPECT_FALSE(RemoveWindowsDirectory(path)) << path;
    EXPECT_EQ(LastError(), kErrorAccessDenied) << path;
  }
  EXPECT_TRUE(fs::is_directory(root_.folder() / "d"));
  // A folder below it goes as before.
  EXPECT_TRUE(CreateWindowsDirectory("D:\\sub"));
  EXPECT_TRUE(RemoveWindowsDirectory("D:\\sub"));
}

// A link is reported and removed as itself, so removing a tree never reaches
// what it points to.
TEST_F(WindowsFilesTest, SymbolicLinksAreNeverFollowedWhenRemoving) {
  root_.put("outside/keep.txt", "keep");
  fs::create_directories(Host("c/tree"));
  fs::create_directory_symlink(Host("c/outside"), Host("c/tree/link"));
  // The directory attribute is absent although the target is a folder. Code that walks a tree by
  // that attribute therefore does not descend into the link.
  EXPECT_EQ(WindowsFileAttributes("C:\\tree\\link"), kFileAttributeReparsePoint);
  WindowsFileSearch search;
  ASSERT_TRUE(search.First("C:\\tree\\*.*"));
  EXPECT_EQ(search.Current().attributes, kFileAttributeReparsePoint);
  // A link to a folder is not removed as a folder; DeleteWindowsFile is the call that takes it.
  EXPECT_FALSE(RemoveWindowsDirectory("C:\\tree\\link"));
  EXPECT_EQ(LastError(), kErrorDirectory);
  EXPECT_TRUE(DeleteWindowsFile("C:\\tree\\link"));
  EXPECT_EQ(root_.contents("outside/keep.txt"), "keep");
}

// Links that stay inside the root are followed as ever; one that leads out
// of it (or nowhere) stops every call that would write there, and what lies
// outside stays as it was, modes included.
TEST_F(WindowsFilesTest, NoWriteLandsOutsideTheRootThroughALink) {
  const torvik_test::TempFolder outside("platform-outside");
  const fs::path canary = outside.path();
  std::ofstream(canary / "keep.txt") << "keep";
  fs::create_directories(canary / "sub");
  // Nobody may write the file, so the mode check at the end would notice a call that cleared
  // read-only through the link.
  fs::permissions(canary / "keep.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  root_.put("real/in.txt", "in");
  fs::create_directory_symlink(canary, Host("c/out"));
  fs::create_directory_symlink(Host("c/real"), Host("c/inside"));
  fs::create_symlink(canary / "keep.txt", Host("c/real/file.txt"));
  fs::create_symlink(canary / "gone.txt", Host("c/real/dangling.txt"));
  fs::create_directory_symlink("/", Host("c/top"));
  std::string top = "C:\\top" + canary.string();  // the canary folder reached through a link to "/"
  // A canary at /tmp/x becomes C:\top\tmp\x, which the mapping resolves through the link back to
  // /tmp/x.
  std::replace(top.begin(), top.end(), '/', '\\');

  std::string temp;
  // Each entry makes one call and turns its result into true for success, whatever the call
  // returns. The dangling link is opened for reading only, yet kOpenAlways would create its
  // missing target, so it counts as a write. Moving a file out of the linked folder counts too,
  // because it would remove the file there.
  const struct {
    const char* what;
    std::function<bool()> write;
  } writes[] = {
      {"create in a linked folder",
       [] { return OpenWindowsFile("C:\\out\\new.txt", true, FileCreation::kCreateAlways) != kNoFile; }},
      {"open a file link to write",
       [] { return OpenWindowsFile("C:\\real\\file.txt", true, FileCreation::kOpenExisting) != kNoFile; }},
      {"create through a dangling link",
       [] { return OpenWindowsFile("C:\\real\\dangling.txt", false, FileCreation::kOpenAlways) != kNoFile; }},
      {"copy into a linked folder", [] { return CopyWindowsFile("C:\\real\\in.txt", "C:\\out\\copy.txt", false); }},
      {"copy onto a file link", [] { return CopyWindowsFile("C:\\real\\in.txt", "C:\\real\\file.txt", false); }},
      {"copy through a link to /", [&] { return CopyWindowsFile("C:\\real\\in.txt", top + "\\copy.txt", false); }},
      {"move into a linked folder", [] { return MoveWindowsFile("C:\\real\\in.txt", "C:\\out\\moved.txt", true); }},
      {"move out of a linked folder",
       [] { return MoveWindowsFile("C:\\out\\keep.txt", "C:\\real\\taken.txt", false); }},
      {"make a folder in a linked folder", [] { return CreateWindowsDirectory("C:\\out\\made"); }},
      {"make a folder through a link to /", [&] { return CreateWindowsDirectory(top + "\\made"); }},
      {"remove a folder in a linked folder", [] { return RemoveWindowsDirectory("C:\\out\\sub"); }},
      {"delete in a linked folder", [] { return DeleteWindowsFile("C:\\out\\keep.txt"); }},
      {"clear read-only through a file link", [] { return SetWindowsFileReadOnly("C:\\real\\file.txt", false); }},
      {"temporary file in a linked folder", [&] { return CreateTempWindowsFile("C:\\out", "BV_", temp) != 0; }},
      {"profile string in a linked folder", [] { return WriteProfileString("C:\\out\\app.ini", "Main", "Key", "v"); }},
      {"shell link in a linked folder", [] { return SaveShellLink("C:\\out\\app.lnk", {"C:\\app.exe", "", "App"}); }},
  };
  for (const auto& write : writes) {
    // Clears the number left by the entry before, which is the very one expected here.
    SetLastError(kErrorSuccess);
    EXPECT_FALSE(write.write()) << write.what;
    EXPECT_EQ(LastError(), kErrorAccessDenied) << write.what;
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(canary)) left.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"keep.txt", "sub"}));
  EXPECT_EQ(torvik_test::FileBytes((canary / "keep.txt").string()), "keep");
  EXPECT_EQ(fs::status(canary / "keep.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The refused moves and copies must leave their source in place.
  EXPECT_EQ(root_.contents("real/in.txt"), "in");

  // The bool tells whether a write to the path would end up outside. A dangling link counts as
  // leaving, while folders that do not exist yet stay inside, since missing components are taken
  // as written.
  for (const auto& [path, leaves] : {std::pair{"C:\\out\\x.txt", true}, {"C:\\real\\file.txt", true},
                                     {"C:\\real\\dangling.txt", true}, {"C:\\inside\\in.txt", false},
                                     {"C:\\real\\in.txt", false}, {"C:\\new\\deeper\\x.txt", false}}) {
    EXPECT_EQ(WindowsPathLeavesRoot(path), leaves) << path;
  }
  // Inside the root a link is followed; a link itself is still removed as itself.
  EXPECT_TRUE(CopyWindowsFile("C:\\real\\in.txt", "C:\\inside\\copy.txt", false));
  // "inside" points to c/real, so the copy appears there.
  EXPECT_EQ(root_.contents("real/copy.txt"), "in");
  // Deleting a link changes only the folder that holds it, which is inside the root, so it is
  // allowed where writing through the link is not.
  EXPECT_TRUE(DeleteWindowsFile("C:\\real\\file.txt"));
  EXPECT_TRUE(DeleteWindowsFile("C:\\top"));
  EXPECT_EQ(torvik_test::FileBytes((canary / "keep.txt").string()), "keep");
}

// The read-only attribute stands for the owner's right to write: clearing it
// never lets the group or others write, setting it takes the right from all.
TEST_F(WindowsFilesTest, TheReadOnlyAttributeOnlyEverGivesTheOwnerTheRightToWrite) {
  // Clearing adds the owner's write bit alone: 0444 becomes 0644 and 0400 becomes 0600. Setting
  // takes away all three write bits and leaves the others: 0664 becomes 0444, and 0755 becomes
  // 0555 with its execute bits kept.
  const struct {
    mode_t before;
    bool read_only;
    mode_t after;
  } cases[] = {{0644, false, 0644}, {0444, false, 0644}, {0640, false, 0640}, {0400, false, 0600},
               {0664, true, 0444},  {0666, true, 0444},  {0755, true, 0555}};
  root_.put("mode.txt", "m");
  for (const auto& c : cases) {
    // chmod sets the exact mode; a mode given when creating the file would be cut by the process's
    // umask.
    ASSERT_EQ(chmod(Host("c/mode.txt").c_str(), c.before), 0);
    EXPECT_TRUE(SetWindowsFileReadOnly("C:\\mode.txt", c.read_only));
    struct stat info{};
    ASSERT_EQ(stat(Host("c/mode.txt").c_str(), &info), 0);
    // st_mode holds the file type too; the mask keeps the permission bits only.
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.before << (c.read_only ? " set" : " cleared");
  }
}

TEST_F(WindowsFilesTest, SearchesListMatchesInNameOrder) {
  root_.put("jobs/B.PLT", "12");
  root_.put("jobs/a.plt", "1");
  root_.put("jobs/c.nc", "");
  fs::create_directories(Host("c/jobs/sub.plt"));
  // Matching ignores letter case but the order does not: "B" has a lower character code than "a"
  // and comes first. A folder whose name matches is listed like a file.
  EXPECT_EQ(Search("C:\\JOBS\\*.plt"), (std::vector<std::string>{"B.PLT", "a.plt", "sub.plt"}));
  // The three files and the folder; "." and ".." are not listed.
  EXPECT_EQ(Search("C:\\jobs\\*.*").size(), 4u);
  WindowsFileSearch search;
  ASSERT_TRUE(search.First("C:\\jobs\\b.plt"));
  EXPECT_EQ(search.Current().size, 2u);
  EXPECT_EQ(search.Current().attributes, kFileAttributeArchive);
  // Three ways to find nothing have three numbers: no further match, no match at all, and a folder
  // that does not exist.
  EXPECT_FALSE(search.Next());
  EXPECT_EQ(LastError(), kErrorNoMoreFiles);
  EXPECT_FALSE(search.First("C:\\jobs\\*.dxf"));
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  EXPECT_FALSE(search.First("C:\\none\\*.*"));
  EXPECT_EQ(LastError(), kErrorPathNotFound);
}

TEST_F(WindowsFilesTest, TempFileNamesAreNewFiles) {
  std::string first;
  std::string second;
  // Only the first three letters of the prefix go into the name. The number returned is the one in
  // the name, and 0 means failure.
  const uint32_t a = CreateTempWindowsFile("C:\\", "BVXYZ", first);
  const uint32_t b = CreateTempWindowsFile("C:\\", "BVXYZ", second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(first, second);
  char expected[32];
  // Upper-case hex, filled up to four digits: 0x1A2F gives C:\BVX1A2F.TMP.
  std::snprintf(expected, sizeof expected, "C:\\BVX%04X.TMP", a);
  EXPECT_EQ(first, expected);
  // The file already exists when the call returns, which keeps the name from being given out a
  // second time.
  EXPECT_EQ(WindowsFileAttributes(first), kFileAttributeArchive);
  EXPECT_EQ(CreateTempWindowsFile("C:\\none", "BV_", first), 0u);
}

TEST(WindowsErrorsTest, ErrnoValuesBecomeWindowsNumbers) {
  // EEXIST becomes kErrorAlreadyExists, so the kErrorFileExists of a refused copy or kCreateNew
  // cannot come straight from this mapping. EHWPOISON shows an errno value that ends as the
  // general failure.
  const struct {
    int error_number;
    uint32_t windows_error;
  } cases[] = {{0, kErrorSuccess},          {ENOENT, kErrorFileNotFound}, {EACCES, kErrorAccessDenied},
               {EEXIST, kErrorAlreadyExists}, {ENOSPC, kErrorDiskFull},   {ENOTEMPTY, kErrorDirNotEmpty},
               {ETIMEDOUT, kErrorTimeout},    {EHWPOISON, kErrorGenFailure}};
  for (const auto& c : cases) EXPECT_EQ(WindowsErrorFromErrno(c.error_number), c.windows_error) << c.error_number;
  SetLastErrorFromErrno(EPIPE);
  EXPECT_EQ(LastError(), kErrorBrokenPipe);
  // This thread holds kErrorBrokenPipe at the time, while the new one starts with success.
  std::thread([] { EXPECT_EQ(LastError(), kErrorSuccess); }).join();  // per thread
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A fixture that cannot be opened gives an empty string and no error here, so the size check in
// the first test is what reports it.
std::string VersionImage() {
  std::ifstream in(torvik_test::TestData("fixtures/pe/version_8_1_0_2.exe"), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(FileVersionTest, ReadsTheFixedVersionOfAnImage) {
  const std::string image = VersionImage();
  ASSERT_EQ(image.size(), 1024u);
  EXPECT_EQ(FileVersionOfImage(image), (FileVersionParts{8, 1, 0, 2}));
}

// Damage at each step of the walk gives no version, and reads nothing past the end.
TEST(FileVersionTest, DamagedImagesHaveNoVersion) {
  // Each entry changes one byte in a fresh copy, so a failure belongs to that step alone. The
  // offsets fit the layout of this one fixture file and must be worked out again if it is
  // replaced.
  const struct {
    std::size_t offset;
    char byte;
    const char* what;
  } damages[] = {
      {0x00, 'X', "DOS signature"},      {0x40, 'X', "PE signature"},
      {0xB4, 1, "directory count"},      {0x145, 0x7F, "section address"},
      {0x20E, 0, "id entries"},          {0x210, 15, "resource type"},
      {0x25E, 'X', "version key"},       {0x280, 0, "fixed-block signature"},
  };
  for (const auto& d : damages) {
    std::string image = VersionImage();
    image[d.offset] = d.byte;
    EXPECT_EQ(FileVersionOfImage(image), std::nullopt) << d.what;
  }
  // The fixed block ends at 0x290.
  const std::string image = VersionImage();
  // Steps of 7 make the cuts fall on odd and even offsets alike. The last length is 651, five
  // bytes short of the end of the block at 656.
  for (std::size_t length = 0; length < 0x290; length += 7) {
    EXPECT_EQ(FileVersionOfImage(std::string_view(image).substr(0, length)), std::nullopt) << length;
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

using pe_fixture::TextValue;
using pe_fixture::VersionBlock;

// Builds a version resource from the inside out, as each block holds its finished children. Two
// string tables carry the same key with different texts, so the text that is read shows which
// table was chosen.
std::string VersionResource(bool with_translation) {
  // A text value's length counts 16-bit characters with the closing zero: 20 + 1 here, and 5 + 1
  // for "Other". The lengths of the binary values below, 4 and 52, count bytes.
  const std::string company = VersionBlock(u"CompanyName", TextValue(u"Brenvo Software GmbH"), 21, 1, {});
  const std::string other = VersionBlock(u"CompanyName", TextValue(u"Other"), 6, 1, {});
  const std::string strings = VersionBlock(u"StringFileInfo", "", 0, 1,
                                           {VersionBlock(u"04070000", "", 0, 1, {other}),
                                            VersionBlock(u"040904B0", "", 0, 1, {company})});
  // Two 16-bit words, low byte first: 0x0409 and 0x04B0. Written as hex one after the other they
  // give "040904B0", the key of the second string table.
  const std::string translation("\x09\x04\xb0\x04", 4);
  const std::string var = VersionBlock(u"VarFileInfo", "", 0, 1, {VersionBlock(u"Translation", translation, 4, 0, {})});
  std::vector<std::string> children{strings};
  if (with_translation) children.push_back(var);
  // The fixed block is all zeros and so has no signature; looking up a text must work without one.
  return VersionBlock(u"VS_VERSION_INFO", std::string(52, '\0'), 52, 0, children);
}

TEST(FileVersionTest, ReadsATextOfTheStringInformation) {
  // The translation picks its table although that one stands second. Without a translation the
  // first table is used, hence "Other" below.
  EXPECT_EQ(VersionStringOfResource(VersionResource(true), "CompanyName"), "Brenvo Software GmbH");
  EXPECT_EQ(VersionStringOfResource(VersionResource(false), "CompanyName"), "Other");
  EXPECT_EQ(VersionStringOfResource(VersionResource(true), "ProductName"), std::nullopt);
  const std::string resource = VersionResource(true);
  // No result is expected, because a late cut can leave the wanted text whole. The loop is there
  // for the walk itself, which has to come back from a block cut at any of these lengths.
  for (std::size_t length = 0; length < resource.size(); length += 7) {
    (void)VersionStringOfResource(std::string_view(resource).substr(0, length), "CompanyName");
  }
}

}  // namespace
}  // namespace platform
