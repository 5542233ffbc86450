// Cabinets: made by the store-only writer, extracted into a test's own
// Windows root by the primitives, and refused when a name would escape the
// target folder or the cabinet is damaged.
#include <velinst/cabinet.h>
#include <velinst/installer.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_file_bytes.h"
#include "installer_for_test.h"
#include "support/test_data.h"

namespace {

using velinst::CabinetEntry;
using velinst::CabinetOutcome;
using velinst_test::InstallerTest;
namespace fs = std::filesystem;

// Paths take two forms here: the primitives get Windows paths such as C:\src\data.cab, while
// system_ takes the same place relative to C: with forward slashes, as in src/data.cab.
class CabinetTest : public InstallerTest {
 protected:
  // A fixture cabinet at C:\\src\\<name>.
  void putFixture(const std::string& name) {
    system_.put("src/" + name, velinst_test::hostFileBytes(torvik_test::TestData("fixtures/" + name)));
  }

  // A failed ASSERT leaves only this helper, and the calling test goes on. The check keeps an
  // empty cabinet from being stored as if it had been made.
  void putCabinet(const std::string& belowC, const std::vector<CabinetEntry>& entries) {
    const std::string bytes = velinst::StoredCabinetBytes(entries);
    ASSERT_FALSE(bytes.empty());
    system_.put(belowC, bytes);
  }
};

TEST_F(CabinetTest, ExtractsEveryFileIntoTheTargetFolder) {
  // More than one data block, and a file in a sub-folder.
  const std::string big(70000, 'x');
  // A cabinet data block holds at most 32768 bytes before compression, so the 70000 bytes need
  // three. The empty file checks that an entry without data is still created.
  putCabinet("src/data.cab", {{"a.sys", "driver"}, {"sub\\b.dll", big}, {"empty.txt", ""}});
  // The target is given with and without a closing backslash, and neither folder exists
  // beforehand.
  for (const char* target : {"C:\\dir", "C:\\dir2\\"}) {
    EXPECT_EQ(imp().extractCab("C:\\src\\data.cab", target), 0u) << target;
  }
  EXPECT_EQ(system_.contents("dir/a.sys"), "driver");
  EXPECT_EQ(system_.contents("dir/sub/b.dll"), big);
  EXPECT_TRUE(fs::exists(system_.host("dir/empty.txt")));
  EXPECT_EQ(system_.contents("dir2/a.sys"), "driver");
  // The iterator does not descend, so the three entries are a.sys, sub and empty.txt. A temporary
  // file left by the extraction would make a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(system_.host("dir")), fs::directory_iterator()), 3);  // nothing left over
}

TEST_F(CabinetTest, ExtractsACompressedFixtureIntoTheRoot) {
  putFixture("mszip.cab");  // MSZIP, three data blocks
  ASSERT_EQ(imp().extractCab("C:\\src\\mszip.cab", "C:\\WINDOWS\\system32\\drivers"), 0u);
  std::string notes;
  // The lines come to 91890 bytes, which is more than two blocks of 32768. The comparison
  // therefore covers decoding across block borders.
  for (int line = 0; line < 3000; ++line) notes += "line " + std::to_string(line) + " of the driver notes\r\n";
  // The target was written as system32 and is read back as SYSTEM32, so the test also relies on
  // letter case not mattering.
  EXPECT_EQ(system_.contents("WINDOWS/SYSTEM32/drivers/bvdrv.sys"), "MZ driver image");
  EXPECT_EQ(system_.contents("WINDOWS/SYSTEM32/drivers/docs/notes.txt"), notes);
}

TEST_F(CabinetTest, TheFixtureWithAnEscapingNameIsRefused) {
  putFixture("evil.cab");
  EXPECT_EQ(imp().extractCab("C:\\src\\evil.cab", "C:\\dir"), 0x10210000u);
  // The harmless file is missing too: one bad name refuses the whole cabinet.
  EXPECT_FALSE(fs::exists(system_.host("dir/good.txt")));
  EXPECT_FALSE(fs::exists(system_.host("evil")));
}

TEST_F(CabinetTest, MadeByThePrimitiveFromFilesByTheirNames) {
  system_.put("src/one.txt", "1");
  system_.put("src/deep/two.txt", "22");
  BVC::_Vector<BVC::String> files;
  files.pushBack("C:\\src\\one.txt");
  files.pushBack("C:\\src\\deep\\two.txt");
  ASSERT_EQ(imp().createCab("C:\\out.cab", files), 0u);
  ASSERT_EQ(imp().extractCab("C:\\out.cab", "C:\\back"), 0u);
  // The cabinet keeps bare file names, so two.txt comes back directly in the target folder and not
  // below "deep".
  EXPECT_EQ(system_.contents("back/one.txt"), "1");
  EXPECT_EQ(system_.contents("back/two.txt"), "22");

  // Two good files remain in the list, so this shows that a single missing one fails the whole
  // call.
  files.pushBack("C:\\src\\missing.txt");
  EXPECT_EQ(imp().createCab("C:\\out2.cab", files), velinst::BVERROR_FUNCTION_FAILED);
}

// The good file stands first in each cabinet, so its absence shows that names are checked before
// anything is placed. From C:\dir\in, "..\evil" would land in C:\dir and "\evil" in the root,
// hence the two places looked at.
TEST_F(CabinetTest, ANameThatEscapesPlacesNothing) {
  for (const char* name : {"..\\evil", "sub\\..\\..\\evil", "\\evil", "C:\\evil", "sub/../../evil", ". .\\evil"}) {
    putCabinet("src/bad.cab", {{"good.txt", "g"}, {name, "bad"}});
    EXPECT_EQ(imp().extractCab("C:\\src\\bad.cab", "C:\\dir\\in"), velinst::BVERROR_FUNCTION_FAILED) << name;
    EXPECT_FALSE(fs::exists(system_.host("dir/in/good.txt"))) << name;
    EXPECT_FALSE(fs::exists(system_.host("dir/evil"))) << name;
    EXPECT_FALSE(fs::exists(system_.host("evil"))) << name;
  }
  // The log must name the refused entry, so that a user can tell which one stopped the extraction.
  EXPECT_NE(log().find("..\\evil"), std::string::npos);
}

TEST_F(CabinetTest, AMissingOrDamagedCabinetFails) {
  // A missing cabinet has a code of its own, different from the one for a file that exists but
  // cannot be read.
  EXPECT_EQ(imp().extractCab("C:\\none.cab", "C:\\dir"), velinst::BVERROR_FILE_NOT_FOUND);
  system_.put("junk.cab", "not a cabinet");
  EXPECT_EQ(imp().extractCab("C:\\junk.cab", "C:\\dir"), velinst::BVERROR_FUNCTION_FAILED);

  // Cut inside the data: the header reads, the file does not decode.
  std::string cut = velinst::StoredCabinetBytes({{"a.sys", std::string(1000, 'a')}});
  // The 1000 data bytes end the file, so removing 500 leaves the header whole and half of the
  // data.
  cut.resize(cut.size() - 500);
  system_.put("cut.cab", cut);
  EXPECT_EQ(imp().extractCab("C:\\cut.cab", "C:\\dir"), velinst::BVERROR_FUNCTION_FAILED);
  // Whether the target folder itself was created is left open, but no partly written file may
  // remain in it.
  EXPECT_TRUE(!fs::exists(system_.host("dir")) || fs::is_empty(system_.host("dir")));

  // A damaged folder table sends the decoder to data of a cabinet it never
  // opened: a failure, not a crash.
  const std::string stray(
      "\x4d\x53\x43\x46\x00\x00\x00\x00\x69\x00\x00\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x00\x00\x00\x03\x01\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x5d\x00\x00\x00"
      "\x27\x00\x00\x00\x03\x01\x01\x00\x5a\x00\x00\x00\x00\x00\x00\x10\xdd\x00\x00\x00\x9a\x00\x01\x00\x00\x00\x00\x3b\x00\x00\x00\x00\x40\x20\x20\x20\x20\x20\x20\x20"
      "\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x20\x20\x20\x20\x20"
      "\x00\x00\x00\x00\x00\x00\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x67\x00\x00\x00\x64",
      183);
  // The string was built with an explicit length because its bytes include zeros, at which a plain
  // C string would end.
  system_.put("stray.cab", stray);
  EXPECT_EQ(imp().extractCab("C:\\stray.cab", "C:\\dir"), velinst::BVERROR_FUNCTION_FAILED);
}

// Dots are harmless as part of a longer name, as in "..a", but a component made of dots, or of
// dots and blanks, is refused. Both slashes separate components, and "x\.." is refused although it
// would lead back to the folder itself.
TEST(CabinetNameTest, SafeNamesStayInsideTheirFolder) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"a.sys", true},   {"sub\\b.dll", true}, {"..a", true},     {"a..", true},     {"", false},
      {"..", false},     {"...\\x", false},    {"x\\..", false},  {"/etc", false},   {"a:b", false},
      {"a*b", false},    {"a\tb", false},      {". .\\x", false}, {"sub/..\\x", false},
  };
  // EXPECT lets the loop go on after a mismatch, and the name in the message tells which case
  // failed.
  for (const auto& c : cases) EXPECT_EQ(velinst::IsSafeCabinetName(c.name), c.safe) << c.name;
}

}  // namespace
