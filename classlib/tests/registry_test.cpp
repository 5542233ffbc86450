// Tests of the registry classes on a store in a temporary folder: reading
// without creating, writing on destruction (and its failure), value forms,
// removing trees and empty keys, iterators, and gathering product records
// from a fixture hive.
#include <bvc/exceptions.h>
#include <bvc/reg_iter.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>
#include <platform/registry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_data.h"

namespace BVC {
namespace {

using platform::RegHive;
using platform::RegResult;

// Copies each String into a std::string so that results can be compared with a braced list and a
// mismatch prints readable elements.
std::vector<std::string> texts(const _Vector<String>& strings) {
  std::vector<std::string> result;
  for (const String& s : strings) result.emplace_back(s.text());
  return result;
}

// Every test gets its own store over a fresh temporary folder, installed as the process-wide
// registry while the test runs. The BVC classes work on it as the installed registry, whereas the
// tests also look into store_ directly, so a check of what was written does not lean on the class
// being tested.
class BvcRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hive is a copy, so a test that writes leaves the fixture itself as it was. store_
    // already exists at this point, so its contents become visible because the store reads the
    // hive file after construction.
    std::filesystem::copy_file(torvik_test::TestData("fixtures/registry/HKEY_LOCAL_MACHINE.txt"),
                               folder_.file("HKEY_LOCAL_MACHINE.txt"));
    platform::SetRegistry(&store_);
  }
  void TearDown() override {
    // Root keys are shared objects that can outlive one test. They are released while the store is
    // still installed, so the next test does not meet roots belonging to a store that is gone.
    releaseRootKeys();
    platform::SetRegistry(nullptr);
  }

  // Opening does not create the key, so this check can be repeated without changing the tree.
  bool storeHasKey(RegHive hive, const char* path) { return store_.OpenKey(hive, path) == RegResult::Ok; }
  void storeValue(const char* path, const char* name, const platform::RegValueData& data) {
    // A failed ASSERT leaves this helper but not the calling test, which goes on without the
    // value.
    ASSERT_EQ(store_.SetValue(RegHive::CurrentUser, path, name, data), RegResult::Ok);
  }
  RegKey userKey(const char* path) { return RegKey(&RegKey::root(RegKey::kCurrentUser), path); }

  // The order of these two members matters: store_ takes its path from folder_, and being declared
  // later it is destroyed first, before the folder goes.
  torvik_test::TempFolder folder_{"bvc-registry"};
  // A hive file line the store reports as a problem fails the running test and names the place,
  // instead of passing as missing data.
  platform::RegistryStore store_{folder_.path().string(), [](const platform::RegFileProblem& problem) {
                                   ADD_FAILURE() << problem.file << ":" << problem.line << " " << problem.reason;
                                 }};
};

TEST_F(BvcRegistry, ReadingAMissingKeyCreatesNothing) {
  RegKey key = userKey("Software\\Nothing\\Here");
  EXPECT_FALSE(key.exists());
  RegValue value = key.value("Name");
  EXPECT_EQ(value.getString(), nullptr);
  EXPECT_FALSE(value.exists());
  // counts() answers a missing key with zeros, whereas queryInfo(true) below turns the same state
  // into an exception.
  EXPECT_EQ(key.counts().sub_keys, 0u);
  try {
    key.queryInfo(true);
    ADD_FAILURE() << "no exception";
  } catch (const XRegistry& error) {
    EXPECT_EQ(error.code(), 0x10133000u);
    EXPECT_STREQ(error.message(), "Key 'Software\\Nothing\\Here' doesn't exist");
  }
  // Checking the topmost component is enough: had a read created any part of the path, "Software"
  // would now exist.
  EXPECT_FALSE(storeHasKey(RegHive::CurrentUser, "Software"));
}

TEST_F(BvcRegistry, DestroyedValueWritesThroughMissingKeys) {
  {
    RegKey key = userKey("Software\\New\\Deep");
    // Declared after its key, the value is destroyed first and can still use the key for its
    // write.
    RegValue count(key, "Count");
    count.setDword(0x12345678);
    EXPECT_EQ(count.getDword(), 0x12345678u);  // changed data is what reads see
    // Setting data touches neither the value nor the key path; both appear when the block ends.
    EXPECT_FALSE(storeHasKey(RegHive::CurrentUser, "Software\\New"));
  }
  platform::RegValueData stored;
  // Read from the store itself, so a value that lived on merely inside the BVC objects would not
  // pass.
  ASSERT_EQ(store_.QueryValue(RegHive::CurrentUser, "Software\\New\\Deep", "Count", stored), RegResult::Ok);
  EXPECT_EQ(stored, platform::RegValueData::Dword(0x12345678));

  RegKey again = userKey("Software\\New\\Deep");
  EXPECT_TRUE(again.open(true));
  // The value's write already created the whole path, so this open finds the key rather than
  // making it.
  EXPECT_FALSE(again.wasCreated());
  EXPECT_EQ(again.value("Count").getDword(), 0x12345678u);
}

