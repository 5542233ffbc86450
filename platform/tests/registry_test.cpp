// Tests of the registry file store: values and names kept byte for byte, case
// rules, enumeration order, deletion, several stores and processes on one
// folder, and damaged hive files.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/windows_root.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr RegHive kHkcu = RegHive::CurrentUser;
constexpr const char* kKey = "Software\\Vantra\\Torvik";

// Each store from MakeStore works on the same folder and reports into the same problems_, so a
// test can write with one store, read with another and then check that no line was found damaged.
class RegistryTest : public ::testing::Test {
 protected:

  // The callback holds this fixture's address, so a store made here must not outlive the test. The
  // tests keep their stores as locals for that reason.
  RegistryStore MakeStore() {
    return RegistryStore(folder_, [this](const RegFileProblem& problem) { problems_.push_back(problem); });
  }
  std::string HiveText(RegHive hive = kHkcu) { return FileText(folder_ + "/" + std::string(RegHiveName(hive)) + ".txt"); }
  // Binary mode keeps the \r\n line ends as they are, so texts can be compared byte for byte. A
  // file that can't be opened gives an empty text, not an error.
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Replaces the whole hive file behind the back of any store; the tests call it before they make
  // their first store.
  void PutHiveText(const std::string& text) {
    std::ofstream(folder_ + "/HKEY_CURRENT_USER.txt", std::ios::binary) << text;
  }
  // Counts the index up until the first result other than Ok. A key that doesn't exist therefore
  // gives the same empty list as a key without subkeys; where the difference matters, the tests
  // ask OpenKey or EnumSubKey directly.
  static std::vector<std::string> SubKeys(Registry& registry, std::string_view path) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; registry.EnumSubKey(kHkcu, path, i, name) == RegResult::Ok; ++i) names.push_back(name);
    return names;
  }
  // Lists the names in the order the store hands them out, and ends on an absent key just as
  // SubKeys does.
  static std::vector<std::string> ValueNames(Registry& registry, std::string_view path) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; registry.EnumValue(kHkcu, path, i, name) == RegResult::Ok; ++i) names.push_back(name);
    return names;
  }

  torvik_test::TempFolder temp_{"platform_registry"};
  // Initialised from temp_, so it has to stay declared after it: members are built in the order of
  // their declaration.
  std::string folder_ = temp_.path().string();
  std::vector<RegFileProblem> problems_;
};

