// Tests of splitting, joining and sorting vectors of Strings.
#include <bvc/string_vector.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BVC {
namespace {

// Copies the elements into standard strings, so that one EXPECT_EQ can compare a whole vector and
// print both sides when they differ.
std::vector<std::string> texts(const _Vector<String>& strings) {
  std::vector<std::string> out;
  for (const String& s : strings) out.emplace_back(s.text());
  return out;
}

TEST(BvcStringSplit, EmptyPartRules) {
  const struct {
    const char* text;
    const char* delimiters;
    std::vector<std::string> parts;
  } cases[] = {
      {"", ",", {}},
      {"a,,b", ",", {"a", "", "b"}},
      {",a,", ",", {"", "a", ""}},
      {",", ",", {"", ""}},
      {"a b;c", " ;", {"a", "b", "c"}},
      {"whole", nullptr, {"whole"}},
      {"whole", "", {"whole"}},
      {"x", ",", {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(texts(splitString(c.text, c.delimiters)), c.parts);
    EXPECT_EQ(texts(String(c.text).split(c.delimiters)), c.parts);
  }
}

TEST(BvcStringJoin, LeadingEmptyElementsLeaveNoSeparator) {
  // The separator is written only once the result holds some text: "", "", "a" joins to "a", but
  // "a", "", "b" keeps both commas.
  const struct {
    std::vector<const char*> elements;
    const char* separator;
    const char* joined;
  } cases[] = {
      {{"", "", "a"}, ",", "a"},
      {{"", "x"}, "-", "x"},
      {{"a", "", "b"}, ",", "a,,b"},
      {{"a", "b", ""}, ", ", "a, b, "},
      {{}, ",", ""},
      {{"a", "b"}, nullptr, "ab"},
  };
  for (const auto& c : cases) {
    _Vector<String> strings;
    for (const char* e : c.elements) strings.pushBack(e);
    const String joined = joinStrings(strings, c.separator);
    EXPECT_STREQ(joined.text(), c.joined);
    // The joined string must be allocated at its exact length, with no spare room.
    EXPECT_EQ(joined.capacity(), joined.length());
  }
}

TEST(BvcStringSort, SortsThenUniqueKeepsOneOfEach) {
  _Vector<String> strings;
  const char* words[] = {"m", "B", "a", "\xE4", "z", "a", "Q", "m", "b", "c", "d", "e",
                         "f", "a", "g", "h", "i", "j", "k", "B"};
  for (const char* w : words) strings.pushBack(w);
  sortStrings(strings.begin(), strings.end());
  // Equal neighbours pass here, because the duplicates are still in.
  for (std::uint32_t i = 1; i < strings.size(); ++i) EXPECT_FALSE(strings[i].less(strings[i - 1]));
  // As a signed char \xE4 is negative, so it sorts before the ASCII letters.
  EXPECT_STREQ(strings[0].text(), "\xE4");
  // Three a's, two m's and two B's bring the 20 words down to 16.
  strings.unique();
  const std::vector<std::string> expected = {"\xE4", "B", "Q", "a", "b", "c", "d", "e", "f",
                                             "g",    "h", "i", "j", "k", "m", "z"};
  EXPECT_EQ(texts(strings), expected);
  strings.remove("Q");
  EXPECT_EQ(strings.size(), expected.size() - 1);
}

}  // namespace
}  // namespace BVC