TEST_F(BvcRegistry, ValueForms) {
  RegKey key = userKey("Software\\Forms");
  {
    // Both values reach the store when this block closes, so the objects below read stored data.
    RegValue text(key, "Text");
    text.setString("abc");
    RegValue list(key, "List");
    // The explicit count carries the embedded NULs: "one" and "two" with a NUL each are 8 bytes,
    // the closing NUL is the ninth, and "xyz" brings it to 12. The bytes behind the double NUL are
    // kept as well.
    list.setString("one\0two\0\0xyz", 12);
  }
  RegValue text(key, "Text");
  EXPECT_EQ(text.type(), RegValue::kText);
  EXPECT_EQ(text.size(), 4u);  // with its NUL
  EXPECT_STREQ(text.getString(), "abc");
  // A text read as a number gives 0; neither its digits nor its bytes are converted.
  EXPECT_EQ(text.getDword(), 0u);

  RegValue list(key, "List");
  EXPECT_EQ(list.type(), RegValue::kTextList);
  EXPECT_EQ(list.size(), 12u);
  // A list is not handed out as a single text, which would end at the first NUL; getData() and
  // size() give its bytes.
  EXPECT_EQ(list.getString(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.getData()), 12), std::string("one\0two\0\0xyz", 12));

  // 0x0B is a type for which the class has no form. The value still exists, but its type reads as
  // 0.
  storeValue("Software\\Forms", "Odd", {0x0B, "12345678"});
  // Size decides whether a value can be read: 4096 bytes are accepted, while 5000 bytes make it
  // look nonexistent although the store holds it.
  storeValue("Software\\Forms", "Big", platform::RegValueData::Binary(std::string(5000, 'x')));
  storeValue("Software\\Forms", "Fits", platform::RegValueData::Binary(std::string(4096, 'x')));
  RegValue odd(key, "Odd");
  EXPECT_TRUE(odd.exists());
  EXPECT_EQ(odd.type(), 0u);
  EXPECT_FALSE(RegValue(key, "Big").exists());
  EXPECT_TRUE(RegValue(key, "Fits").exists());

  RegValue gone(key, "Text");
  // remove() gives 0 on success and otherwise the store's result, as the second removal of "Text"
  // shows with NotFound.
  EXPECT_EQ(gone.remove(), 0);
  EXPECT_FALSE(gone.exists());
  EXPECT_FALSE(RegValue(key, "Text").exists());
  EXPECT_EQ(RegValue(key, "Text").remove(), static_cast<std::int32_t>(RegResult::NotFound));
}

TEST_F(BvcRegistry, DestructorThrowsWriteErrorsUnlessUnwinding) {
  RegKey key = userKey("Software\\Refused");
  const String too_long_name(std::string(16384, 'n').c_str());  // the store takes at most 16383 bytes
  bool thrown = false;
  try {
    // The write happens as this object leaves the try block, so the exception comes out of its
    // destructor and is caught just below.
    RegValue value(key, too_long_name);
    value.setDword(1);
  } catch (const XRegistry& error) {
    thrown = true;
    // The base names the failed operation and the low bits hold the result: 0x10134000 | 87 is
    // 0x10134057.
    EXPECT_EQ(error.code(), 0x10134000u | 87u);
    // rfind with position 0 tests for a prefix, which spares the test from depending on how much
    // of the long name the message holds.
    EXPECT_EQ(std::string(error.message()).rfind("Cannot write registry data 'nnn", 0), 0u);
  }
  EXPECT_TRUE(thrown);

  bool first_arrived = false;
  try {
    RegValue value(key, too_long_name);
    value.setDword(1);
    // The value still has unwritten data here, so its destructor fails during unwinding. A second
    // exception at that moment would end the program through std::terminate, hence the write error
    // is dropped and "first" arrives.
    throw std::runtime_error("first");
  } catch (const std::runtime_error& error) {
    first_arrived = std::string(error.what()) == "first";
  }
  EXPECT_TRUE(first_arrived);

  // A key the store cannot create fails the write before the value is set.
  RegKey unnamed = userKey((std::string(300, 'k') + "\\Sub").c_str());
  RegValue value(unnamed, "Name");
  value.setDword(1);
  try {
    value.write();
    ADD_FAILURE() << "no exception";
  } catch (const XRegistry& error) {
    // The base differs from the 0x10134000 above, which tells a key that could not be created from
    // a value that could not be written.
    EXPECT_EQ(error.code(), 0x10131000u | 87u);
  }
  value.remove();  // nothing left to write when the value goes
}

