// The language files installed beside the program: the list offers German
// and English, each loads every entry of the text tables, and a translation
// keeps the placeholders the program fills in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/base/texts/language_files.h"
#include "core/seams/ui_texts.h"
#include "language_file_fixture.h"
#include "platform/cp1252.h"

namespace {

using TEntries = std::map<std::pair<int32_t, int32_t>, std::string>;  // (table, index) -> UTF-8 text

// The English list the LNG2 file is made from.
TEntries EnglishList() {
  std::ifstream file(std::string(TORVIK_LANGUAGE_DIR) + "/english.txt");
  const std::regex entry("^(\\d+) (\\d+) \"([^\"]*)\"$");
  TEntries entries;
  for (std::string line; std::getline(file, line);) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, entry)) << line;
    entries[{std::stoi(m[1]), std::stoi(m[2])}] = m[3];
  }
  return entries;
}

TEntries Current(const TEntries& keys) {
  TEntries texts;
  for (const auto& [key, text] : keys) texts[key] = platform::Cp1252ToUtf8(UiText(key.first, key.second));
  return texts;
}

// The printf conversions of a text, in order.
std::vector<std::string> Placeholders(const std::string& text) {
  const std::regex conversion("%[ld]*[sdf%]");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

class ShippedLanguagesTest : public LanguageFileTest {
 protected:
  void SetUp() override {
    LanguageFileTest::SetUp();
    for (const char* name : {"TORVIK.LNG", "TORVIK.LNG2"}) {
      std::filesystem::copy_file(std::string(TORVIK_LANGUAGE_DIR) + "/" + name, programDir_ + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
};

TEST_F(ShippedLanguagesTest, OfferGermanAndEnglishWithEveryEntry) {
  ResetLanguageTexts();
  const TEntries english = EnglishList();
  ASSERT_GT(english.size(), 700U);
  const TEntries builtIn = Current(english);

  ASSERT_TRUE(Load(1));
  EXPECT_EQ(gLanguageCount, 2);
  EXPECT_EQ(gLanguageNames[0], "deutsch");
  EXPECT_EQ(gLanguageNames[1], "english");
  EXPECT_EQ(Current(english), english);
  EXPECT_STREQ(UiText(1, 15), "&Other...");
  EXPECT_STREQ(UiText(4, 43), "Language");

  // Back to German in the same run: the German section defines every entry
  // the English one replaced.
  ASSERT_TRUE(Load(0));
  EXPECT_EQ(Current(english), builtIn);
}

TEST_F(ShippedLanguagesTest, TheTranslationKeepsThePlaceholders) {
  ResetLanguageTexts();
  const TEntries english = EnglishList();
  for (const auto& [key, german] : Current(english)) {
    EXPECT_EQ(Placeholders(english.at(key)), Placeholders(german)) << key.first << ":" << key.second;
    // Hints keep their short|long form, signal names their number.
    EXPECT_EQ(english.at(key).find('|') == std::string::npos, german.find('|') == std::string::npos)
        << key.first << ":" << key.second;
    if (key.first == 9) {
      EXPECT_EQ(english.at(key).substr(0, 4), german.substr(0, 4));
    }
  }
}

}  // namespace
