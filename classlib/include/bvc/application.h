// The application framework: a program built on the library supplies its
// application object, and the library's program entry (WinMain) gives it the
// program path and the command-line words, runs it and returns its result as
// the exit code.
#pragma once

#include <bvc/list.h>
#include <bvc/notifier.h>
#include <bvc/string.h>
#include <bvc/vector.h>

namespace BVC {

class Thread;

// The exit code when the program supplies no application object.
inline constexpr int kNoApplication = 0x10080000;
// Command-line words longer than this are cut.
inline constexpr std::uint32_t kMaxCommandWordLength = 255;

class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application() = default;
  virtual int run() = 0;

  _Delegate1<int>& notifier() { return notifier_; }
  const String& programPath() const { return program_path_; }
  const String& modulePath() const { return module_path_; }
  const _Vector<String>& arguments() const { return arguments_; }
  // The library's running threads; not owned.
  _List<_Link<Thread>>& threads() { return threads_; }

 private:
  friend int runApplication(Application* application, const _Vector<String>& words);

  _Delegate1<int> notifier_;
  String program_path_;
  String module_path_;
  _Vector<String> arguments_;
  _List<_Link<Thread>> threads_;
};

// The base of programs without a main window: they talk to the user through
// the library's message boxes.
class WindowApplication : public Application {
 public:
  int run() override { return 0; }
};

// Supplied by the program: its application object (owned by the caller
// from then on), or null.
using ApplicationFactory = Application* (*)();

// The program entry: makes the application, fills in the program path and
// the words of command_line (the text after the program's name), runs it,
// destroys it and returns run's result; kNoApplication without an object.
int WinMain(ApplicationFactory make_application, const char* command_line);
// The same for main's arguments: the words after the program's name, as
// they are, each cut to kMaxCommandWordLength characters.
int WinMain(ApplicationFactory make_application, int argc, const char* const* argv);

// The words of a command line: blanks, tabs and line feeds separate; a
// double quote switches quoting on and off and is dropped; empty words are
// dropped; words are cut to kMaxCommandWordLength characters.
_Vector<String> commandLineWords(const char* command_line);

// Runs an application with the given words as its arguments (WinMain's
// steps after the object is made); destroys it and returns run's result.
int runApplication(Application* application, const _Vector<String>& words);

}  // namespace BVC
