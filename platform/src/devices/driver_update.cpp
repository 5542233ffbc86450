// The plug-and-play driver update's slot and its recording stand-in.
#include "platform/driver_update.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

// Holds the driver update in use and provides one that records each request along with the INF
// file's bytes. FindDriverUpdate gives null and sets kErrorProcNotFound while the slot is empty.
// The slot does not own what SetDriverUpdate puts there.
std::atomic<DriverUpdate*> g_update{nullptr};

std::string fileBytes(const std::string& windows_path) {
  const std::string host = HostPathOf(windows_path);
  // A path without a host path and a file that cannot be opened both read as empty.
  if (host.empty()) return {};
  std::ifstream in(host, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

DriverUpdate* FindDriverUpdate() {
  DriverUpdate* update = g_update.load();
  if (update == nullptr) SetLastError(kErrorProcNotFound);
  return update;
}

void SetDriverUpdate(DriverUpdate* update) { g_update.store(update); }

bool RecordingDriverUpdate::UpdateDriverForPlugAndPlayDevices(uint32_t, const std::string& hardware_id,
                                                              const std::string& inf_path, uint32_t flags,
                                                              bool* reboot) {
  if (reboot != nullptr) *reboot = false;
  // The bytes are read during the call, so later changes to the file don't affect what is
  // recorded.
  return Record({hardware_id, inf_path, flags, fileBytes(inf_path)});
}

}  // namespace platform
