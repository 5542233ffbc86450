// Splitting the uninstaller's command line and running it.
#include "uninstall_command_line.h"

#include "utf16_text.h"

namespace retrax {

// Cuts a command-line text into arguments, runs the program on them, and builds such a text from
// argv. RetraxMain calls split before execute, since run and hasSwitch read the arguments that
// split fills. The quoting in commandLineText mirrors what split undoes, so the two must change
// together.
void UninstallCommandLine::split() {
  arguments_.clear();
  std::size_t at = 0;
  while (at < text_.size()) {
    while (at < text_.size() && text_[at] == ' ') ++at;
    // Without this, blanks at the end of the text would add an empty argument.
    if (at >= text_.size()) break;
    std::string argument;
    bool quoted = false;
    for (; at < text_.size() && (quoted || text_[at] != ' '); ++at) {
      if (text_[at] == '"') {
        if (quoted && at + 1 < text_.size() && text_[at + 1] == '"') {
          ++at;  // two quotes inside the stretch stand for one
        } else {
          quoted = !quoted;
        }
      }
      argument += text_[at];
    }
    // A lone quote is both front and back; the size test keeps size() - 2 from wrapping around.
    if (argument.size() > 1 && argument.front() == '"' && argument.back() == '"') {
      argument = argument.substr(1, argument.size() - 2);
    }
    arguments_.push_back(std::move(argument));
  }
}

bool UninstallCommandLine::hasSwitch(std::string_view word) const {
  for (const std::string& argument : arguments_) {
    // The size is compared first, so argument[0] exists when it is read.
    if (argument.size() == word.size() + 1 && (argument[0] == '/' || argument[0] == '-') &&
        equalsIgnoringAsciiCase(std::string_view(argument).substr(1), word)) {
      return true;
    }
  }
  return false;
}

int UninstallCommandLine::execute() {
  init();
  result_ = run();
  exit();
  return result_;
}

int RetraxMain(const std::string& commandLine, UninstallWindows& windows) {
  UninstallCommandLine program(commandLine, windows);
  program.split();
  return program.execute();
}

std::string commandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 1) text += ' ';
    // A quote outside a quoted stretch would start one and take in the words after it.
    if (!argument.empty() && argument.find_first_of(" \"") == std::string_view::npos) {
      text += argument;
      continue;
    }
    text += '"';
    // The argument say "b" becomes "say ""b""" here.
    for (const char c : argument) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    text += '"';
  }
  return text;
}

}  // namespace retrax
