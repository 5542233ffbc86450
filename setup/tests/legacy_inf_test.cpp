// The legacy INF reader (its line rules, its written layout) and the
// reference counts of the installed products with the protection of shared
// registry entries.
#include <velinst/obs_prof.h>
#include <velinst/string_counter.h>

#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/windows_system_for_test.h"

namespace {

using velinst::ObsProf;

// Checks the INF profile first from plain text, then through files of a test system, and after
// that the counters that decide which registry keys an uninstall may delete. The two halves meet
// in protectSharedRegistry, which counts what the product records in the registry use and takes
// the lines of keys still in use out of the profile. Those records must therefore be written
// before the counting starts. Each test builds its own profile, counters and system.
TEST(ObsProfTest, ReadsEachKindOfLine) {
  struct Case {
    const char* line;
    const char* kind;
    const char* key;
    const char* value;
  };
  // A value is an int only if it is empty or all digits: "12a" and "-5" stay strings. A leading
  // zero means octal, so "012" gives 8 + 2 = 10. A comma before the equals sign makes the whole
  // line naked, as in "a,b=c", while "a=b,c" still splits into key and value. Spaces are kept on
  // both sides.
  const Case cases[] = {
      {"Key=012", "int", "Key", "10"},         {"Key=", "int", "Key", "0"},
      {"Key=12a", "string", "Key", "12a"},     {"a,b=c", "naked", "", "a,b=c"},
      {"a=b,c", "string", "a", "b,c"},         {"bvold.sys", "naked", "", "bvold.sys"},
      {" Key = x ", "string", " Key ", " x "}, {"Key=-5", "string", "Key", "-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ObsProf profile;
    profile.readText(std::string("[S]\n") + c.line + "\n");
    ASSERT_NE(profile.section("S"), nullptr);
    ASSERT_EQ(profile.section("S")->items().size(), 1u);
    const velinst::ObsProfItem& item = *profile.section("S")->items()[0];
    // "string" is what remains when both casts fail, so an item of some further type would be
    // reported as a string too.
    const char* kind = dynamic_cast<const velinst::ObsProfNakedItem*>(&item)  ? "naked"
                       : dynamic_cast<const velinst::ObsProfIntItem*>(&item) ? "int"
                                                                             : "string";
    EXPECT_STREQ(kind, c.kind);
    EXPECT_EQ(item.key(), c.key);
    EXPECT_EQ(item.valueText(), c.value);
  }
}

TEST(ObsProfTest, SectionsCommentsAndRepeatedLines) {
  ObsProf profile;
  profile.readText("head\n[A]\n; note\nx\n\n\nx\n[B\ny=1\n[A]\nz\n");
  // Lines before the first header go to a section with an empty name. The comment, the blank lines
  // and the second x are dropped, "[B" opens B without its closing bracket, and the second [A]
  // adds z to the first one.
  EXPECT_EQ(profile.text(), "[]\nhead\n\n[A]\nx\nz\n\n[B]\ny=1\n\n");
  // A already holds x, and the lists below still show it once.
  profile.addNaked("A", "x");
  profile.addString("C", "k", "v");
  profile.addInt("C", "n", 7);
  // The lines follow the order in which the sections are named, so C comes before A although it
  // was added later.
  EXPECT_EQ(profile.sectionsLines("C,A", false), (std::vector<std::string>{"k=v", "n=7", "x", "z"}));
  // With true, naming A twice still gives each of its lines once.
  EXPECT_EQ(profile.sectionsLines("A,A", true), (std::vector<std::string>{"x", "z"}));
  ASSERT_NE(profile.findItem("B", "y"), nullptr);
  EXPECT_EQ(profile.findItem("B", "y")->valueText(), "1");
  // Section names are matched with regard to case, unlike the names in StringCounter.
  EXPECT_EQ(profile.findItem("b", "y"), nullptr);
}

TEST(ObsProfTest, WritesCrLfAndKeepsAnEmptiedSectionAsABareHeader) {
  platform::WindowsSystemForTest system;
  system.put("in.inf", "[Install]\r\nCopyFiles=Files\r\n[Files]\r\na.dll\r\n");
  ObsProf profile("C:\\in.inf");
  ASSERT_TRUE(profile.read());
  velinst::ObsProfSection& install = *profile.section("Install");
  // Removes the item by its pointer, not by its key. The section then has no lines, but its header
  // and the blank line after it are still written.
  install.remove(install.items()[0].get());
  ASSERT_TRUE(profile.write("C:\\out.inf"));
  EXPECT_EQ(system.contents("out.inf"), "[Install]\r\n\r\n[Files]\r\na.dll\r\n\r\n");
  EXPECT_FALSE(ObsProf("C:\\none.inf").read());
}

TEST(ObsProfTest, ReadsTheWholeOfALongFile) {
  platform::WindowsSystemForTest system;
  std::string text = "[S]\r\n";
  // The loop runs on the size of the text, so that the last line lies beyond 65536 bytes and a
  // reader with a 64 KB limit would miss it.
  for (int line = 0; text.size() < 70000; ++line) text += "line" + std::to_string(line) + "\r\n";
  text += "last=yes\r\n";
  system.put("long.inf", text);
  ObsProf profile("C:\\long.inf");
  ASSERT_TRUE(profile.read());
  ASSERT_NE(profile.findItem("S", "last"), nullptr);
}

TEST(StringCounterTest, CountsNamesWithoutRegardToCase) {
  velinst::StringCounter counter;
  EXPECT_EQ(counter.add("a.sys"), 1u);
  EXPECT_EQ(counter.add("A.SYS"), 1u);
  // The result of add is not the use count: a.sys has been added twice by now, yet the answers
  // were 1 and 1, and b.sys gets 2.
  EXPECT_EQ(counter.add("b.sys"), 2u);
  EXPECT_EQ(counter.count("A.sys"), 2u);
  counter.release("a.sys");
  EXPECT_EQ(counter.count("a.sys"), 1u);
  counter.release("a.sys");
  // Releasing an unknown name changes nothing and leaves no entry behind. As a.sys was dropped at
  // its last release, only b.sys remains.
  counter.release("unknown");
  EXPECT_EQ(counter.count("a.sys"), 0u);
  EXPECT_EQ(counter.items().size(), 1u);
}

void putRecord(const std::string& path, const char* name, const char* text) {
  BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kMakerKey), path.c_str());
  key.open(true);
  BVC::RegValue(key, name).setString(text);
}