TEST_F(BvcRegistry, RemoveDeletesTreesOnlyWhenRecursive) {
  // Setting a value creates the missing keys on its path, here Tree and A as well as B.
  storeValue("Software\\Tree\\A\\B", "v", platform::RegValueData::Dword(1));
  storeValue("Software\\Tree\\C", "v", platform::RegValueData::Dword(2));
  RegKey tree = userKey("Software\\Tree");
  // With subkeys present the plain removal refuses as a whole and leaves even the deepest key in
  // place.
  EXPECT_FALSE(tree.remove(false));
  EXPECT_TRUE(storeHasKey(RegHive::CurrentUser, "Software\\Tree\\A\\B"));
  EXPECT_TRUE(tree.remove(true));
  EXPECT_FALSE(storeHasKey(RegHive::CurrentUser, "Software\\Tree"));
  EXPECT_TRUE(storeHasKey(RegHive::CurrentUser, "Software"));
  EXPECT_FALSE(tree.remove(true));  // gone already
  // A root key is refused even with the recursive flag, and nothing below it is touched.
  EXPECT_FALSE(RegKey::root(RegKey::kCurrentUser).remove(true));
  EXPECT_TRUE(storeHasKey(RegHive::CurrentUser, "Software"));
}

TEST_F(BvcRegistry, RemoveEmptyClearsEmptyBranchesBottomUp) {
  // Below T, A holds an empty B and a C with a value, D and H are empty, and E leads through F to
  // an empty G.
  ASSERT_EQ(store_.CreateKey(RegHive::CurrentUser, "Software\\T\\A\\B"), RegResult::Ok);
  storeValue("Software\\T\\A\\C", "kept", platform::RegValueData::Dword(1));
  ASSERT_EQ(store_.CreateKey(RegHive::CurrentUser, "Software\\T\\D"), RegResult::Ok);
  ASSERT_EQ(store_.CreateKey(RegHive::CurrentUser, "Software\\T\\E\\F\\G"), RegResult::Ok);
  ASSERT_EQ(store_.CreateKey(RegHive::CurrentUser, "Software\\T\\H"), RegResult::Ok);

  RegKey top = userKey("Software\\T");
  // The result speaks of T itself: it stays because A\C holds a value, although its empty branches
  // are gone.
  EXPECT_FALSE(top.removeEmpty());
  // H sorts behind D and E, which are both deleted, so a walk that lost its place after a deletion
  // would leave it behind. E can go once G and then F have gone.
  for (const char* gone : {"Software\\T\\A\\B", "Software\\T\\D", "Software\\T\\E", "Software\\T\\H"}) {
    EXPECT_FALSE(storeHasKey(RegHive::CurrentUser, gone)) << gone;
  }
  EXPECT_TRUE(storeHasKey(RegHive::CurrentUser, "Software\\T\\A\\C"));

  // This was the last value in the tree, so now C, A and T become empty one after another and the
  // result is true.
  ASSERT_EQ(store_.DeleteValue(RegHive::CurrentUser, "Software\\T\\A\\C", "kept"), RegResult::Ok);
  EXPECT_TRUE(top.removeEmpty());
  EXPECT_FALSE(storeHasKey(RegHive::CurrentUser, "Software\\T"));
  EXPECT_FALSE(top.removeEmpty());  // a missing key is not removed again
}