std::string AllBytes() {
  std::string bytes;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Every type in its usual shape and in shapes only raw writers produce,
// under names that need escaping; written by one store, read back through
// the file by another.
TEST_F(RegistryTest, EveryTypeAndAwkwardNamesSurviveTheFile) {
  // Holds the characters with a meaning in the file's syntax (quote, backslash, percent, equals
  // sign, brackets), line breaks and a tab, and bytes outside printable ASCII. It serves below as
  // a text, as a list entry and as a value name.
  const std::string tricky = "quote\" back\\slash\nnew\rline\ttab %20 =[x] \xC4\xE4\xDF\x80\x7F";
  // Data with a NUL inside is built with an explicit length, since a plain literal would be cut at
  // its first NUL: std::string("a\0b", 3) keeps three bytes, std::string("a\0b") only one.
  const struct {
    std::string name;
    RegValueData data;
  } cases[] = {
      {"", RegValueData::String("default value")},
      {"text", RegValueData::String(tricky)},
      {"empty text", RegValueData::String("")},
      {"text with NUL", RegValueData::String(std::string("a\0b", 3))},
      {"expand", RegValueData::ExpandString("%SystemRoot%\\system32")},
      {"dword zero", RegValueData::Dword(0)},
      {"dword max", RegValueData::Dword(0xFFFFFFFFu)},
      {"binary", RegValueData::Binary(AllBytes())},
      {"binary empty", RegValueData::Binary("")},
      {"multi", RegValueData::MultiString({"one", tricky, "\xFC"})},
      {"multi empty", RegValueData::MultiString({})},
      {"sz without NUL", {kRegSz, "abc"}},
      {"short dword", {kRegDword, std::string("\x01\x02\x03", 3)}},
      {"multi without final NUL", {kRegMultiSz, std::string("a\0b\0", 4)}},
      {"qword", {11, std::string("\x01\x00\x00\x00\x00\x00\x00\x80", 8)}},
      {"none", {kRegNone, ""}},
      {"big type", {0xDEADBEEFu, "\xFF"}},
      {tricky, RegValueData::Dword(42)},
  };
  // The key name carries a percent sign, both brackets, a control byte, a high byte and a blank at
  // its end, which a reader that trims too much would lose.
  const std::string key = std::string("Software\\") + "odd %key] [\x01\xC4 ";
  {
    // The writer is gone before the reader is made, so what is read back can only come from the
    // file.
    RegistryStore writer = MakeStore();
    for (const auto& c : cases) ASSERT_EQ(writer.SetValue(kHkcu, key, c.name, c.data), RegResult::Ok) << c.name;
  }
  RegistryStore reader = MakeStore();
  for (const auto& c : cases) {
    RegValueData got;
    ASSERT_EQ(reader.QueryValue(kHkcu, key, c.name, got), RegResult::Ok) << c.name;
    EXPECT_EQ(got, c.data) << c.name;
  }
  EXPECT_EQ(SubKeys(reader, "Software"), std::vector<std::string>{"odd %key] [\x01\xC4 "});
  // Values that came back right are not enough: the reader must not have met a single line it took
  // for damaged.
  EXPECT_TRUE(problems_.empty());
}

TEST_F(RegistryTest, TypedAccessorsReadOnlyTheirOwnTypes) {
  // The factories build the raw bytes of each type: a text gets its closing NUL, so "abc" takes 4
  // bytes; a dword is stored lowest byte first; a list ends each text with a NUL and adds one
  // more, so "a" and "bc" take 2 + 3 + 1 = 6 bytes.
  EXPECT_EQ(RegValueData::String("abc").bytes, std::string("abc\0", 4));
  EXPECT_EQ(RegValueData::Dword(0x01020304).bytes, std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(RegValueData::MultiString({"a", "bc"}).bytes, std::string("a\0bc\0\0", 6));

  EXPECT_EQ(RegValueData::String("x").AsString(), "x");
  EXPECT_EQ(RegValueData::ExpandString("%P%").AsString(), "%P%");
  // A text without its closing NUL is still read, and in full; the accessor must not cut off the
  // last character in the belief that it is the terminator.
  EXPECT_EQ((RegValueData{kRegSz, "no NUL"}.AsString()), "no NUL");
  EXPECT_EQ(RegValueData::Dword(7).AsString(), std::nullopt);
  EXPECT_EQ(RegValueData::Dword(7).AsDword(), 7u);
  // The type alone is not enough: three bytes are no dword, so the accessor gives nothing instead
  // of a padded number.
  EXPECT_EQ((RegValueData{kRegDword, "abc"}.AsDword()), std::nullopt);
  EXPECT_EQ(RegValueData::String("7").AsDword(), std::nullopt);
  EXPECT_EQ(RegValueData::MultiString({"a", "b"}).AsMultiString(), (std::vector<std::string>{"a", "b"}));
  // An empty text ends the list, as on Windows.
  EXPECT_EQ(RegValueData::MultiString({"a", "", "b"}).AsMultiString(), std::vector<std::string>{"a"});
  EXPECT_EQ(RegValueData::Binary("ab").AsMultiString(), std::nullopt);
}

TEST_F(RegistryTest, FileIsReadableText) {
  RegistryStore store = MakeStore();
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastDir", RegValueData::String("C:\\Jobs\\\"x\"")), RegResult::Ok);
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastTool", RegValueData::Dword(3)), RegResult::Ok);
  // 0xFFFFFFF6 is -10 as a signed 32-bit number; the file shows the unsigned form, fffffff6.
  ASSERT_EQ(store.SetValue(kHkcu, "Software\\Vantra\\Torvik\\0", "LastXPos", RegValueData::Dword(0xFFFFFFF6)),
            RegResult::Ok);
  ASSERT_EQ(store.SetValue(kHkcu, "Environment", "Path", RegValueData::ExpandString("%HOME%\n")), RegResult::Ok);
  ASSERT_EQ(store.SetValue(kHkcu, "Environment", "List", RegValueData::MultiString({"a", "b"})), RegResult::Ok);
  ASSERT_EQ(store.SetValue(kHkcu, "Environment", "Blob", RegValueData::Binary("\x01\xFF")), RegResult::Ok);
  // A key without values needs a line of its own or it would be lost on the next read. Its parent
  // Empty gets none, as the path of the leaf already implies it.
  ASSERT_EQ(store.CreateKey(kHkcu, "Empty\\Leaf"), RegResult::Ok);
  // Keys come out sorted, although Environment and Empty were created after Software, while values
  // keep the order in which they were set. Texts are escaped twice to the eye here, once by the
  // file format and once by the C++ literal.
  EXPECT_EQ(HiveText(),
            "; Registry hive HKEY_CURRENT_USER of the Torvik suite; edit only while none of its programs runs.\r\n"
            "[Empty\\Leaf]\r\n"
            "[Environment]\r\n"
            "\"Path\"=expand:\"%HOME%\\n\"\r\n"
            "\"List\"=multi:\"a\",\"b\"\r\n"
            "\"Blob\"=hex:01,ff\r\n"
            "[Software\\Vantra\\Torvik]\r\n"
            "\"LastDir\"=\"C:\\\\Jobs\\\\\\\"x\\\"\"\r\n"
            "\"LastTool\"=dword:00000003\r\n"
            "[Software\\Vantra\\Torvik\\0]\r\n"
            "\"LastXPos\"=dword:fffffff6\r\n");
}

