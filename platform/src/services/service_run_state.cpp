// The services' run-state file in the Windows root.
#include "services/service_run_state.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "base/ascii_case.h"
#include "base/lock_wait.h"
#include "base/posix_file.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "platform/service_manager.h"
#include "platform/windows_root.h"

namespace platform::services {
namespace {

std::string StateFilePath() { return WindowsRootDir() + "/services-state.txt"; }

// Lines "<state number> <name>"; lines that do not read so are passed over.
std::vector<std::pair<uint32_t, std::string>> ParseStates(std::string_view bytes) {
  std::vector<std::pair<uint32_t, std::string>> entries;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    uint32_t state = 0;
    const auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), state);
    if (error != std::errc() || after == line.data() + line.size() || *after != ' ') continue;
    const std::string_view name = line.substr(static_cast<std::size_t>(after - line.data()) + 1);
    if (name.empty() || state == kServiceStopped) continue;
    entries.emplace_back(state, std::string(name));
  }
  return entries;
}

}  // namespace

RunStateFile::RunStateFile(bool exclusive) {
  const std::string lock_path = WindowsRootDir() + "/services.lock";
  // A link planted in the lock's place is never followed: nothing is made
  // where it points, and the states stay unreadable and unchanged.
  const files::Place place = files::Locate(lock_path, files::LastLink::kEntry,
                                           exclusive ? std::optional<mode_t>(0700) : std::nullopt);
  bool writable = false;
  if (files::OpenLockFile(place, 0666, lock_fd_, writable) != 0) return;
  if (const int error = LockWithinLimit(lock_fd_, exclusive ? LOCK_EX : LOCK_SH, lock_path); error != 0) {
    timed_out_ = error == ETIMEDOUT;
    close(lock_fd_);
    lock_fd_ = -1;
    return;
  }
  std::string bytes;
  // The root's own file: a link in its place names no state.
  if (posix_file::ReadWholeFile(StateFilePath(), bytes, nullptr, false) == 0) entries_ = ParseStates(bytes);
}

RunStateFile::~RunStateFile() {
  if (lock_fd_ >= 0) close(lock_fd_);  // the flock goes with the descriptor
}

uint32_t RunStateFile::StateOf(std::string_view name) const {
  for (const auto& [state, listed] : entries_) {
    if (base::EqualsIgnoringAsciiCase(listed, name)) return state;
  }
  return kServiceStopped;
}

void RunStateFile::Set(std::string_view name, uint32_t state) {
  std::erase_if(entries_, [name](const auto& entry) { return base::EqualsIgnoringAsciiCase(entry.second, name); });
  if (state != kServiceStopped) entries_.emplace_back(state, std::string(name));
}

int RunStateFile::Save() const {
  std::string bytes;
  for (const auto& [state, name] : entries_) bytes += std::to_string(state) + " " + name + "\n";
  return files::WriteFileAtomically(StateFilePath(), bytes);
}

}  // namespace platform::services
