// Handing work to the desktop: opening a document with the program the
// desktop chooses for it (xdg-open, what ShellExecute "open" does on Windows),
// and starting a program without waiting for it (spawnl with no-wait).
// A replaceable service: the host's in the program, a recording one in tests.
#pragma once

#include <string>
#include <vector>

namespace platform {

class ShellService {
 public:
  virtual ~ShellService() = default;
  // Opens the document (a host path); false when it could not be handed over.
  virtual bool OpenDocument(const std::string& path) = 0;
  // Starts program (a host path, or a name found along PATH) with args and
  // returns at once; false when it could not be started.
  virtual bool StartProgram(const std::string& program, const std::vector<std::string>& args) = 0;
};

// The service in use; without one installed, the host's: "xdg-open <path>"
// and the program itself, each started in the background and reaped by a
// thread of their own, never waited for by the caller.
ShellService& Shell();
// Installs a service (not owned); nullptr restores the host's.
void SetShellService(ShellService* service);

// Records each request as "open <path>" or "start <program> <arg>..." and
// answers with the result it is told; for tests.
class RecordingShell final : public ShellService {
 public:
  bool OpenDocument(const std::string& path) override;
  bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;
  const std::vector<std::string>& Requests() const { return requests_; }
  bool succeed = true;

 private:
  std::vector<std::string> requests_;
};

}  // namespace platform
