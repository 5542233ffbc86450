// Command-line evaluation and the start-up steps it drives.
#include "core/program/program_options.h"

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/params/registry_settings.h"
#include "core/seams/ui_texts.h"

// Turns a command line into words, the words into options, and the options into program-wide
// state. SplitCommandLine and ParseCommandLine only compute their results; ApplyProgramOptions
// alone starts or stops the trace, sets the flags and the job file, and writes the registry
// setting.
int32_t gStartMinimized = 0;
int32_t gNoQuit = 0;

namespace {

constexpr int32_t kVersionTable = 0;
constexpr int32_t kVersionEntry = 2;

bool IsProtocolWord(const std::string& word) { return word == "pro" || word == "prot" || word == "-prot"; }

}  // namespace

TProgramOptions ParseCommandLine(const std::vector<std::string>& words) {
  TProgramOptions options;
  for (const std::string& word : words) {
    if (IsProtocolWord(word)) {
      options.protocol = true;
    } else if (word == "-m") {
      options.startMinimized = true;
    } else if (word == "-x") {
      options.noQuit = true;
    } else if (word == "-reg") {
      options.noRegistry = true;
    } else if (!word.empty()) {
      // A name split at its blanks is put together again: "My" and "job.plt" give "My job.plt".
      // Several blanks between the words shrink to one.
      if (!options.jobFile.empty()) options.jobFile += ' ';
      options.jobFile += word;
    }
  }
  return options;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even if nothing follows, so "" yields an empty word, which
      // ParseCommandLine skips.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // The last word has no separator behind it; a quote left open also ends here, with its blanks
  // kept.
  if (inWord) words.push_back(word);
  return words;
}

void ApplyProgramOptions(const TProgramOptions& options) {
  // The trace is switched before the flags are set, so that their notes come after its start.
  if (options.protocol) {
    StartProtocolTrace(ChangeExt(gProgramPath, "PRO"), UiText(kVersionTable, kVersionEntry));
  } else {
    StopProtocolTrace();
  }

  gStartMinimized = options.startMinimized ? 1 : 0;
  if (gStartMinimized) ProtocolNote("CommandStartMinimized");
  gNoQuit = options.noQuit ? 1 : 0;
  if (gNoQuit) ProtocolNote("CommandNoQuit");
  gNoRegistry = options.noRegistry ? 1 : 0;
  if (gNoRegistry) {
    ProtocolNote("CommandNoRegistry");
  } else {
    WriteSetting(setting::ExePath, 0, 0, gProgramPath.c_str());
  }

  gJobFile = options.jobFile;
}

void ResetProgramOptions() { gStartMinimized = gNoQuit = 0; }
