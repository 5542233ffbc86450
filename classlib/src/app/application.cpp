// The program entry: the application object, its paths and its words.
#include <bvc/application.h>
#include <bvc/system_info.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace BVC {
namespace {

// Both entry points make the application through the factory, turn their input into words and hand
// both to runApplication, which fills in the paths and arguments before run() and destroys the
// object afterwards. A null factory or a null result returns kNoApplication before the input is
// looked at.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

String cutWord(const char* text, std::size_t length) {
  return String(text, static_cast<std::int32_t>(std::min<std::size_t>(length, kMaxCommandWordLength)));
}

}  // namespace

_Vector<String> commandLineWords(const char* command_line) {
  _Vector<String> words;
  std::string word;
  bool quoted = false;
  const auto finish = [&] {
    if (!word.empty()) words.pushBack(cutWord(word.data(), word.size()));
    word.clear();
  };
  for (const char* c = command_line != nullptr ? command_line : ""; *c != '\0'; ++c) {
    // Quotes only toggle grouping and are dropped, so a"b c"d gives the one word ab cd; an
    // unclosed quote runs to the end, and "" alone gives no word.
    if (*c == '"') {
      quoted = !quoted;
    } else if (isSeparator(*c) && !quoted) {
      finish();
    } else {
      word += *c;
    }
  }
  finish();
  return words;
}

int runApplication(Application* application, const _Vector<String>& words) {
  // Owned from the first step, so the application is destroyed even when a later one throws.
  const std::unique_ptr<Application> owned(application);
  application->program_path_ = application->module_path_ = programPath();
  for (const String& word : words) application->arguments_.pushBack(word);
  return application->run();
}

int WinMain(ApplicationFactory make_application, const char* command_line) {
  Application* application = make_application != nullptr ? make_application() : nullptr;
  if (application == nullptr) return kNoApplication;
  return runApplication(application, commandLineWords(command_line));
}

int WinMain(ApplicationFactory make_application, int argc, const char* const* argv) {
  Application* application = make_application != nullptr ? make_application() : nullptr;
  if (application == nullptr) return kNoApplication;
  _Vector<String> words;
  // Skips argv[0]; unlike in commandLineWords, an empty argument stays a word.
  for (int i = 1; i < argc; ++i) words.pushBack(cutWord(argv[i], std::strlen(argv[i])));
  return runApplication(application, words);
}

}  // namespace BVC
