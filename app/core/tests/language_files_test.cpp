// The language files beside the program: the list of languages, which file
// and section a language number loads, the entry grammar of both formats,
// line pieces, and texts kept in Unicode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error_messages.h"
#include "core/base/texts/language_files.h"
#include "core/base/texts/ui_text_tables.h"
#include "core/seams/ui_texts.h"
#include "language_file_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Writes small language files, lists and loads them, and compares names and texts with what each
// format should give. A language number counts the LNG sections first and the LNG2 sections after
// them; a missing LNG file still counts as one language, the built-in German. Names, counts and
// texts are global and a load replaces only the entries it reads, so tests that loop over cases
// call ResetLanguageTexts and remove files left by the case before. Names() shows the list only up
// to gLanguageCount.
std::vector<std::string> Names() { return {gLanguageNames.begin(), gLanguageNames.begin() + gLanguageCount}; }

TEST_F(LanguageFileTest, ListOffersTheLngSectionsThenTheLng2Sections) {
  struct Case {
    const char* what;
    std::optional<Lines> lng;
    std::optional<Lines> lng2;
    std::vector<std::string> names;
    int32_t lngSections;
  };
  // LNG2 sections are offered only when an LNG file exists, even one without sections, which then
  // counts 0 instead of 1. A name runs to its closing bracket; without one it ends at the first
  // blank, so "[english uk" gives "english", and a lone "[" still counts, with an empty name.
  const Case cases[] = {
      {"no language file", std::nullopt, std::nullopt, {"deutsch"}, 1},
      {"only an LNG2 file", std::nullopt, Lines{"[english]"}, {"deutsch"}, 1},
      {"two LNG sections, one LNG2", Lines{"[english]", "1 0 \"x\"", "[français]"}, Lines{"[русский]"},
       {"english", "français", "русский"}, 2},
      {"LNG without sections", Lines{"; nothing"}, Lines{"[a]", "[b]"}, {"a", "b"}, 0},
      {"name forms", Lines{"[english", "[english (UK)]", "[english uk", "["}, std::nullopt,
       {"english", "english (UK)", "english", ""}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(programDir_ + "TORVIK.LNG");
    std::filesystem::remove(programDir_ + "TORVIK.LNG2");
    if (c.lng) WriteLng(*c.lng);
    if (c.lng2) WriteLng2(*c.lng2);
    ListLanguages();
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(gLngSectionCount, c.lngSections);
  }
}

TEST_F(LanguageFileTest, ListEndsWithTheTwentiethNameAndCutsLongNames) {
  Lines lng;
  for (int i = 0; i < 15; ++i) lng.push_back("[lng" + std::to_string(i) + "]");
  Lines lng2;
  for (int i = 0; i < 10; ++i) lng2.push_back("[lng2-" + std::to_string(i) + "]");
  std::string cyrillic60;
  for (int i = 0; i < 60; ++i) cyrillic60 += "ж";
  lng2[0] = "[" + std::string(60, 'n') + "]";
  lng2[1] = "[" + cyrillic60 + "]";
  WriteLng(lng, "torvik.lng");  // found whatever its case
  WriteLng2(lng2);
  ListLanguages();
  // 15 LNG and 10 LNG2 sections make 25, but the list stops at 20, so LNG2 names 0 to 4 take
  // places 15 to 19.
  ASSERT_EQ(gLanguageCount, 20);
  EXPECT_EQ(gLngSectionCount, 15);
  EXPECT_EQ(gLanguageNames[15], std::string(49, 'n'));
  EXPECT_EQ(gLanguageNames[16], cyrillic60.substr(0, 49 * 2));  // 49 characters of two bytes
  EXPECT_EQ(gLanguageNames[19], "lng2-4");
}

TEST_F(LanguageFileTest, ALanguageNumberSelectsItsFileAndSection) {
  struct Case {
    const char* what;
    std::optional<Lines> lng;
    Lines lng2;
    int32_t index;
    bool opened;
    const char* caption;  // 1:0 afterwards
  };
  const Lines lng2 = {"[one]", "1 0 \"LNG2 one\"", "[two]", "1 0 \"LNG2 two\""};
  // The LNG2 section is the index less the number of LNG sections: 2 - 2 = 0 gives "[one]". With
  // no LNG file 1 is taken off, so index 1 also gives "[one]", although the list would not offer
  // it. Index 3 after one LNG section asks for a third LNG2 section, which is not there, and the
  // German text stays.
  const Case cases[] = {
      {"LNG section 1", Lines{"[a]", "1 0 \"LNG a\"", "[b]", "1 0 \"LNG b\""}, lng2, 1, true, "LNG b"},
      {"past the LNG sections", Lines{"[a]", "[b]"}, lng2, 2, true, "LNG2 one"},
      {"LNG without sections", Lines{}, lng2, 0, true, "LNG2 one"},
      {"no LNG file: 0 is German", std::nullopt, lng2, 0, false, "&Datei"},
      {"no LNG file: 1 is the first LNG2 section", std::nullopt, lng2, 1, true, "LNG2 one"},
      {"a section the file lacks", Lines{"[a]"}, lng2, 3, true, "&Datei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLanguageTexts();
    std::filesystem::remove(programDir_ + "TORVIK.LNG");
    if (c.lng) WriteLng(*c.lng);
    WriteLng2(c.lng2);
    // Success means that the file was opened, not that the section was found: the last case
    // returns true and sets the title, yet changes no caption.
    EXPECT_EQ(Load(c.index), c.opened);
    EXPECT_EQ(gLanguageLoaded, c.opened ? 1 : 0);
    EXPECT_EQ(gProgramTitle != nullptr, c.opened);
    EXPECT_STREQ(UiText(1, 0), c.caption);
  }
}

// The same lines through both formats: LNG lets blanks stand before the table
// number and wants a number at the start of its word, LNG2 neither.
TEST_F(LanguageFileTest, EntryGrammarOfBothFormats) {
  struct Case {
    const char* line;
    int32_t table;
    int32_t entry;
    const char* lngText;   // nullptr: the entry keeps its text
    const char* lng2Text;
  };
  // Each line aims at an entry of its own, because all of them are loaded together; a new line
  // needs an unused entry. The huge number is checked at entry 0, which it must not overwrite.
  const Case cases[] = {
      {"1 70 \"highest\"", 1, 70, "highest", "highest"},
      {"1 71 \"above\"", 1, 71, nullptr, nullptr},
      {"0 1 \"version\"", 0, 1, nullptr, nullptr},
      {"10 1 \"table ten\"", 10, 1, nullptr, nullptr},
      {"1\t\t5  \"Open\" ignored \"tail\"", 1, 5, "Open", "Open"},
      {"1 6 \"\"", 1, 6, "", ""},
      {"1 7 \"no closing quote", 1, 7, nullptr, nullptr},
      {"1 8", 1, 8, nullptr, nullptr},
      {"\t1 9 \"indented\"", 1, 9, "indented", nullptr},
      {"1a 10 \"1a\"", 1, 10, "1a", "1a"},
      {"a1 11 \"a1\"", 1, 11, nullptr, "a1"},
      {"1 99999999999 \"huge\"", 1, 0, nullptr, nullptr},
      {"2 13 \"Fehler %d %s%n\"", 2, 13, "Fehler %d %s%n", "Fehler %d %s%n"},
  };
  Lines lines = {"[x]"};
  for (const Case& c : cases) lines.push_back(c.line);
  // The LNG2 pass loads number 1, because the missing LNG file takes number 0.
  for (const bool lng : {true, false}) {
    SCOPED_TRACE(lng ? "LNG" : "LNG2");
    ResetLanguageTexts();
    std::filesystem::remove(programDir_ + "TORVIK.LNG");
    if (lng) {
      WriteLng(lines);
      ASSERT_TRUE(Load(0));
    } else {
      WriteLng2(lines);
      ASSERT_TRUE(Load(1));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      const char* expected = lng ? c.lngText : c.lng2Text;
      if (expected == nullptr) {
        // A fresh table object still holds the built-in texts, whatever the load has changed.
        TUiTextTables builtIn;
        EXPECT_EQ(UiTextUtf8(c.table, c.entry), builtIn.Utf8Text(c.table, c.entry));
      } else {
        EXPECT_EQ(UiTextUtf8(c.table, c.entry), expected);
      }
    }
  }
}

TEST_F(LanguageFileTest, ASectionEndsAtTheNextSectionLineEvenALoneBracket) {
  WriteLng({"[x]", "1 0 \"first\"", "[", "1 1 \"after the bracket\""});
  ASSERT_TRUE(Load(0));
  EXPECT_STREQ(UiText(1, 0), "first");
  EXPECT_STREQ(UiText(1, 1), "&Fahren");
}

// A line longer than a piece counts as several lines: an entry that starts a
// piece is read, a text cut by a piece's end is not.
TEST_F(LanguageFileTest, LongLinesAreReadInPiecesOf189CharactersOr499Units) {
  // Paddings end in a blank, so that no word of them runs into what follows.
  const std::string padding189 = std::string(188, ';') + " ";
  const std::string padding499 = std::string(498, ';') + " ";
  const Lines lines = {
      "[x]",
      padding189 + "1 0 \"after 189\"",
      padding499 + "1 1 \"after 499\"",
      "1 2 \"" + std::string(200, 'z') + "\"",
      padding189 + "[189]",
      "1 3 \"still in the section\"",
  };
  // In LNG the 206 characters of entry 2 lose their closing quote to the cut at 189, so the entry
  // is dropped. "[189]" starts a piece and so opens a new section, which takes entry 3 out of
  // "[x]".
  WriteLng(lines);
  ListLanguages();
  EXPECT_EQ(Names(), (std::vector<std::string>{"x", "189"}));
  ASSERT_TRUE(Load(0));
  EXPECT_STREQ(UiText(1, 0), "after 189");
  EXPECT_STREQ(UiText(1, 1), "&Fahren");  // 499 = 2 x 189 + 121: the piece starts inside the padding
  EXPECT_STREQ(UiText(1, 2), "&Parameter");
  EXPECT_STREQ(UiText(1, 3), "&Sonderfunktionen");

  ResetLanguageTexts();
  std::filesystem::remove(programDir_ + "TORVIK.LNG");
  WriteLng2(lines);
  ListLanguages();
  // The list reads LNG2 lines in the loader's pieces, so both count the same sections.
  EXPECT_EQ(Names(), (std::vector<std::string>{"deutsch"}));
  std::filesystem::remove(programDir_ + "TORVIK.LNG2");
  // One LNG section is needed for the list to offer "[x]", which becomes number 1. In pieces of
  // 499 units the padding of 189 no longer ends a piece, so "after 189" and "[189]" are passed
  // over, while entry 2 fits whole.
  WriteLng({"[deutsch]"});
  WriteLng2(lines);
  ListLanguages();
  EXPECT_EQ(Names(), (std::vector<std::string>{"deutsch", "x"}));
  ASSERT_TRUE(Load(1));
  EXPECT_STREQ(UiText(1, 0), "&Datei");
  EXPECT_STREQ(UiText(1, 1), "after 499");
  EXPECT_EQ(UiTextUtf8(1, 2), std::string(200, 'z'));
  EXPECT_STREQ(UiText(1, 3), "still in the section");
}

TEST_F(LanguageFileTest, Lng2WithAndWithoutByteOrderMarkAndLineEnds) {
  struct Case {
    const char* what;
    Lng2Form form;
  };
  const Case cases[] = {
      {"mark, CR LF", {true, "\r\n"}},
      {"no mark, LF", {false, "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLanguageTexts();
    WriteLng({"[deutsch]"});
    WriteLng2({"[русский]", "1 0 \"&Файл\"", "6 21 \"в сети\""}, c.form);
    ListLanguages();
    EXPECT_EQ(Names(), (std::vector<std::string>{"deutsch", "русский"}));
    ASSERT_TRUE(Load(1));
    // Windows show the text as it is; files and the controller get Windows-1252.
    EXPECT_EQ(UiTextUtf8(1, 0), "&Файл");
    // Windows-1252 has no Cyrillic, so each of the four letters becomes one question mark.
    EXPECT_STREQ(UiText(1, 0), "&????");
    EXPECT_EQ(UiTextUtf8(6, 21), "в сети");
  }
}

TEST_F(LanguageFileTest, LngTextsAreWindows1252AndALastLineWithoutLineEndIsRead) {
  // The literal is split after \xE7 because the "a" that follows is a hex digit and would be read
  // as part of the escape.
  std::ofstream(programDir_ + "TORVIK.LNG", std::ios::binary) << "[fran\xE7" "ais]\n1 5 \"&Ouvrir\xE9\"\n1 6 \"last\"";
  ListLanguages();
  EXPECT_EQ(Names(), (std::vector<std::string>{"français"}));
  ASSERT_TRUE(Load(0));
  EXPECT_EQ(UiTextUtf8(1, 5), "&Ouvrir\u00e9");
  EXPECT_STREQ(UiText(1, 5), "&Ouvrir\xE9");
  EXPECT_STREQ(UiText(1, 6), "last");
}

TEST_F(LanguageFileTest, ASecondLoadKeepsWhatItsSectionDoesNotDefine) {
  WriteLng({"[a]", "6 21 \"connected\"", "6 22 \"not connected\"", "[b]", "6 22 \"getrennt\""});
  ASSERT_TRUE(Load(0));
  const char* first = UiText(6, 22);
  // There is no reset between the loads, so 6:21 shows what the first one left.
  ASSERT_TRUE(Load(1));
  EXPECT_STREQ(UiText(6, 21), "connected");
  EXPECT_STREQ(UiText(6, 22), "getrennt");
  // A text handed out before the second load stays readable.
  EXPECT_STREQ(first, "not connected");
}

TEST_F(LanguageFileTest, AnErrorMessageFromALanguageFileIsNeverAFormat) {
  WriteLng({"[x]", "2 0 \"Error\"", "2 17 \"%s%n Error %d from %d\""});
  ASSERT_TRUE(Load(0));
  ShowError(299, 0, nullptr);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().back().caption, "Error");
  // %s takes the number 299, both %d come out empty for want of values, and %n stays as plain
  // text; printf would take %n as a pointer to write through.
  EXPECT_EQ(boxes_.Shown().back().text, "299%n Error  from ");
}

}  // namespace
