// Binding the older product libraries: the entry table, the managers, the
// calls of missing libraries and entries, and a group of libraries.
#include <velinst/bv_dll_interface.h>

#include <bvc/exceptions.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

using velinst::BvDllInterface;
using velinst::BvGroupDllInterface;

// Checks how product libraries are bound when bvbas6.dll is the one library placed in the system
// directory. The constructor sets up that state anew for each fixture test, and the tests then ask
// for this name or for names that have no file. They cover a single library, a group of libraries,
// the interface built from registry records and the package that hands an interface out. The last
// test needs no system and checks the slot table alone.
class LegacyBindingTest : public ::testing::Test {
 protected:
  LegacyBindingTest() {
    // The layout comes first because copy_file throws when the target's directory does not exist.
    // EXPECT is used since the ASSERT macros of gtest cannot return from a constructor.
    EXPECT_TRUE(platform::CreateStandardWindowsLayout());
    std::filesystem::copy_file(PRODUCT_LIBRARY_FIXTURE, platform::HostPathOf("C:\\WINDOWS\\SYSTEM32\\bvbas6.dll"));
  }

  platform::WindowsSystemForTest system_;
};

TEST_F(LegacyBindingTest, AGroupWithoutLibrariesHasNoMembersAndAnswersCannotFindLibrary) {
  // Commas and semicolons both separate names here. With no member loaded, calls answer with an
  // error code, while the index operator throws because it has no reference to return.
  BvGroupDllInterface group("bvioa6.dll,bvkey6.dll;bvhdw6.dll");
  EXPECT_FALSE(group.isLoaded());
  EXPECT_EQ(group.withManagers(velinst::kBvErrorMgr), nullptr);
  EXPECT_EQ(group.stopKernel(), velinst::BVERROR_CANNOT_FIND_LIBRARY);
  EXPECT_THROW(group["bvioa6"], BVC::XError);
  BvDllInterface none("missing.dll");
  EXPECT_FALSE(none.isLoaded());
  EXPECT_EQ(none.call(30), velinst::BVERROR_CANNOT_FIND_LIBRARY);
}

TEST_F(LegacyBindingTest, ALibraryOfTheErrorManagerOnly) {
  BvDllInterface library("bvbas6.dll");
  ASSERT_TRUE(library.isLoaded());
  EXPECT_EQ(library.managerFlags(), velinst::kBvErrorMgr);
  EXPECT_EQ(library.withManagers(velinst::kBvErrorMgr), &library);
  // 0x3 asks for two flag bits. The library does not cover them both, so the answer is null and
  // not a partial match.
  EXPECT_EQ(library.withManagers(0x3), nullptr);
  EXPECT_EQ(library.call(30), velinst::BVERROR_FUNCTION_NOT_AVAILABLE);
  EXPECT_EQ(library.openDriver(0x1234), 0x1234u);
  // The same call now gives another code than before openDriver, so the order of these lines
  // matters.
  EXPECT_EQ(library.call(30), velinst::BVERROR_CANNOT_FIND_ADDRESS);
  EXPECT_EQ(library.managerFlags(), velinst::kBvErrorMgr);
  // The entry count itself is already out of range and is refused.
  EXPECT_FALSE(library.bind(velinst::kBvEntryCount));
  EXPECT_TRUE(library.bind(1));
  EXPECT_EQ(library.byName("BVBAS"), &library);
  EXPECT_EQ(library.byName("bvioa"), nullptr);
  // Unloading comes last, since every later call on this object answers that the library cannot be
  // found.
  library.unload();
  EXPECT_FALSE(library.isLoaded());
  EXPECT_EQ(library.startKernel(), velinst::BVERROR_CANNOT_FIND_LIBRARY);
}

TEST_F(LegacyBindingTest, AGroupTakesTheEntriesOfItsLoadedMembers) {
  BvGroupDllInterface group("bvbas6.dll,bvioa6.dll");
  ASSERT_EQ(group.members().size(), 1u);
  EXPECT_EQ(group.libraryName(), "bvbas6.dll");
  EXPECT_EQ(group.withManagers(velinst::kBvErrorMgr), &group);
  EXPECT_EQ(group.startKernel(), 0u);
  // The index finds the member whatever the case of the name and without ".dll", and returns the
  // member itself, not the group.
  EXPECT_EQ(&group["BVBAS6"], group.members()[0].get());
}

