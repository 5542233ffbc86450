// Tests of the Windows-1252 <-> UTF-8 conversion against the code page table.
#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Pair {
  std::string cp1252;
  std::string utf8;
};

// Characters the program's German texts and file names use, and every byte of
// 0x80..0x9F (the five undefined ones stand for the C1 control of that value).
const Pair kPairs[] = {
    {"", ""},
    {"G01 X10.5 Y-3\r\n", "G01 X10.5 Y-3\r\n"},
    {std::string("\0A", 2), std::string("\0A", 2)},
    {"\xE4\xF6\xFC\xDF\xC4\xD6\xDC", "äöüßÄÖÜ"},
    {"Fehler beim \xD6" "ffnen", "Fehler beim Öffnen"},
    {"90\xB0", "90°"},
    {"\xA0\xFF", "\u00A0ÿ"},
    {"\x80", "€"},
    {"\x81", "\u0081"},
    {"\x82\x83\x84\x85\x86\x87", "‚ƒ„…†‡"},
    {"\x88\x89\x8A\x8B\x8C", "ˆ‰Š‹Œ"},
    {"\x8D", "\u008D"},
    {"\x8E", "Ž"},
    {"\x8F", "\u008F"},
    {"\x90", "\u0090"},
    {"\x91\x92\x93\x94\x95\x96\x97", "‘’“”•–—"},
    {"\x98\x99\x9A\x9B\x9C", "˜™š›œ"},
    {"\x9D", "\u009D"},
    {"\x9E\x9F", "žŸ"},
};

TEST(Cp1252Test, ConvertsToUtf8) {
  for (const Pair& p : kPairs) EXPECT_EQ(Cp1252ToUtf8(p.cp1252), p.utf8) << p.utf8;
}

TEST(Cp1252Test, ConvertsFromUtf8) {
  for (const Pair& p : kPairs) EXPECT_EQ(Utf8ToCp1252(p.utf8), p.cp1252) << p.utf8;
}

TEST(Cp1252Test, EveryByteSurvivesTheRoundTrip) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(all_bytes);
  EXPECT_EQ(Utf8ToCp1252(utf8, '#'), all_bytes);
  // Each byte on its own, so a failure names the byte.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one), '#'), one) << "byte " << b;
  }
}

TEST(Cp1252Test, SingleCharactersBothWays) {
  const struct {
    unsigned char byte;
    char32_t code_point;
  } cases[] = {{0x41, U'A'}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xFF, 0x00FF}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252CodePoint(c.byte), c.code_point) << int{c.byte};
    EXPECT_EQ(Cp1252Byte(c.code_point), c.byte) << int{c.byte};
  }
  EXPECT_EQ(Cp1252Byte(0x0080), -1);  // its byte stands for the euro sign
  EXPECT_EQ(Cp1252Byte(0x0100), -1);
  EXPECT_EQ(Cp1252Byte(0xD800), -1);
}

TEST(Cp1252Test, CharactersOutsideThePageBecomeTheReplacement) {
  const Pair cases[] = {
      {"a?b", "a\u0080b"},     // a C1 control the page maps elsewhere (0x80 is €)
      {"?", "\u0100"},         // Ā
      {"?", "\u20AD"},         // next to €
      {"?", "\u4E2D"},         // CJK
      {"x?y", "x😀y"},         // four-byte sequence
      {"??", "\uFFFD\uFEFF"},  // replacement character and byte-order mark
  };
  for (const Pair& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
  EXPECT_EQ(Utf8ToCp1252("\u0100", '_'), "_");
}

TEST(Cp1252Test, InvalidUtf8BecomesOneReplacementPerBrokenSequence) {
  const Pair cases[] = {
      {"a?", "a\xC3"},                  // cut off at the end
      {"?b", "\xC3" "b"},               // lead byte without continuation
      {"?", "\x80"},                    // lone continuation byte
      {"\xC4??", "\xC3\x84\x84" "\xFF"},  // Ä, stray continuation, invalid byte
      {"??", "\xC0\xAF"},               // overlong '/'
      {"???", "\xE0\x80\xAF"},          // overlong three-byte form
      {"???", "\xED\xA0\x80"},          // UTF-16 surrogate
      {"????", "\xF4\x90\x80\x80"},     // above U+10FFFF
      {"?x", "\xE2\x82x"},              // € cut short in the middle of a text
      {"?", "\xF0\x9F\x98"},            // emoji cut short
  };
  for (const Pair& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.cp1252;
}

}  // namespace
}  // namespace platform
