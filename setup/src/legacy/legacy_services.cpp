// The legacy AddService and DelService steps and the switch of the serial
// port driver between the system's and the maker's.
#include <velinst/legacy_setup.h>

#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <chrono>
#include <thread>

#include "platform/file_version.h"
#include "platform/service_manager.h"

namespace velinst {
namespace {

constexpr const char* kSerialKey = "System\\CurrentControlSet\\Services\\Serial";

// Sends the stop request and then pauses for 10 ms, whether or not the service could be opened.
// The outcome is not reported, so callers go on either way.
void stopService(platform::ServiceControlManager& manager, const std::string& name) {
  if (auto service = manager.OpenService(name, platform::kServiceAllAccess)) {
    platform::ServiceStatus status;
    service->Control(platform::kServiceControlStop, status);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

void legacyAddServices(LegacyState& state, ObsProf& profile, const std::string& section) {
  ObsProfSection* start = profile.section(section);
  if (start == nullptr) return;
  const auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
  // The value reads service name, flags, install section, as in "bvx,2,bvx_Inst"; the flags are
  // not used here. Entries with fewer than three fields, or whose section names no ServiceBinary,
  // are left in place and so reach the system's engine with the INF copy.
  for (const ObsProfItem* item : start->itemsWithKey("AddService")) {
    const std::vector<std::string> fields = splitText(item->valueText(), ',');
    if (fields.size() < 3) continue;
    const ObsProfItem* binary = profile.findItem(fields[2], "ServiceBinary");
    if (binary == nullptr) continue;
    std::string path = binary->valueText();
    // %11% is the INF notation for the system directory: "%11%\x.sys" becomes that directory
    // followed by "\x.sys". Only the first occurrence is replaced.
    if (const std::size_t at = path.find("%11%"); at != std::string::npos) path.replace(at, 4, state.systemDir);
    const ObsProfItem* display = profile.findItem(fields[2], "DisplayName");
    platform::ServiceConfig config;
    // Type, start and error control are fixed here; such entries in the install section are not
    // read.
    config.type = platform::kServiceKernelDriver;
    config.start_type = platform::kServiceAutoStart;
    config.error_control = platform::kServiceErrorNormal;
    config.binary_path = path;
    config.display_name = display != nullptr ? withoutQuotes(display->valueText()) : fields[0];
    if (const ObsProfItem* dependencies = profile.findItem(fields[2], "Dependencies")) {
      for (const std::string& dependency : splitText(dependencies->valueText(), ',')) {
        // An empty value still splits into one empty piece, which must not become a dependency.
        if (!dependency.empty()) config.dependencies.push_back(dependency);
      }
    }
    if (manager != nullptr) {
      auto service = manager->Create(fields[0], platform::kServiceAllAccess, config);
      // Create fails for a service that exists already. That one is opened and started with the
      // configuration it has, since config goes only to Create.
      if (service == nullptr) service = manager->OpenService(fields[0], platform::kServiceAllAccess);
      if (service != nullptr) service->Start();
    }
    start->remove(item);
  }
}

void legacyDelServices(LegacyState& state, ObsProf& profile, const std::string& section) {
  ObsProfSection* start = profile.section(section);
  if (start == nullptr) return;
  const auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
  for (const ObsProfItem* item : start->itemsWithKey("DelService")) {
    const std::string name = item->valueText();
    const std::size_t dash = name.find('-');
    // The driver file is named by what follows the first dash, while the service keeps the whole
    // value as its name: "a-bvx" is the service "a-bvx" with the file "bvx.sys". Without a dash
    // both share the name.
    const std::string driverFile = (dash == std::string::npos ? name : name.substr(dash + 1)) + ".sys";
    // legacyDelFiles has already released this product's use, so a count left over means another
    // user of the driver, and the service stays.
    if (manager != nullptr && state.counters.files.count(driverFile) == 0) {
      // Stopped first, because Windows only marks a running service for deletion and keeps it
      // until it has stopped.
      stopService(*manager, name);
      if (auto service = manager->OpenService(name, platform::kServiceAllAccess)) service->Delete();
    }
    // Removed even when the service is kept, or the system's engine would delete it after all.
    start->remove(item);
  }
}

// Returns true only if it changed the driver path. LegacyRun::run relies on this to know whether
// the maker's driver was on and has to be put back.
bool switchSerialDriver(LegacyState& state, bool activate) {
  const std::optional<std::string> company =
      platform::FileVersionStringOf(state.systemDir + "\\serial.sys", "CompanyName");
  if (!company || !containsNoCase(*company, "Brenvo Software GmbH")) return false;
  BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kLocalMachine), kSerialKey);
  BVC::RegValue imagePath(key, "ImagePath");
  const char* text = imagePath.getString();
  // The maker's driver lies directly in system32, the system's own in system32\drivers, so this
  // piece of the path tells them apart. A missing ImagePath counts as off.
  const bool on = text != nullptr && containsNoCase(text, "system32\\serial");
  if (on == activate) return false;
  const auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
  // The order matters: the old driver is stopped, the new path is written, and only then is the
  // service started, as Windows loads the driver from ImagePath at the start.
  if (manager != nullptr) stopService(*manager, "Serial");
  imagePath.setString(activate ? "system32\\serial.sys" : "system32\\drivers\\serial.sys");
  imagePath.write();
  if (manager != nullptr) {
    if (auto service = manager->OpenService("Serial", platform::kServiceStart)) service->Start();
  }
  return true;
}

}  // namespace velinst
