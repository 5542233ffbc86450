// The host's way to open documents and start programs: posix_spawnp, and a
// detached thread per child that reaps it, so no child is left a zombie and
// the caller never waits.
#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "process/platform_threads.h"

extern char** environ;

namespace platform {
namespace {

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  process::StartThread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}

class HostShell final : public ShellService {
 public:
  bool OpenDocument(const std::string& path) override { return SpawnDetached("xdg-open", {path}); }
  bool StartProgram(const std::string& program, const std::vector<std::string>& args) override {
    return SpawnDetached(program, args);
  }
};

HostShell gHostShell;
ShellService* gInstalled = nullptr;

}  // namespace

ShellService& Shell() { return gInstalled != nullptr ? *gInstalled : gHostShell; }
void SetShellService(ShellService* service) { gInstalled = service; }

bool RecordingShell::OpenDocument(const std::string& path) {
  requests_.push_back("open " + path);
  return succeed;
}

bool RecordingShell::StartProgram(const std::string& program, const std::vector<std::string>& args) {
  std::string request = "start " + program;
  for (const std::string& arg : args) request += " " + arg;
  requests_.push_back(request);
  return succeed;
}

}  // namespace platform
