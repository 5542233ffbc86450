// The profile's reading rules, the equal-line rule, its lookups and its written form.
#include <velinst/profile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profile_text.h"
#include "platform/tests/windows_root_for_test.h"

namespace {

using velinst::Profile;
using velinst_test::itemKind;
using velinst_test::readText;
using velinst_test::writtenText;

std::vector<std::string> sectionItems(const Profile& profile, const char* section) {
  std::vector<std::string> lines;
  const velinst::ProfileSection* found = profile.findSection(section);
  if (found == nullptr) return lines;
  for (const auto& item : found->items()) lines.push_back(item->key().text() + std::string("|") + itemKind(item.get()));
  return lines;
}

TEST(ProfileReadTest, TypesEachLineByItsValue) {
  Profile profile;
  readText(profile, "[S]\na=1\nb=0x10\nc=x\nd=\ne\nf=010\ng=09\nh=-5\ni=0x\nj=99999999999\n");
  EXPECT_EQ(sectionItems(profile, "S"),
            (std::vector<std::string>{"a|int:1", "b|int:16", "c|text:x", "d|naked:d", "e|naked:e", "f|int:8",
                                      "g|int:0", "h|text:-5", "i|int:0", "j|int:2147483647"}));
}

// A NUL byte is no text: the line that holds one is left out whole and
// counted, never cut at the NUL or split into two lines there; the lines
// around it are read as they are.
TEST(ProfileReadTest, ALineWithANulByteIsLeftOutWholeAndCounted) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    std::vector<std::string> items;
    std::vector<int> nulLines;
  } cases[] = {
      {"[S]\na=1\nb=x\0c=9\nd=4\n"s, {"a|int:1", "d|int:4"}, {3}},
      {"[S]\n\0e=5\nf=6"s, {"f|int:6"}, {2}},
      {"[S]\r\ng=7\0\r\nh=8\r\n"s, {"h|int:8"}, {2}},
      {"[S]\ni=9\n\0\0\n\0"s, {"i|int:9"}, {3, 4}},
      {"[S\0T]\nj=1\n"s, {}, {1}},
      {"[S]\nk=2\n", {"k|int:2"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::string bytes = c.bytes;
    BVC::Buffer buffer(bytes.data(), static_cast<std::int32_t>(bytes.size()), -1);
    BVC::ITxtStream stream(&buffer);
    Profile profile;
    profile.read(stream);
    EXPECT_EQ(sectionItems(profile, "S"), c.items);
    EXPECT_EQ(profile.nulLines(), c.nulLines);
    EXPECT_EQ(profile.findSection("T"), nullptr);
  }
}

TEST(ProfileReadTest, TrimsOnlyTheBlanksBesideTheEqualSign) {
  Profile profile;
  readText(profile, "[S]\n  key \t=\t value  \n");
  const velinst::ProfileItem* item = profile.sections()[0]->items()[0].get();
  EXPECT_STREQ(item->key().text(), "  key");
  EXPECT_STREQ(item->valueText().text(), "value  ");
}

TEST(ProfileReadTest, StoresAnEqualLineOnceButTheSameKeyWithOtherValues) {
  Profile profile;
  readText(profile, "[S]\na=1\na=1\na=2\nb\nb\n");
  EXPECT_EQ(sectionItems(profile, "S"), (std::vector<std::string>{"a|int:1", "a|int:2", "b|naked:b"}));
}

// Lines are equal by the line each item stands for, as it is written back:
// a number in another notation and a line without a key are the same line
// as the one written that way.
TEST(ProfileReadTest, EqualLinesAreEqualAsWrittenBackWhateverTheirKey) {
  const struct {
    const char* lines;
    std::vector<std::string> items;
  } cases[] = {
      {"k=05\nk=5\nk=0x5\n", {"k|int:5"}},
      {"=v\nv\n=v\n", {"|text:v"}},
      {"=5\n5\n", {"|int:5"}},
      {"v\n=v\n", {"v|naked:v"}},
      {"=\n=\n", {"|naked:"}},
      {"k\nk=\nK\n", {"k|naked:k", "K|naked:K"}},
  };
  for (const auto& c : cases) {
    Profile profile;
    readText(profile, std::string("[S]\n") + c.lines);
    EXPECT_EQ(sectionItems(profile, "S"), c.items) << c.lines;
  }
}

TEST(ProfileReadTest, HeadersCommentsAndTheUnnamedSection) {
  Profile profile;
  readText(profile, "top=1\r\n;c=2\r\n#d=3\r\n[A]\r\nx=1\r\n[Broken\r\ny=2\r\n[]\r\nz=3\r\n[A]\r\nw=4");
  ASSERT_EQ(profile.sections().size(), 2u);
  EXPECT_STREQ(profile.sections()[0]->name().text(), "");
  EXPECT_STREQ(profile.sections()[1]->name().text(), "A");
  EXPECT_EQ(sectionItems(profile, ""), (std::vector<std::string>{"top|int:1", "z|int:3"}));
  // The header without "]" changes nothing; a later header continues A; the
  // last line counts although no line feed ends it.
  EXPECT_EQ(sectionItems(profile, "A"), (std::vector<std::string>{"x|int:1", "y|int:2", "w|int:4"}));
  EXPECT_EQ(writtenText(profile), "[]\ntop=1\nz=3\n\n[A]\nx=1\ny=2\nw=4\n\n");
}

TEST(ProfileWriteTest, WritesHeaderItemsAndAnEmptyLine) {
  Profile profile;
  profile.addInt("A", "x", 1);
  EXPECT_EQ(writtenText(profile), "[A]\nx=1\n\n");
}

TEST(ProfileFileTest, WritesCrLfLinesAndReadsThemBack) {
  platform::WindowsRootForTest root;
  Profile profile;
  profile.addString("Result", "Code", "0x10210000 failed");
  profile.addInt("Result", "Reboot", 1);
  ASSERT_TRUE(velinst::writeProfileFile(profile, BVC::FileName("C:\\out\\return.ini")));
  EXPECT_EQ(root.contents("out/return.ini"), "[Result]\r\nCode=0x10210000 failed\r\nReboot=1\r\n\r\n");

  Profile back;
  ASSERT_TRUE(velinst::readProfileFile(back, BVC::FileName("C:\\out\\return.ini")));
  EXPECT_EQ(writtenText(back), writtenText(profile));
  EXPECT_FALSE(velinst::readProfileFile(back, BVC::FileName("C:\\missing\\none.ini")));
  EXPECT_FALSE(std::filesystem::exists(root.host("missing")));
}

TEST(ProfileLookupTest, AddersKeepOneEqualLineAndLookupsFindByKeyOrLine) {
  Profile profile;
  velinst::ProfileItem* first = profile.addString("A", "k", "v");
  EXPECT_EQ(profile.addString("A", "k", "v"), first);
  profile.addInt("A", "n", -3);
  profile.addNaked("B", "flag");
  EXPECT_EQ(profile.findItem("A", "k", false), first);
  EXPECT_EQ(profile.findItem("A", "k=v", true), first);
  EXPECT_EQ(profile.findItem("A", "K", false), nullptr);
  // A key is no line, and a line no key.
  EXPECT_EQ(profile.findItem("A", "k", true), nullptr);
  EXPECT_EQ(profile.findItem("A", "k=v", false), nullptr);
  EXPECT_EQ(profile.findItem("Missing", "k", false), nullptr);
  EXPECT_EQ(itemKind(profile.findItem("A", "n", false)), "int:-3");

  const auto listed = profile.items("B,Missing,A", "");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_STREQ(listed[0]->key().text(), "flag");
  EXPECT_EQ(profile.items("A,B", "n").size(), 1u);
}

TEST(ProfileLookupTest, UnquoteRemovesOnlyOneEnclosingPair) {
  EXPECT_STREQ(velinst::unquote("\"a\"b\"").text(), "a\"b");
  EXPECT_STREQ(velinst::unquote("\"\"x\"\"").text(), "\"x\"");
  EXPECT_STREQ(velinst::unquote("\"a").text(), "\"a");
  EXPECT_STREQ(velinst::unquote("\"").text(), "\"");
}

}  // namespace
