// Tests of the uninstaller's texts and variables and of its command line:
// language files (bounded by their bytes), the lookup, language libraries
// and their marker, the string fall-backs, the variable list and the
// folders it is filled with, splitting and switches.
#include <gtest/gtest.h>

#include "support/install_log_writer.h"
#include "uninstall/core/language_file.h"
#include "platform/tests/pe_string_table_writer.h"
#include "platform/registry.h"
#include "uninstall/core/uninstall_command_line.h"
#include "uninstall/core/uninstall_texts.h"
#include "uninstall/core/variables.h"
#include "platform/tests/windows_system_for_test.h"

namespace retrax {
namespace {

using torvik_test::languageFile;

// The helper is given only entries, so the name and language word checked here are the ones it
// writes into the head by itself. Keys keep their bar and their case as stored; ignoring case is
// left to the lookup.
TEST(LanguageFileTest, EntriesInFileOrderWithTheHeadKept) {
  const LanguageTable table = parseLanguageFile(languageFile({{"Uninstall|Confirm", u"Wirklich?"}, {"Yes", u"&Ja"}}));
  EXPECT_EQ(table.name, "Deutsch");
  EXPECT_EQ(table.word, 0x0407u);
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries[0].key, "Uninstall|Confirm");
  EXPECT_EQ(table.entries[0].text, u"Wirklich?");
  EXPECT_EQ(table.entries[1].text, u"&Ja");
}

// The count and both lengths come from the file itself, so each is set too large or the bytes are
// cut short. The parser is expected to keep what the bytes still hold rather than drop the whole
// table.
TEST(LanguageFileTest, CountsAndLengthsNeverReachPastTheBytes) {
  const std::string two = languageFile({{"Yes", u"&Ja"}, {"No", u"&Nein"}});
  std::string hugeKey = languageFile({{"Yes", u"&Ja"}});
  // The head takes 904 bytes, so this overwrites the key length of the first entry. An entry is a
  // 4-byte key length, the key, a 4-byte text length and the text in 16-bit units.
  hugeKey.replace(904, 4, "\xFF\xFF\xFF\x7F");
  std::string hugeText = languageFile({{"Yes", u"&Ja"}});
  // This skips the 4-byte key length and the 3 bytes of "Yes" to reach the text length at 911.
  hugeText.replace(904 + 4 + 3, 4, "\xFF\xFF\xFF\xFF");
  // In the "K beyond the end" row the key swallows all that is left: 3 bytes of "Yes", 4 of the
  // text length and 6 of the text, 13 together, hence the explicit size for a string with zeros
  // inside. Cutting 3 bytes from "&Nein" leaves 7 of its 10, which is three whole units, and the
  // odd byte is dropped. In "cut inside a key", 17 is the size of the first entry (4 + 3 + 4 + 6),
  // so just the "N" of the second key remains.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::u16string>> entries;
  } cases[] = {
      {"N far beyond the entries", languageFile({{"Yes", u"&Ja"}}, 0xFFFFFFFF), {{"Yes", u"&Ja"}}},
      {"N smaller than the entries", languageFile({{"Yes", u"&Ja"}, {"No", u"&Nein"}}, 1), {{"Yes", u"&Ja"}}},
      {"K beyond the end", hugeKey, {{std::string("Yes\x03\0\0\0&\0J\0a\0", 13), u""}}},
      {"L beyond the end", hugeText, {{"Yes", u"&Ja"}}},
      {"cut inside a text", two.substr(0, two.size() - 3), {{"Yes", u"&Ja"}, {"No", u"&Ne"}}},
      {"cut inside a key", two.substr(0, 904 + 17 + 4 + 1), {{"Yes", u"&Ja"}, {"N", u""}}},
      {"cut inside the head", two.substr(0, 500), {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    const LanguageTable table = parseLanguageFile(c.bytes);
    std::vector<std::pair<std::string, std::u16string>> entries;
    // Flattened into pairs, the entries can be compared in one go for number, order and content.
    for (const LanguageEntry& entry : table.entries) entries.emplace_back(entry.key, entry.text);
    EXPECT_EQ(entries, c.entries) << c.name;
  }
}

TEST(UninstallTextsTest, KeysIgnoreCaseAndThePrimaryTableGoesFirst) {
  UninstallTexts texts;
  // "Yes" stands in both tables to show which one wins, while "No" is only in the second and
  // proves that the lookup goes on there.
  texts.useLanguageTables(parseLanguageFile(languageFile({{"uninstall|success", u"Fertig."}, {"Yes", u"&Ja"}})),
                          parseLanguageFile(languageFile({{"Yes", u"&Oui"}, {"No", u"&Non"}})));
  EXPECT_EQ(texts.lookupText("Uninstall|Success"), u"Fertig.");
  EXPECT_EQ(texts.lookupText("YES"), u"&Ja");
  EXPECT_EQ(texts.lookupText("No"), u"&Non");
  EXPECT_EQ(texts.lookupText("Uninstall|Confirm"), std::nullopt);
  // With tables every keyed text comes from them, also where a string exists.
  EXPECT_EQ(texts.text(ui_text::kConfirm), std::nullopt);
  EXPECT_EQ(texts.text(ui_text::kSuccess), u"Fertig.");
}

TEST(UninstallTextsTest, LanguageLibrariesNeedTheirMarkerInItsCase) {
  UninstallTexts texts;
  EXPECT_EQ(texts.loadStringText(10006), u"Uninstall has successfully removed the selected application.");
  // An id without a string yields a fixed fall-back text, not an empty one.
  EXPECT_EQ(texts.loadStringText(4711), kUnableToLoadString);
  EXPECT_EQ(texts.text(ui_text::kRemovingFile), u"Removing File:");
  // The marker is string 42. It differs here only in case, and that is enough to refuse the
  // library.
  EXPECT_FALSE(texts.useLanguageLibraryImage(pe_fixture::ImageWithStrings({{42, u"Packrun Language DLL"}, {95, u"&Ja"}})));
  EXPECT_FALSE(texts.useLanguageLibraryImage("not an image"));
  // A refused library must leave nothing behind, so its "&Ja" for the same id may not show.
  EXPECT_EQ(texts.loadStringText(95), u"&Yes");
  // Text after the marker, such as a version, does not prevent acceptance.
  ASSERT_TRUE(texts.useLanguageLibraryImage(
      pe_fixture::ImageWithStrings({{42, u"PACKRUN LANGUAGE DLL v2"}, {95, u"&Ja"}, {10002, u"Entfernen?"}})));
  EXPECT_EQ(texts.loadStringText(95), u"&Ja");
  EXPECT_EQ(texts.text(ui_text::kConfirm), u"Entfernen?");
  EXPECT_EQ(texts.loadStringText(96), u"&No");  // missing in the library: the program's own
}

TEST(UninstallVariablesTest, LaterValuesWinAndUnknownNamesAreEmpty) {
  UninstallVariables variables;
  variables.setVariable("SEL_DESTPATH", u"C:\\First\\");
  // The pointer is kept across the next set on purpose: callers may hold it, so a later value has
  // to be written into the same storage.
  const char16_t* value = variables.lookupVariable("SEL_DESTPATH");
  variables.setVariable("SEL_DESTPATH", u"C:\\Second\\");
  EXPECT_EQ(std::u16string(value), u"C:\\Second\\");  // the same place, the later text
  // Unlike the keys of language tables, variable names are matched with their case.
  EXPECT_EQ(std::u16string(variables.lookupVariable("sel_destpath")), u"");
  EXPECT_EQ(std::u16string(variables.lookupVariable("UNKNOWN")), u"");
  EXPECT_EQ(variables.setVariable(nullptr, u"x"), 0);
  EXPECT_EQ(variables.setVariable("X", nullptr), 0);
  EXPECT_EQ(variables.setVariable("A_NAME_LONGER_THAN_TWENTY_NINE_CHARACTERS", u"\u00e4"), 1);
  // Names count only up to a limited length, so the first 30 characters of the longer name already
  // find its value. The narrow form turns the umlaut into the single byte E4.
  EXPECT_EQ(variables.lookupNarrow("A_NAME_LONGER_THAN_TWENTY_NINE"), "\xe4");
  variables.setVariable("LONG", std::u16string(400, u'v'));
  // A value that is too long is cut to the limit instead of being refused.
  EXPECT_EQ(std::u16string(variables.lookupVariable("LONG")).size(), kMaxVariableValue);
}

// fillVariables is not handed the system, yet it reads the folders and registry of this test
// object, which therefore has to exist before the call.
TEST(UninstallVariablesTest, FoldersOfTheWindowsSystem) {
  platform::WindowsSystemForTest system;
  UninstallVariables variables;
  fillVariables(variables);
  EXPECT_EQ(std::u16string(variables.lookupVariable("WINDIR")), u"C:\\WINDOWS\\");
  // The drive is the one value here without a closing backslash; the folders all carry one.
  EXPECT_EQ(std::u16string(variables.lookupVariable("WINDRIVE")), u"C:");
  EXPECT_EQ(std::u16string(variables.lookupVariable("WINSYSDIR")), u"C:\\WINDOWS\\SYSTEM32\\");
  EXPECT_EQ(std::u16string(variables.lookupVariable("TEMPDIR")), u"C:\\WINDOWS\\TEMP\\");
  EXPECT_EQ(std::u16string(variables.lookupVariable("COMMON_PROGRAMSDIR")),
            u"C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\");
  EXPECT_EQ(std::u16string(variables.lookupVariable("PROGRAMFILESDIR")), u"");  // no value in a bare registry
  EXPECT_EQ(std::u16string(variables.lookupVariable("MSOFFICEDIR")), u"");

  system.registry().SetValue(platform::RegHive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                             "ProgramFilesDir", platform::RegValueData::String("D:\\Programs"));
  system.registry().SetValue(platform::RegHive::LocalMachine, "Software\\Microsoft\\Office\\8.0\\Common\\Installroot",
                             "Path", platform::RegValueData::String("C:\\Office8\\"));
  // Filling again replaces the empty values from the first run. The closing backslash is added
  // only where it is missing: "D:\Programs" gains one, "C:\Office8\" keeps its single one.
  fillVariables(variables);
  EXPECT_EQ(std::u16string(variables.lookupVariable("PROGRAMFILESDIR")), u"D:\\Programs\\");
  EXPECT_EQ(std::u16string(variables.lookupVariable("MSOFFICEDIR")), u"C:\\Office8\\");
}

TEST(UninstallCommandLineTest, SplitAndSwitches) {
  UninstallWindows windows;
  // Blanks separate arguments, and a run of them counts as one. A quote at the start of an
  // argument is removed with its partner, and a doubled quote inside stands for one. In x"a b"y
  // the quotes come later, so they stay in the text but still hold the blank together. A lone
  // quote stays as itself, whereas an empty pair gives an empty argument.
  const struct {
    const char* text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"C:\\Program Files\\App\\Uninstall.log", {"C:\\Program", "Files\\App\\Uninstall.log"}},
      {"\"C:\\Program Files\\App\\install.log\" /YES", {"C:\\Program Files\\App\\install.log", "/YES"}},
      {"  a   b  ", {"a", "b"}},
      {"\"say \"\"hi\"\" now\"", {"say \"hi\" now"}},
      {"x\"a b\"y", {"x\"a b\"y"}},
      {"\"", {"\""}},
      {"\"\"", {""}},
  };
  for (const auto& c : cases) {
    UninstallCommandLine commandLine(c.text, windows);
    // The constructor only takes the text; split() has to run before the arguments or switches are
    // asked for.
    commandLine.split();
    EXPECT_EQ(commandLine.arguments(), c.arguments) << c.text;
  }
  // A switch needs a leading slash or hyphen and must match as a whole word, in either case: "yes"
  // lacks the sign and "/yess" has a letter too many.
  for (const auto& [text, yes] : {std::pair{"log /yes", true}, {"log -YES", true}, {"log yes", false}, {"log /yess", false}}) {
    UninstallCommandLine commandLine(text, windows);
    commandLine.split();
    EXPECT_EQ(commandLine.hasSwitch("yes"), yes) << text;
  }
}

TEST(UninstallCommandLineTest, TheTextOfProgramArgumentsSplitsBackIntoThem) {
  const char* const argv[] = {"retrax16", "C:\\Program Files\\App\\install.log", "/yes", "a\"b c", ""};
  const std::string text = commandLineText(5, argv);
  // The program name at index 0 is left out. Quotes are put only where needed, so /yes stays bare,
  // while the empty argument needs its pair of quotes to survive the split.
  EXPECT_EQ(text, "\"C:\\Program Files\\App\\install.log\" /yes \"a\"\"b c\" \"\"");
  UninstallWindows windows;
  UninstallCommandLine commandLine(text, windows);
  commandLine.split();
  // Two pointers in the braces cannot become strings, so the vector takes them as a range, from
  // argv[1] up to the end.
  EXPECT_EQ(commandLine.arguments(), (std::vector<std::string>{argv + 1, argv + 5}));
}

// An argument with a quote but no blank is quoted too: left bare, its quote
// would open a quoted stretch that takes in the arguments after it, a
// switch among them.
TEST(UninstallCommandLineTest, AnArgumentHoldingAQuoteSplitsBackAndLeavesTheNextAlone) {
  // A single quote is written as four: the outer pair and the doubled one between. The row with
  // two of them in a row checks that neighbours do not merge.
  const std::vector<std::vector<const char*>> cases = {
      {"retrax16", "a\"b", "/yes"},
      {"retrax16", "\"C:\\App\\install.log\"", "/yes"},
      {"retrax16", "\"\"", "log"},
      {"retrax16", "\"", "\"", "/yes"},
  };
  for (const auto& argv : cases) {
    UninstallWindows windows;
    UninstallCommandLine commandLine(commandLineText(static_cast<int>(argv.size()), argv.data()), windows);
    commandLine.split();
    EXPECT_EQ(commandLine.arguments(), (std::vector<std::string>{argv.begin() + 1, argv.end()})) << commandLine.text();
    // The row ending in "log" must report no switch; in the others /yes would be lost if an
    // earlier quote had drawn it in.
    EXPECT_EQ(commandLine.hasSwitch("yes"), std::string(argv.back()) == "/yes") << commandLine.text();
  }
}

}  // namespace
}  // namespace retrax