TEST(ReferenceCountTest, APackageOfTwoProductsKeepsItsKeyAtTheFirstRemoval) {
  platform::WindowsSystemForTest system;
  putRecord("Installation\\Products\\One", "Files", "a.sys,shared.dll");
  putRecord("Installation\\Products\\One", "Packages", "P");
  putRecord("Installation\\Products\\Two", "Files", "shared.dll");
  putRecord("Installation\\Products\\Two", "Packages", "P,Q");
  putRecord("Installation\\Packages\\P", "Drivers", "D");
  putRecord("Installation\\Drivers\\D", "Files", "d.sys");

  ObsProf profile;
  profile.readText(
      "[UnInstall.nt]\nDelReg=Keys\n[Keys]\n"
      "HKLM,SOFTWARE\\Brenvo\\Installation\\Packages\\P\n"
      "HKLM,SOFTWARE\\Brenvo\\Installation\\Packages\\Q\n"
      "HKLM,SOFTWARE\\Brenvo\\Installation\\Drivers\\D\n");
  // The counters start empty, as protectSharedRegistry does the counting itself.
  velinst::LegacyCounters counters;
  velinst::protectSharedRegistry(profile, "UnInstall.nt", counters);

  EXPECT_EQ(counters.files.count("shared.dll"), 2u);
  // No product lists d.sys directly. It is reached through P and D, once from One and once from
  // Two.
  EXPECT_EQ(counters.files.count("d.sys"), 2u);
  // P was counted twice and its DelReg line releases one use, which leaves 1, so the line goes. D
  // fares the same. Q drops from 1 to 0, so its line stays and the key may be deleted.
  EXPECT_EQ(counters.packages.count("P"), 1u);
  EXPECT_EQ(counters.packages.count("Q"), 0u);
  EXPECT_EQ(counters.drivers.count("D"), 1u);
  EXPECT_EQ(profile.sectionLines("Keys", false),
            std::vector<std::string>{"HKLM,SOFTWARE\\Brenvo\\Installation\\Packages\\Q"});
  EXPECT_NE(profile.findItem("UnInstall.nt", "DelReg"), nullptr);
}

// Each package of a level lists every package of the next one: a repeated,
// not cyclic, record whose paths grow as fan-out to the power of depth. Each
// key counts once for its product, so the walk stays short and the deepest
// file is used once, by the one product.
TEST(ReferenceCountTest, ARepeatedRecordCountsEachKeyOnce) {
  platform::WindowsSystemForTest system;
  constexpr int kFanOut = 8;
  constexpr int kDepth = 5;
  // Gives the list of one level, for example "Products2_0,Products2_1" and so on up to
  // "Products2_7".
  const auto level = [](int depth) {
    std::string names;
    for (int index = 0; index < kFanOut; ++index) {
      names += (index > 0 ? "," : "") + std::string("Products") + std::to_string(depth) + "_" + std::to_string(index);
    }
    return names;
  };
  putRecord("Installation\\Products\\Big", "Packages", level(1).c_str());
  // Stops one level early, because the deepest packages list a file and no further packages.
  for (int depth = 1; depth < kDepth; ++depth) {
    for (int index = 0; index < kFanOut; ++index) {
      const std::string key = "Installation\\Packages\\Products" + std::to_string(depth) + "_" + std::to_string(index);
      putRecord(key, "Packages", level(depth + 1).c_str());
    }
  }
  for (int index = 0; index < kFanOut; ++index) {
    putRecord("Installation\\Packages\\Products" + std::to_string(kDepth) + "_" + std::to_string(index), "Files",
              "deep.sys");
  }
  velinst::LegacyCounters counters;
  velinst::countInstalledProducts(counters);
  // Each of the eight deepest packages is walked once and adds one use. Following every path would
  // give 8 to the power of 5, or 32768.
  EXPECT_EQ(counters.files.count("deep.sys"), static_cast<std::uint32_t>(kFanOut));
  // The eight packages of level 2 each list this one, which makes 8 uses. Counted by paths it
  // would be 8 * 8 = 64.
  EXPECT_EQ(counters.packages.count("Products3_0"), static_cast<std::uint32_t>(kFanOut));
}

}  // namespace
