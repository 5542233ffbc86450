// Loading a language: the program's LNG or LNG2 file with 15 sections of 800
// entries each, the last section chosen, as the operator waits for it at
// start and after choosing another language. Target: under 30 ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "core/base/file_names.h"
#include "core/base/texts/built_in_texts.h"
#include "core/base/texts/language_file.h"
#include "core/base/texts/language_files.h"
#include "core/base/texts/ui_text_tables.h"
#include "core/seams/ui_texts.h"
#include "platform/program_files.h"
#include "support/temp_folder.h"

namespace {

constexpr int kSections = 15;
constexpr int kEntriesPerSection = 800;

// The language file's text: every section defines the first 800 entries of tables 1..9.
std::string LanguageFileText() {
  std::string text = "; benchmark\r\n";
  for (int section = 0; section < kSections; ++section) {
    text += "[language " + std::to_string(section) + "]\r\n";
    int written = 0;
    for (int32_t table = kFirstLoadableTable; table < kUiTextTableCount && written < kEntriesPerSection; ++table) {
      for (int32_t entry = 0; entry <= kUiTextMaxIndex[table] && written < kEntriesPerSection; ++entry, ++written) {
        text += std::to_string(table) + " " + std::to_string(entry) + " \"Text of section " + std::to_string(section) +
                ", entry " + std::to_string(entry) + "\"\r\n";
      }
    }
  }
  return text;
}

// The same text in UTF-16LE with a byte-order mark (the text is ASCII).
std::string Utf16Le(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// A program folder with both files; language 14 is the LNG file's last
// section, language 29 the LNG2 file's.
class LanguageFolder {
 public:
  LanguageFolder() {
    const std::string dir = folder_.path().string() + "/";
    platform::SetProgramPath(dir + "TORVIK");
    InitProgramFileNames();
    const std::string text = LanguageFileText();
    std::ofstream(dir + "TORVIK.LNG", std::ios::binary) << text;
    std::ofstream(dir + "TORVIK.LNG2", std::ios::binary) << Utf16Le(text);
    ListLanguages();
  }
  ~LanguageFolder() {
    ResetLanguageTexts();
    platform::SetProgramPath("");
  }

 private:
  torvik_test::TempFolder folder_{"torvik-bench"};
};

void LoadLastSection(benchmark::State& state, int32_t language) {
  LanguageFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    UiTextTables().Reset();  // every load replaces all 800 entries
    gLanguageIndex = language;
    state.ResumeTiming();
    benchmark::DoNotOptimize(LoadLanguage());
  }
  if (UiTextUtf8(1, 0) != "Text of section 14, entry 0") state.SkipWithError("the last section was not loaded");
}

void BM_LoadLngLastSection(benchmark::State& state) { LoadLastSection(state, kSections - 1); }
BENCHMARK(BM_LoadLngLastSection)->Unit(benchmark::kMillisecond);

void BM_LoadLng2LastSection(benchmark::State& state) { LoadLastSection(state, 2 * kSections - 1); }
BENCHMARK(BM_LoadLng2LastSection)->Unit(benchmark::kMillisecond);

void BM_ListLanguages(benchmark::State& state) {
  LanguageFolder folder;
  for (auto _ : state) ListLanguages();
}
BENCHMARK(BM_ListLanguages)->Unit(benchmark::kMillisecond);

}  // namespace