TEST_F(RegistryTest, NamesIgnoreAsciiCaseAndKeepTheirFirstSpelling) {
  RegistryStore store = MakeStore();
  bool created = false;
  ASSERT_EQ(store.CreateKey(kHkcu, "Software\\Vantra", &created), RegResult::Ok);
  EXPECT_TRUE(created);
  // The same path in other letters finds the existing key and must set created back to false,
  // which still holds true from the call before.
  ASSERT_EQ(store.CreateKey(kHkcu, "SOFTWARE\\vantra", &created), RegResult::Ok);
  EXPECT_FALSE(created);
  // Backslashes at the start, at the end and doubled count for nothing, so the path has three
  // names; only Torvik is new, and that is enough for created to be true.
  ASSERT_EQ(store.CreateKey(kHkcu, "\\software\\VANTRA\\\\Torvik\\", &created), RegResult::Ok);
  EXPECT_TRUE(created);
  EXPECT_EQ(SubKeys(store, ""), std::vector<std::string>{"Software"});
  EXPECT_EQ(SubKeys(store, "software\\vantra"), std::vector<std::string>{"Torvik"});

  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastDir", RegValueData::String("a")), RegResult::Ok);
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "FileExt", RegValueData::Dword(1)), RegResult::Ok);
  // Setting an existing value under another spelling replaces its data but neither its name nor
  // its place: LastDir stays first and is still spelled as it was created.
  ASSERT_EQ(store.SetValue(kHkcu, "SOFTWARE\\VANTRA\\TORVIK", "LASTDIR", RegValueData::String("b")), RegResult::Ok);
  RegValueData got;
  ASSERT_EQ(store.QueryValue(kHkcu, kKey, "lastdir", got), RegResult::Ok);
  EXPECT_EQ(got.AsString(), "b");
  EXPECT_EQ(ValueNames(store, kKey), (std::vector<std::string>{"LastDir", "FileExt"}));

  // Only ASCII letters fold: the Windows-1252 letters are different names.
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "\xC4", RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_EQ(store.QueryValue(kHkcu, kKey, "\xE4", got), RegResult::NotFound);
}

