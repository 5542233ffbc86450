// Tests of String: copy on write, exact capacities, appending rules,
// signed ordering, equality with hashes, cutting.
#include <bvc/string.h>
#include <bvc/text_functions.h>

#include <gtest/gtest.h>

namespace BVC {
namespace {

TEST(BvcString, CopyOnWrite) {
  String first("abc");
  String copy(first);
  EXPECT_EQ(first.text(), copy.text());  // shared block
  // The change moves the copy to a block of its own, so the first text stays as it was and its
  // String is again the sole owner.
  copy.appendText("d");
  EXPECT_STREQ(first.text(), "abc");
  EXPECT_STREQ(copy.text(), "abcd");
  EXPECT_TRUE(first.ownsBuffer());

  String alone("xyz");
  // Room for 10 characters covers the one appended below, so no new block is needed.
  alone.reserve(10);
  const char* block = alone.text();
  alone.appendText("1");
  EXPECT_EQ(alone.text(), block);  // unshared and large enough: same block
}

// The check holds in release builds too: a block is never freed twice.
TEST(BvcCountedDeathTest, DroppingAReferenceNobodyHoldsStopsTheProgram) {
  struct Shared : Counted {};
  Shared shared;
  // The count starts at zero, so this single reference is also the last one.
  shared.addReference();
  EXPECT_TRUE(shared.dropReference());  // the last reference
  // The death test runs in a child process, so the stop does not end the test program.
  EXPECT_DEATH(shared.dropReference(), "reference count underflow");
}

TEST(BvcString, SelfAssignmentKeepsText) {
  String s("keep");
  const String& same = s;
  s = same;
  EXPECT_STREQ(s.text(), "keep");
  s.assign(s, 0);
  EXPECT_STREQ(s.text(), "keep");
  s.assignText(s.text() + 1);  // from inside its own block
  EXPECT_STREQ(s.text(), "eep");
  // The source lies in the very block that must grow, so it has to be read before that block is
  // given up.
  s.appendText(s.text());
  EXPECT_STREQ(s.text(), "eepeep");
}

TEST(BvcString, ConstructionCapacities) {
  // A count of -1 takes the text's own length. A larger count reserves room without lengthening
  // the text, a smaller one cuts it, and null counts as empty.
  const struct {
    const char* text;
    std::int32_t count;
    std::uint32_t capacity;
    std::uint32_t length;
  } cases[] = {
      {"abc", -1, 3, 3},
      {"abc", 10, 10, 3},
      {"abcdef", 2, 2, 2},
      {nullptr, -1, 0, 0},
      {"", -1, 0, 0},
  };
  for (const auto& c : cases) {
    const String s(c.text, c.count);
    EXPECT_EQ(s.capacity(), c.capacity);
    EXPECT_EQ(s.length(), c.length);
    // The terminator is there in each case, even with a capacity of 0.
    EXPECT_EQ(s.text()[s.length()], '\0');
  }
  const char* text = "hello";
  // The second pointer is exclusive: the characters at 1 and 2 are taken.
  EXPECT_STREQ(String(text + 1, text + 3).text(), "el");
  EXPECT_STREQ(String().text(), "");
}

TEST(BvcString, AppendingRules) {
  String s("ab");
  s.appendText("c\0d", 3);  // an embedded NUL inside the count ends the String there
  EXPECT_STREQ(s.text(), "abc");
  EXPECT_EQ(s.length(), 3u);
  // The capacity follows the count and not the text that results: 2 + 3 is 5, while the length is
  // 3.
  EXPECT_EQ(s.capacity(), 5u);  // grown exactly by the count
  // Two characters bring the length to 5 and just fit, so the next append grows from 5 to 8.
  s.append(String("xyz"), 2);
  EXPECT_STREQ(s.text(), "abcxy");
  s.appendChars('-', 3);
  EXPECT_STREQ(s.text(), "abcxy---");
  EXPECT_EQ(s.capacity(), 8u);
  s += 'z';
  s += "!";
  EXPECT_STREQ(s.text(), "abcxy---z!");
}

TEST(BvcString, AssignTextPadsAndRecounts) {
  String s;
  s.assignText("ab", 5);
  // Like the constructor, a count above the text's length sets the capacity, and the length is
  // counted from the text.
  EXPECT_EQ(s.capacity(), 5u);
  EXPECT_EQ(s.length(), 2u);
  s.assignText("longer text", 4);
  EXPECT_STREQ(s.text(), "long");
}

TEST(BvcString, LengthAndCapacitySteps) {
  String s("abcdef");
  // Shortening keeps the capacity of 6, so the growth to 5 needs no larger block.
  s.setLength(3);
  EXPECT_STREQ(s.text(), "abc");
  s.setLength(5);  // grows with NULs
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s.capacity(), 6u);
  // A negative length recounts up to the first NUL, which drops the two NULs added before.
  s.setLength(-1);
  EXPECT_EQ(s.length(), 3u);
  s.shrink();
  EXPECT_EQ(s.capacity(), 3u);
  s.clear();
  EXPECT_EQ(s.length(), 0u);
  // Clearing empties the text but keeps the block for reuse.
  EXPECT_EQ(s.capacity(), 3u);