TEST_F(LegacyBindingTest, TheInstalledProductsGiveOneGroupPerLibraryList) {
  const auto putLibraries = [](const char* product, const char* list) {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kMakerKey), BVC::String("Products\\") + product);
    key.open(true);
    BVC::RegValue(key, "Libraries").setString(list);
  };
  // With no records yet the interface still exists and answers with an error code, so callers need
  // no null check.
  EXPECT_EQ(velinst::createProductInterface()->startKernel(), velinst::BVERROR_CANNOT_FIND_LIBRARY);
  putLibraries("A", "bvioa6.dll,bvbas6.dll");
  putLibraries("B", "bvbas6.dll,bvtmr6.dll");
  putLibraries("C", "bvx.dll;bvy.dll");
  // A and B share bvbas6.dll, so their lists merge into one, sorted and without the repeat. C
  // shares no library with them and keeps its own list, semicolon included.
  EXPECT_EQ(velinst::productLibraryLists(),
            (std::vector<std::string>{"bvbas6.dll,bvioa6.dll,bvtmr6.dll", "bvx.dll;bvy.dll"}));
  EXPECT_EQ(velinst::productLibraryLists({"C", "none"}), std::vector<std::string>{"bvx.dll;bvy.dll"});

  const std::unique_ptr<velinst::BvMultiDllInterface> products = velinst::createProductInterface();
  // There are two lists but one member: neither bvx.dll nor bvy.dll can be loaded, so C's list
  // adds nothing.
  ASSERT_EQ(products->members().size(), 1u);
  EXPECT_EQ(products->libraryName(), "bvbas6.dll");
  EXPECT_EQ(products->withManagers(velinst::kBvErrorMgr), products.get());
  EXPECT_EQ(products->stopKernel(), 0u);
  EXPECT_EQ(products->openDriver(0), 0u);
  EXPECT_EQ(products->call(30), velinst::BVERROR_FUNCTION_NOT_AVAILABLE);
  EXPECT_TRUE(products->bind(1));
  EXPECT_FALSE(products->bind(30));
}

// A package hands out its interface, which it does not own; without one it throws.
TEST_F(LegacyBindingTest, APackageHandsOutItsInterface) {
  const velinst::BvPackage none;
  EXPECT_EQ(none.libraryName(), "");
  try {
    none.dll();
    // Without this line the test would pass silently if dll() returned.
    ADD_FAILURE() << "no interface, no throw";
  } catch (const BVC::XError& error) {
    EXPECT_EQ(error.code(), velinst::BVERROR_FUNCTION_NOT_AVAILABLE);
    EXPECT_STREQ(error.message(), "BvPackage::dll");
  }
  BvGroupDllInterface group("bvbas6.dll");
  const velinst::BvPackage package(&group, 0x4);
  EXPECT_EQ(&package.dll(), &group);
  EXPECT_EQ(package.libraryName(), "bvbas6.dll");
  EXPECT_EQ(package.flags(), 0x4u);
}

TEST(LegacyEntryTable, SlotsCallTheirEntries) {
  EXPECT_EQ(velinst::kBvEntries[30].name, std::string("BV_createSharedMem"));
  EXPECT_EQ(velinst::kBvEntries[78].name, std::string("BV_execPortCommand"));
  // Slot and entry numbers differ in places: slot 34 calls entry 35, slot 37 calls entry 34, and
  // 60 and 61 change places, while 1, 33 and 78 keep their number.
  const std::pair<std::uint32_t, std::uint32_t> slots[] = {{1, 1},   {33, 33}, {34, 35}, {37, 34}, {60, 61},
                                                            {61, 60}, {64, 67}, {69, 66}, {72, 74}, {77, 73}, {78, 78}};
  for (const auto& [slot, entry] : slots) EXPECT_EQ(BvDllInterface::entryOfSlot(slot), entry) << slot;
}

}  // namespace