TEST_F(RegistryTest, SubKeysEnumerateSortedValuesAsCreated) {
  RegistryStore store = MakeStore();
  // Created out of order and in mixed case. Compared upper-cased they are A, B, B2, C and _X; a
  // plain byte comparison would put B2 and C before a.
  for (const char* name : {"b", "C", "a", "_x", "B2"}) ASSERT_EQ(store.CreateKey(kHkcu, std::string("K\\") + name), RegResult::Ok);
  for (const char* name : {"z", "A", "m"}) ASSERT_EQ(store.SetValue(kHkcu, "K", name, RegValueData::Dword(0)), RegResult::Ok);
  // '_' sorts after the letters because names compare upper-cased.
  const std::vector<std::string> sorted{"a", "b", "B2", "C", "_x"};
  EXPECT_EQ(SubKeys(store, "K"), sorted);
  EXPECT_EQ(ValueNames(store, "K"), (std::vector<std::string>{"z", "A", "m"}));

  RegistryStore other = MakeStore();
  EXPECT_EQ(SubKeys(other, "K"), sorted);
  // Deleting under the other case removes A, and setting it again appends it, so the order turns
  // from z, A, m into z, m, A. The first store has the hive loaded already and must still notice
  // both changes.
  ASSERT_EQ(other.DeleteValue(kHkcu, "K", "a"), RegResult::Ok);
  ASSERT_EQ(other.SetValue(kHkcu, "K", "A", RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_EQ(ValueNames(store, "K"), (std::vector<std::string>{"z", "m", "A"}));

  std::string name;
  // Five subkeys have the indexes 0 to 4, so 5 is the first past the end. The end of a list and an
  // absent key are different results, as the call for Missing shows.
  EXPECT_EQ(store.EnumSubKey(kHkcu, "K", 5, name), RegResult::NoMoreItems);
  EXPECT_EQ(store.EnumValue(kHkcu, "K", 3, name), RegResult::NoMoreItems);
  EXPECT_EQ(store.EnumSubKey(kHkcu, "Missing", 0, name), RegResult::NotFound);
  RegValueData data;
  // Index 2 is the A that the other store created anew, so its data is 1 and not the 0 written at
  // first.
  ASSERT_EQ(store.EnumValue(kHkcu, "K", 2, name, &data), RegResult::Ok);
  EXPECT_EQ(data.AsDword(), 1u);
  RegKeyInfo info;
  ASSERT_EQ(store.QueryKeyInfo(kHkcu, "k", info), RegResult::Ok);
  EXPECT_EQ(info.sub_key_count, 5u);
  EXPECT_EQ(info.value_count, 3u);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  RegistryStore store = MakeStore();
  ASSERT_EQ(store.SetValue(kHkcu, "A\\B\\C", "v", RegValueData::Dword(1)), RegResult::Ok);
  ASSERT_EQ(store.SetValue(kHkcu, "A", "keep", RegValueData::Dword(2)), RegResult::Ok);

  // Without the recursive flag a key that has subkeys is refused, and nothing below it may be
  // touched on the way; the next line checks that the leaf still exists.
  EXPECT_EQ(store.DeleteKey(kHkcu, "A\\B", false), RegResult::AccessDenied);
  EXPECT_EQ(store.OpenKey(kHkcu, "A\\B\\C"), RegResult::Ok);
  EXPECT_EQ(store.DeleteKey(kHkcu, "A\\B\\C", false), RegResult::Ok);
  EXPECT_EQ(store.OpenKey(kHkcu, "A\\B\\C"), RegResult::NotFound);
  // Setting a value creates each key on its path that doesn't exist yet, here C again and D below
  // it, which gives the recursive delete two levels to remove.
  ASSERT_EQ(store.SetValue(kHkcu, "A\\B\\C\\D", "v", RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_EQ(store.DeleteKey(kHkcu, "a\\b", true), RegResult::Ok);
  EXPECT_EQ(store.OpenKey(kHkcu, "A\\B"), RegResult::NotFound);
  EXPECT_EQ(store.DeleteKey(kHkcu, "A\\B", true), RegResult::NotFound);
  // The empty path names the root of the hive, which can't be deleted even with the recursive
  // flag.
  EXPECT_EQ(store.DeleteKey(kHkcu, "", true), RegResult::InvalidName);

  EXPECT_EQ(store.DeleteValue(kHkcu, "A", "KEEP"), RegResult::Ok);
  EXPECT_EQ(store.DeleteValue(kHkcu, "A", "keep"), RegResult::NotFound);
  EXPECT_EQ(store.DeleteValue(kHkcu, "Nowhere", "keep"), RegResult::NotFound);
  // Losing its last value and its last subkey doesn't remove a key.
  EXPECT_EQ(store.OpenKey(kHkcu, "A"), RegResult::Ok);

  // The deletions must have reached the file and not only the memory of the store that made them.
  RegistryStore fresh = MakeStore();
  EXPECT_EQ(fresh.OpenKey(kHkcu, "A\\B"), RegResult::NotFound);
  EXPECT_EQ(ValueNames(fresh, "A"), std::vector<std::string>{});
}

TEST_F(RegistryTest, HivesAreSeparateFiles) {
  RegistryStore store = MakeStore();
  // All hives are written before the first is read back. If two of them shared a file or a tree,
  // the later write would replace the earlier value under the same key and name.
  for (const RegHive hive : kAllRegHives) {
    ASSERT_EQ(store.SetValue(hive, "K", "hive", RegValueData::String(RegHiveName(hive))), RegResult::Ok);
  }
  for (const RegHive hive : kAllRegHives) {
    RegValueData got;
    ASSERT_EQ(store.QueryValue(hive, "K", "hive", got), RegResult::Ok);
    EXPECT_EQ(got.AsString(), RegHiveName(hive));
    EXPECT_NE(HiveText(hive).find(std::string(RegHiveName(hive))), std::string::npos);
  }
}

TEST_F(RegistryTest, UnknownHivesAndNamesLongerThanWindowsAllowsAreRefused) {
  RegistryStore store = MakeStore();
  EXPECT_EQ(store.SetValue(static_cast<RegHive>(9), "A", "v", RegValueData::Dword(1)), RegResult::InvalidName);
  // Lengths on both sides of each limit: a key name may have 255 characters and a value name
  // 16383, and one more is refused instead of cut.
  EXPECT_EQ(store.CreateKey(kHkcu, "A\\" + std::string(255, 'k')), RegResult::Ok);
  EXPECT_EQ(store.CreateKey(kHkcu, "A\\" + std::string(256, 'k')), RegResult::InvalidName);
  EXPECT_EQ(store.SetValue(kHkcu, "A", std::string(16383, 'v'), RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_EQ(store.SetValue(kHkcu, "A", std::string(16384, 'v'), RegValueData::Dword(1)), RegResult::InvalidName);
}

TEST_F(RegistryTest, ReadingAMissingFolderCreatesNothing) {
  // Neither system nor windows below it exists yet. Both reads must report NotFound without
  // creating either; only the first write makes the folders and the file.
  RegistryStore store(folder_ + "/system/windows", [](const RegFileProblem&) {});
  RegValueData got;
  EXPECT_EQ(store.OpenKey(kHkcu, kKey), RegResult::NotFound);
  EXPECT_EQ(store.QueryValue(kHkcu, kKey, "LastDir", got), RegResult::NotFound);
  EXPECT_FALSE(fs::exists(folder_ + "/system"));
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastDir", RegValueData::String("x")), RegResult::Ok);
  EXPECT_TRUE(fs::exists(store.HiveFilePath(kHkcu)));
}

TEST_F(RegistryTest, FailedWriteKeepsTheOldFileAndMemory) {
  RegistryStore store = MakeStore();
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastTool", RegValueData::Dword(1)), RegResult::Ok);
  const std::string before = HiveText();
  {
    // Writes fail only as long as this object lives, so the block ends before the state is
    // checked.
    const torvik_test::FailingWrites failing;
    EXPECT_EQ(store.SetValue(kHkcu, kKey, "LastTool", RegValueData::Dword(2)), RegResult::WriteFailed);
  }
  EXPECT_EQ(HiveText(), before);
  RegValueData got;
  // The same store is asked, not a new one: the 2 it tried to write must not remain in its memory
  // when the file still says 1.
  ASSERT_EQ(store.QueryValue(kHkcu, kKey, "LastTool", got), RegResult::Ok);
  EXPECT_EQ(got.AsDword(), 1u);
}

TEST_F(RegistryTest, TwoStoresSeeEachOthersWrites) {
  RegistryStore first = MakeStore();
  RegistryStore second = MakeStore();
  RegValueData got;
  // Makes the second store look at the hive before there is one, so it also has to give up what it
  // learned from an absent file.
  EXPECT_EQ(second.QueryValue(kHkcu, kKey, "LastTool", got), RegResult::NotFound);
  // Same-sized rewrites in quick succession: each must be seen, however
  // alike the files look from outside.
  for (uint32_t i = 0; i < 50; ++i) {
    // The stores swap roles on each pass, so each has to drop what it wrote itself a moment ago. A
    // dword is written as eight hex digits, hence 0 and 49 (00000031) give files of the same size.
    Registry& writer = i % 2 == 0 ? static_cast<Registry&>(first) : second;
    Registry& reader = i % 2 == 0 ? static_cast<Registry&>(second) : first;
    ASSERT_EQ(writer.SetValue(kHkcu, kKey, "LastTool", RegValueData::Dword(i)), RegResult::Ok);
    ASSERT_EQ(reader.QueryValue(kHkcu, kKey, "LastTool", got), RegResult::Ok);
    ASSERT_EQ(got.AsDword(), i);
  }
  ASSERT_EQ(second.DeleteKey(kHkcu, "Software", true), RegResult::Ok);
  EXPECT_EQ(first.OpenKey(kHkcu, kKey), RegResult::NotFound);
}

// The child keeps using the store it inherited from the parent, whose lock
// file it shares unless it opens its own; both write to one key at once.
TEST_F(RegistryTest, ForkedChildAndParentWriteWithoutLosingWrites) {
  RegistryStore store = MakeStore();
  // A write before the fork, so that the child inherits a store already in use rather than an
  // untouched one.
  ASSERT_EQ(store.CreateKey(kHkcu, kKey), RegResult::Ok);
  constexpr int kWrites = 150;
  // Reports failure by its result, because a check that fails in the child would be recorded only
  // in the child's copy of the test program; the exit status carries it to the parent.
  const auto write_all = [&](const char* prefix) {
    for (int i = 0; i < kWrites; ++i) {
      if (store.SetValue(kHkcu, kKey, prefix + std::to_string(i), RegValueData::Dword(static_cast<uint32_t>(i))) !=
          RegResult::Ok) {
        return false;
      }
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit skips the destructors and exit handlers the child inherited. Leaving the normal way, the
  // child would run on through the rest of the tests as a second test program.
  if (child == 0) _exit(write_all("child") ? 0 : 1);
  // EXPECT and not ASSERT: after a failure the parent must still go on to wait for the child.
  EXPECT_TRUE(write_all("parent"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  RegistryStore fresh = MakeStore();
  RegKeyInfo info;
  ASSERT_EQ(fresh.QueryKeyInfo(kHkcu, kKey, info), RegResult::Ok);
  // Both sides use names of their own, so 2 * 150 = 300 values must be there. A writer that saved
  // a tree read before the other's last write would leave fewer.
  EXPECT_EQ(info.value_count, 2u * kWrites);
  RegValueData got;
  ASSERT_EQ(fresh.QueryValue(kHkcu, kKey, "child" + std::to_string(kWrites - 1), got), RegResult::Ok);
  EXPECT_EQ(got.AsDword(), static_cast<uint32_t>(kWrites - 1));
}

// A batch keeps its changes in memory, reads them back itself, and writes
// the hive once at its end; nested batches end with the outermost.
TEST_F(RegistryTest, ABatchWritesTheHiveOnceAtItsEnd) {
  RegistryStore store = MakeStore();
  RegistryStore other = MakeStore();
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "Before", RegValueData::Dword(1)), RegResult::Ok);
  const std::string before = HiveText();
  {
    // Two batches on one store: ending the inner one must succeed yet write nothing, and only the
    // End of the outer one saves the hive.
    RegBatch batch(store);
    RegBatch inner(store);
    for (uint32_t i = 0; i < 100; ++i) {
      ASSERT_EQ(store.SetValue(kHkcu, kKey, "V" + std::to_string(i), RegValueData::Dword(i)), RegResult::Ok);
    }
    // Deletes a value that is already in the file, so the one write at the end has to carry
    // removals as well as additions.
    ASSERT_EQ(store.DeleteValue(kHkcu, kKey, "Before"), RegResult::Ok);
    EXPECT_EQ(inner.End(), RegResult::Ok);
    EXPECT_EQ(HiveText(), before);  // nothing written yet
    RegValueData got;
    ASSERT_EQ(store.QueryValue(kHkcu, kKey, "V42", got), RegResult::Ok);
    EXPECT_EQ(got.AsDword(), 42u);
    EXPECT_EQ(batch.End(), RegResult::Ok);
  }
  RegKeyInfo info;
  ASSERT_EQ(other.QueryKeyInfo(kHkcu, kKey, info), RegResult::Ok);
  // V0 to V99 without Before: 101 would mean that the deletion was lost.
  EXPECT_EQ(info.value_count, 100u);
  RegValueData got;
  EXPECT_EQ(other.QueryValue(kHkcu, kKey, "Before", got), RegResult::NotFound);
  // After the batch every change is written at once again.
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "After", RegValueData::Dword(2)), RegResult::Ok);
  ASSERT_EQ(other.QueryValue(kHkcu, kKey, "After", got), RegResult::Ok);
}

// A process killed in the middle of its batch leaves the hive as it was;
// another process waits for the batch and then finds it whole.
TEST_F(RegistryTest, AProcessKilledInItsBatchLeavesTheOldHive) {
  RegistryStore store = MakeStore();
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "Old", RegValueData::Dword(1)), RegResult::Ok);
  const std::string before = HiveText();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child makes its store after the fork, so it shares no open file with the parent's.
    RegistryStore own = MakeStore();
    own.BeginBatch();
    for (uint32_t i = 0; i < 500; ++i) own.SetValue(kHkcu, kKey, "New" + std::to_string(i), RegValueData::Dword(i));
    (void)!write(ready[1], "x", 1);
    // Keeps the batch open until the signal comes; neither End nor a destructor runs in the child.
    pause();
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child has made all 500 changes, so the kill surely falls inside the batch and
  // not before it.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  // Once the child is reaped, the kernel has closed its files and dropped the locks held through
  // them, so the new store below can't be kept waiting by it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(HiveText(), before);
  RegistryStore fresh = MakeStore();
  RegKeyInfo info;
  ASSERT_EQ(fresh.QueryKeyInfo(kHkcu, kKey, info), RegResult::Ok);
  EXPECT_EQ(info.value_count, 1u);
  EXPECT_TRUE(problems_.empty());
}

// Two processes whose batches change the same two hives in opposite orders,
// each waiting a little after each change for the other to change its first
// hive: both end, and neither loses the other's values. Without a fixed lock
// order each would hold one hive and wait for the other's for ever; without
// the locks each would write trees read before the other wrote.
TEST_F(RegistryTest, TwoBatchesChangingHivesInOppositeOrdersBothEndWithAllTheirValues) {
  // One pipe for each direction, named after the child that reads it. They are made before the
  // forks so that both children inherit them.
  int to_second[2];
  int to_first[2];
  ASSERT_EQ(pipe(to_second), 0);
  ASSERT_EQ(pipe(to_first), 0);
  const auto batch = [&](RegHive first, RegHive second, const std::string& name, int signal, int wait) {
    // Tells the other process that a change is made, then waits for its message, but at most 300
    // ms. The limit is needed: where the other is itself waiting for a lock it can't answer, and
    // waiting without end would make the test cause the very deadlock it looks for.
    const auto step = [&] {
      (void)!write(signal, "x", 1);
      pollfd other{wait, POLLIN, 0};
      char byte = 0;
      if (poll(&other, 1, 300) == 1) (void)!read(wait, &byte, 1);
    };
    RegistryStore own = MakeStore();
    RegBatch changes(own);
    if (own.SetValue(first, kKey, name + "1", RegValueData::Dword(1)) != RegResult::Ok) return 1;
    step();
    if (own.SetValue(second, kKey, name + "2", RegValueData::Dword(2)) != RegResult::Ok) return 1;
    step();
    return changes.End() == RegResult::Ok ? 0 : 1;
  };
  pid_t children[2];
  children[0] = fork();
  ASSERT_GE(children[0], 0);
  // The first child changes HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER, the second the reverse,
  // and each writes to the pipe the other reads.
  if (children[0] == 0) _exit(batch(RegHive::LocalMachine, kHkcu, "A", to_second[1], to_first[0]));
  children[1] = fork();
  ASSERT_GE(children[1], 0);
  if (children[1] == 0) _exit(batch(kHkcu, RegHive::LocalMachine, "B", to_first[1], to_second[0]));
  for (const pid_t child : children) {
    int status = -1;
    // A deadlock would make a plain waitpid hang the whole run, so the parent polls every 10 ms
    // and gives up on a child after 20 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Zero means the child is still running. If the loop has already reaped it, this call fails
    // with -1 and leaves status as the loop filled it, so the check below still sees the exit
    // code.
    if (waitpid(child, &status, WNOHANG) == 0) {
      kill(children[0], SIGKILL);
      kill(children[1], SIGKILL);
      waitpid(children[0], nullptr, 0);
      waitpid(children[1], nullptr, 0);
      FAIL() << "the two batches wait for each other";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const int fd : {to_second[0], to_second[1], to_first[0], to_first[1]}) close(fd);
  RegistryStore fresh = MakeStore();
  RegValueData got;
  // Each batch wrote its 1 to the hive it took first and its 2 to the other, so A1 and B2 belong
  // in HKEY_LOCAL_MACHINE, A2 and B1 in HKEY_CURRENT_USER.
  for (const auto& [hive, name] : {std::pair{RegHive::LocalMachine, "A1"}, {kHkcu, "A2"}, {kHkcu, "B1"},
                                   {RegHive::LocalMachine, "B2"}}) {
    EXPECT_EQ(fresh.QueryValue(hive, kKey, name, got), RegResult::Ok) << name;
  }
}

// Links planted beside a hive, where its temporary file and its lock file go,
// are never written through: the hive is written as a file of its own.
TEST_F(RegistryTest, LinksPlantedBesideAHiveAreNeverWrittenThrough) {
  const torvik_test::TempFolder outside("platform_registry_outside");
  const fs::path victim = outside.path() / "victim.txt";
  std::ofstream(victim) << "keep";
  RegistryStore store = MakeStore();
  // A writer that opened this name for its temporary file would follow the link and overwrite the
  // victim; one that then renamed it would turn the hive itself into a link. The checks below
  // cover both.
  fs::create_symlink(victim, store.HiveFilePath(kHkcu) + ".tmp");
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "Value", RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_EQ(FileText(victim.string()), "keep");
  EXPECT_FALSE(fs::is_symlink(store.HiveFilePath(kHkcu)));
  EXPECT_NE(HiveText().find("Value"), std::string::npos) << HiveText();
  // The hive's new file is one of the writer's own: whatever lies at the old
  // temporary name is no file of the store's, and stays.
  EXPECT_TRUE(fs::is_symlink(store.HiveFilePath(kHkcu) + ".tmp"));
  fs::remove(store.HiveFilePath(kHkcu) + ".tmp");
  // An ordinary file left under that name must not stop a write either.
  std::ofstream(store.HiveFilePath(kHkcu) + ".tmp") << "stale";
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "Value", RegValueData::Dword(2)), RegResult::Ok);
  EXPECT_NE(HiveText().find("Value"), std::string::npos);

  const fs::path made = outside.path() / "made.lock";
  // The target doesn't exist, so opening the lock through the link with leave to create would make
  // the file outside the folder. The store has to refuse the write, and made must still be absent.
  fs::create_symlink(made, folder_ + "/HKEY_LOCAL_MACHINE.lock");
  EXPECT_NE(store.SetValue(RegHive::LocalMachine, kKey, "Value", RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_FALSE(fs::exists(made));
}

// A batch whose write fails says so at its end and keeps the old file; the
// store reads the file again afterwards.
TEST_F(RegistryTest, ABatchWhoseWriteFailsReportsItAtItsEnd) {
  RegistryStore store = MakeStore();
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastTool", RegValueData::Dword(1)), RegResult::Ok);
  const std::string before = HiveText();
  RegBatch batch(store);
  // Ok here means only that the change is held in memory; the disk isn't touched before End, so
  // End is the one call that can report the failure.
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastTool", RegValueData::Dword(2)), RegResult::Ok);
  {
    const torvik_test::FailingWrites failing;
    EXPECT_EQ(batch.End(), RegResult::WriteFailed);
  }
  EXPECT_EQ(HiveText(), before);
  RegValueData got;
  // The change the batch held is dropped after the failed write, so the same store answers 1
  // again, in agreement with the file.
  ASSERT_EQ(store.QueryValue(kHkcu, kKey, "LastTool", got), RegResult::Ok);
  EXPECT_EQ(got.AsDword(), 1u);
}

TEST_F(RegistryTest, DamagedLinesAreSkippedReportedAndKept) {
  // Lines are counted from 1, the comment included. The numbers at the right are those the store
  // must report; the lines without one are good and must be read in spite of their neighbours.
  const std::string damaged =
      "; comment\r\n"
      "\"orphan\"=dword:1\r\n"                   // 2: before any key
      "[Software\\Vantra\\Torvik]\r\n"
      "\"LastTool\"=dword:00000007\r\n"
      "\"bad escape\"=\"a\\qb\"\r\n"             // 5
      "\"bad hex\"=hex:01,zz\r\n"                // 6
      "\"unterminated\"=\"abc\r\n"               // 7
      "garbage line\r\n"                         // 8
      "\"trailing\"=dword:1 junk\r\n"            // 9
      "\"toolong\"=dword:123456789\r\n"          // 10
      "   \"LastDir\"=\"C:\\\\x\"   \n"          // LF only, blanks around
      "[Broken%zz]\r\n"                          // 12
      "\"lost\"=dword:2\r\n"                     // 13: under the broken key
      "[Software\\Other]\r\n"
      "\"Cut\"=hex:01,0";                        // last line without its end
  PutHiveText(damaged);
  RegistryStore store = MakeStore();
  RegValueData got;
  ASSERT_EQ(store.QueryValue(kHkcu, kKey, "LastTool", got), RegResult::Ok);
  EXPECT_EQ(got.AsDword(), 7u);
  ASSERT_EQ(store.QueryValue(kHkcu, kKey, "LastDir", got), RegResult::Ok);
  EXPECT_EQ(got.AsString(), "C:\\x");
  // The file ends within the last byte, and its single digit counts as a whole one: 01,0 gives the
  // bytes 01 and 00.
  ASSERT_EQ(store.QueryValue(kHkcu, "Software\\Other", "Cut", got), RegResult::Ok);
  EXPECT_EQ(got, RegValueData::Binary(std::string("\x01\x00", 2)));
  EXPECT_EQ(ValueNames(store, kKey), (std::vector<std::string>{"LastTool", "LastDir"}));

  std::vector<int32_t> lines;
  for (const RegFileProblem& problem : problems_) {
    lines.push_back(problem.line);
    EXPECT_EQ(problem.file, store.HiveFilePath(kHkcu));
  }
  EXPECT_EQ(lines, (std::vector<int32_t>{2, 5, 6, 7, 8, 9, 10, 12, 13}));
  EXPECT_EQ(problems_[4].text, "garbage line");

  // The next write keeps the damaged file beside the hive.
  ASSERT_EQ(store.SetValue(kHkcu, kKey, "LastTool", RegValueData::Dword(8)), RegResult::Ok);
  EXPECT_EQ(FileText(store.HiveFilePath(kHkcu) + ".damaged"), damaged);
  // Cleared so that only what the fresh store reports counts: the rewritten hive must hold no
  // damaged line any more.
  problems_.clear();
  RegistryStore fresh = MakeStore();
  ASSERT_EQ(fresh.QueryValue(kHkcu, kKey, "LastDir", got), RegResult::Ok);
  EXPECT_TRUE(problems_.empty());
}

// '\\' separates key names, so a key line whose escapes decode to one is
// damaged: taken as one name, the next save would move its values elsewhere.
TEST_F(RegistryTest, KeyLineWithAnEscapedBackslashIsDamaged) {
  // %5C and %5c are both the backslash. The first key line would decode to a\b, a key b below a,
  // and the second to a lone separator, which names the root of the hive.
  const std::string damaged =
      "[a%5Cb]\r\n"
      "\"moved\"=dword:1\r\n"
      "[%5c]\r\n"
      "\"onto the root\"=dword:2\r\n"
      "[Software]\r\n"
      "\"kept\"=dword:3\r\n";
  PutHiveText(damaged);
  RegistryStore store = MakeStore();
  // This write is the store's first use of the hive, so it has to read the file, report the damage
  // and keep the copy all in one call.
  ASSERT_EQ(store.SetValue(kHkcu, "Software", "kept", RegValueData::Dword(4)), RegResult::Ok);
  std::vector<int32_t> lines;
  for (const RegFileProblem& problem : problems_) lines.push_back(problem.line);
  EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(FileText(store.HiveFilePath(kHkcu) + ".damaged"), damaged);

  RegistryStore fresh = MakeStore();
  EXPECT_EQ(SubKeys(fresh, ""), std::vector<std::string>{"Software"});
  EXPECT_EQ(ValueNames(fresh, ""), std::vector<std::string>{});
  EXPECT_EQ(ValueNames(fresh, "Software"), std::vector<std::string>{"kept"});
}

TEST_F(RegistryTest, InstalledRegistryReplacesTheStore) {
  RegistryStore store = MakeStore();
  SetRegistry(&store);
  EXPECT_EQ(&GetRegistry(), &store);
  // The installed registry is held by address, so it has to be taken out before the local store is
  // destroyed. GetRegistry still returns a registry afterwards, just another one.
  SetRegistry(nullptr);
  EXPECT_NE(&GetRegistry(), &store);
}

TEST(WindowsRootDirTest, EnvironmentChoosesTheFolder) {
  // TORVIK_WINDOWS_ROOT goes first and is used as it stands but for a slash at its end; next comes
  // XDG_DATA_HOME, and last HOME with .local/share below it. A relative XDG_DATA_HOME is ignored,
  // so the third case falls through to HOME.
  const struct {
    const char* root;
    const char* data_home;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/srv/win/", "/data", "/home/u", "/srv/win"},
      {"", "/data", "/home/u", "/data/torvik-windows"},
      {nullptr, "relative", "/home/u", "/home/u/.local/share/torvik-windows"},
      {nullptr, nullptr, "/home/u/", "/home/u/.local/share/torvik-windows"},
  };
  const char* const names[] = {"TORVIK_WINDOWS_ROOT", "XDG_DATA_HOME", "HOME"};
  // The values are copied because setenv and unsetenv may invalidate the pointers getenv returned.
  // had keeps an unset variable apart from an empty one, so each can be put back as it was.
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(names[i]);
    had[i] = value != nullptr;
    if (had[i]) saved[i] = value;
  }
  for (const auto& c : cases) {
    const char* values[] = {c.root, c.data_home, c.home};
    for (int i = 0; i < 3; ++i) {
      // A null stands for a variable that isn't set, and it has to be removed explicitly or the
      // value of the case before would remain.
      if (values[i] != nullptr) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    EXPECT_EQ(WindowsRootDir(), c.expected);
  }
  // The environment belongs to the whole process, so later tests would otherwise look for their
  // folder under the paths of the last case.
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      setenv(names[i], saved[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace platform