  String padded("abc");
  padded.setLength(5);
  EXPECT_TRUE(padded.equals(String("abc")));  // texts compare up to their first NUL
  EXPECT_FALSE(padded.less(String("abc")));
  padded.appendText("x");  // appending recounts up to the first NUL
  // The x replaces the first of the padding NULs' ends: the length 5 included two NULs, and after
  // the recount the text is "abc" with 3.
  EXPECT_EQ(padded.length(), 3u);
  padded.appendText("d");
  EXPECT_STREQ(padded.text(), "abcd");
  EXPECT_EQ(padded.length(), 4u);

  String grown("ab");
  grown.setLength(4);
  const String shared(grown);  // a shared block with NULs inside its length
  grown.appendText("x");       // detaching must keep length within capacity
  // The other owner keeps its length of 4 with the NULs, untouched by the append.
  EXPECT_EQ(shared.length(), 4u);
  EXPECT_LE(grown.length(), grown.capacity());
}

TEST(BvcString, SignedCaseSensitiveOrder) {
  // Characters compare as signed bytes, so those from 0x80 up sort before ASCII: 0xE4 is -28 and
  // comes before A with 65, and 0x80 is -128 against 127. A text that is the beginning of another
  // sorts first.
  const struct {
    const char* a;
    const char* b;
  } ordered[] = {{"B", "a"}, {"\xE4", "A"}, {"A", "AB"}, {"", "a"}, {"\x80", "\x7F"}};
  for (const auto& c : ordered) {
    EXPECT_TRUE(String(c.a).less(String(c.b))) << c.a << " < " << c.b;
    EXPECT_FALSE(String(c.b).less(String(c.a)));
  }
}

TEST(BvcString, EqualityUsesHashesOnlyWhenBothAreKnown) {
  String a("same"), b("same"), c("other");
  // No hash has been computed yet, so this compares the texts; after the hash() calls below the
  // hashes may decide a difference early.
  EXPECT_TRUE(a.equals(b));
  a.hash();
  b.hash();
  c.hash();
  EXPECT_TRUE(a.equals(b));
  EXPECT_FALSE(a.equals(c));
  EXPECT_TRUE(a == "same");
  a.appendText("!");  // a change forgets the hash
  EXPECT_FALSE(a.equals(b));
  EXPECT_TRUE(a.equals(String("same!")));
  // The hash of an empty text is 0 and that of a single character is its code, 97 for a.
  EXPECT_EQ(textHash(""), 0u);
  EXPECT_EQ(textHash("a"), 97u);
  EXPECT_EQ(String("abc").hash(), textHash("abc"));
}

TEST(BvcString, BuildingNewStrings) {
  const String s("Hello World");
  EXPECT_STREQ(subString(s, 6).text(), "World");
  EXPECT_STREQ(subString(s, 0, 5).text(), "Hello");
  // A count beyond the end is limited to what is there, and a start at or behind the end gives an
  // empty text.
  EXPECT_STREQ(subString(s, 6, 100).text(), "World");
  EXPECT_STREQ(subString(s, 11).text(), "");
  EXPECT_STREQ(subString(s, 50).text(), "");
  // Letters outside ASCII keep their case; the byte 0xE4 passes through unchanged.
  EXPECT_STREQ(toUpperString(String("a\xE4z")).text(), "A\xE4Z");
  EXPECT_STREQ(toLowerString(s).text(), "hello world");
  EXPECT_STREQ(s.text(), "Hello World");

  const struct {
    String result;
    const char* expected;
  } concatenations[] = {
      {concatStrings("ab", "cd"), "abcd"},
      {concatStringText("ab", nullptr), "ab"},
      {concatTextString(nullptr, "cd"), "cd"},
      {String("x") + "y" + String("z"), "xyz"},
      {concatStrings("", ""), ""},
  };
  for (const auto& c : concatenations) {
    EXPECT_STREQ(c.result.text(), c.expected);
    // The results are allocated to the exact size, without spare room for a later append.
    EXPECT_EQ(c.result.capacity(), c.result.length());
  }
  // A plain copy would share the block; this one has its own from the start.
  const String unique = s.uniqueCopy();
  EXPECT_NE(unique.text(), s.text());
  EXPECT_TRUE(unique.equals(s));
}

TEST(BvcString, CutHeadAndTail) {
  // The head ends at the first delimiter and the tail begins behind the last, and the delimiter
  // itself belongs to neither part. Without a delimiter the whole text is the result and nothing
  // is left.
  const struct {
    const char* text;
    bool tail;
    const char* result;
    const char* left;  // what the String keeps with the remove flag
  } cases[] = {
      {"key=value", false, "key", "value"},
      {"novalue", false, "novalue", ""},
      {"a=b=c", false, "a", "b=c"},
      {"=x", false, "", "x"},
      {"dir\\sub\\file", true, "file", "dir\\sub"},
      {"file", true, "file", ""},
      {"dir\\", true, "", "dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* delimiters = c.tail ? "\\" : "=";
    String kept(c.text);
    // Sharing the block makes the removing cut detach first; otherwise this String would be
    // shortened too.
    const String shared(kept);
    String cut = c.tail ? kept.cutTail(delimiters, false) : kept.cutHead(delimiters, false);
    EXPECT_STREQ(cut.text(), c.result);
    EXPECT_STREQ(kept.text(), c.text);
    cut = c.tail ? kept.cutTail(delimiters, true) : kept.cutHead(delimiters, true);
    EXPECT_STREQ(cut.text(), c.result);
    EXPECT_STREQ(kept.text(), c.left);
    EXPECT_STREQ(shared.text(), c.text);
  }
}

}  // namespace
}  // namespace BVC