TEST_F(BvcRegistry, RootsAndPaths) {
  const struct {
    std::uint32_t selector;
    const char* name;
  } roots[] = {{0, "HKLM\\SOFTWARE\\Brenvo"}, {16, "HKCR"}, {32, "HKCU"}, {64, "HKLM"}, {128, "HKUS"}, {48, ""}};
  for (const auto& root : roots) EXPECT_STREQ(RegKey::rootName(root.selector).text(), root.name) << root.selector;
  // Keys keep the address of their root, as userKey() passes it, so repeated calls must give the
  // same object.
  EXPECT_EQ(&RegKey::root(64), &RegKey::root(64));
  try {
    RegKey::root(48);
    ADD_FAILURE() << "no exception";
  } catch (const XRegistry& error) {
    EXPECT_EQ(error.code(), 0x10135000u);
    EXPECT_STREQ(error.message(), "bad key shortcut");
  }

  RegKey x(&RegKey::root(RegKey::kLocalMachine), "SOFTWARE\\X");
  EXPECT_STREQ(x.path(true).text(), "HKLM\\SOFTWARE\\X");
  EXPECT_STREQ(x.path(false).text(), "SOFTWARE\\X");
  // This root lies below a hive, so its own name already has several components and subKey()
  // appends to them.
  EXPECT_STREQ(RegKey::root(RegKey::kMakerKey).subKey("Products").path(true).text(),
               "HKLM\\SOFTWARE\\Brenvo\\Products");
}

TEST_F(BvcRegistry, IteratorsWalkSubKeysAndValues) {
  EXPECT_EQ(texts(RegKey::subKeyNames("Products")), (std::vector<std::string>{"Alpha", "Beta"}));

  RegKey alpha = RegKey::root(RegKey::kMakerKey).subKey("Products\\Alpha");
  std::vector<std::string> names;
  // The end iterator is built from the key's counts and reached after the last value. Values come
  // in the order of the hive, not sorted.
  for (RegValueIter it(alpha), end(alpha.counts()); !it.equals(end); ++it) names.emplace_back(it->name().text());
  EXPECT_EQ(names, (std::vector<std::string>{"Version", "Files", "Packages", "Drivers", "Modules"}));

  RegValueIter past(alpha);
  // Five steps lead past the five values. Stepping there raises nothing; the failure comes with
  // current().
  past.next().next().next().next().next();
  try {
    past.current();
    ADD_FAILURE() << "no exception";
  } catch (const XRegistry& error) {
    EXPECT_EQ(error.code(), 0x10138000u | 259u);
  }
  RegKey missing = alpha.subKey("Missing");
  try {
    RegKeyIter(missing).current();
    ADD_FAILURE() << "no exception";
  } catch (const XRegistry& error) {
    EXPECT_EQ(error.code(), 0x10137000u);
    EXPECT_STREQ(error.message(), "parent key doesn't exist");
  }
}

TEST_F(BvcRegistry, GatherValuesFollowsTheRecords) {
  // The names are records of the first kind in the list, and each further kind is reached through
  // the records found so far. Gamma has no record and adds nothing. Comma and semicolon both
  // separate kinds.
  const struct {
    const char* value_name;
    std::vector<String> names;
    const char* list;
    // Sorting also removes duplicates: the unsorted first case has common.dll twice and mody.rtm
    // three times, the sorted one has each once.
    bool sort;
    // "Missing" appears among the drivers because the name is merely collected there; with no
    // Drivers kind in that list, no record is looked up for it.
    std::vector<std::string> expected;
  } cases[] = {
      // Alpha's own files, then its packages' (with their drivers and modules), then its drivers', then its modules'.
      {"Files", {"Alpha"}, "Products,Packages,Drivers,Modules", false,
       {"alpha.exe", "common.dll", "base.dll", "common.dll", "drvb.sys", "mody.rtm", "extra.dll", "drva.sys",
        "mody.rtm", "drva.sys", "mody.rtm", "modx.rtm"}},
      {"Files", {"Alpha", "Beta", "Gamma"}, "Products;Packages;Drivers;Modules", true,
       {"alpha.exe", "base.dll", "beta.exe", "common.dll", "drva.sys", "drvb.sys", "extra.dll", "modx.rtm",
        "mody.rtm"}},
      {"Drivers", {"Alpha"}, "Products,Packages", true, {"DrvA", "DrvB", "Missing"}},
      {"ServiceName", {"Alpha"}, "Products,Packages,Drivers", true, {}},  // a number is no list
      {"Files", {"Beta"}, "Products", false, {"beta.exe", "common.dll"}},
      {"", {"Alpha"}, "Products", false, {}},
      {"Files", {}, "Products", false, {}},
      {"Files", {"Alpha"}, "", false, {}},
  };
  for (const auto& c : cases) {
    const _Vector<String> names(c.names.begin(), c.names.end());
    EXPECT_EQ(texts(RegKey::gatherValues(c.value_name, names, c.list, c.sort)), c.expected)
        << c.value_name << " over " << c.list;
  }
}

}  // namespace
}  // namespace BVC
