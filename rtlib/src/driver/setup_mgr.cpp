// The set-up manager's device lists, device information and driver binding.
#include "driver/setup_mgr.h"

#include <bvc/error_code.h>
#include <bvc/file.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "driver/class_setup.h"
#include "driver/driver.h"
#include "driver/port_mgr.h"
#include "driver/setup_inf.h"
#include "platform/driver_update.h"
#include "platform/registry.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace vemrel {
namespace {

// Finds devices by type and index, fills a record with what the system knows about one, and
// installs a driver for one through the plug-and-play update function. Listing and information go
// through ClassSetup and compare instance ids, while network names are passed on to the kernel.
// Binding the network adapter works on a device set directly, because the adapter has to be
// disabled before the update and enabled after it. The update function sits in one slot shared by
// the whole process; the manager's constructor fills it, so it reads as null before that.
std::atomic<platform::DriverUpdate*> g_update_function{nullptr};

// Properties are read into buffers of this size.
constexpr std::uint32_t kPropertyBytes = 256;
// Ends in a backslash so that a service name can be appended as it is.
constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Only the beginning is tested, so a bare type such as "PCI" and a full instance id such as
// "PCI\VEN_1234\1" both pass.
bool isKnownDeviceType(const char* name, bool network_allowed) {
  return startsWith(name, "KBD") || startsWith(name, "PCI") || startsWith(name, "COM") || startsWith(name, "LPT") ||
         (network_allowed && startsWith(name, "NET"));
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return BVC::strCompareNoCase(a.c_str(), b.c_str()) == 0;
}

// Up to the first (or last) backslash; the whole name without one.
std::string enumeratorOf(std::string_view name) { return std::string(name.substr(0, name.find('\\'))); }
// Up to the last backslash; empty without one, so that it matches no device.
std::string hardwareIdOf(std::string_view name) {
  // An instance id ends in a part for the single device. "PCI\VEN_1234&DEV_5678\3" gives
  // "PCI\VEN_1234&DEV_5678", which can be compared with the hardware ids the system reports.
  const std::size_t last = name.rfind('\\');
  return last == std::string_view::npos ? std::string() : std::string(name.substr(0, last));
}

template <std::size_t N>
void copyField(char (&field)[N], std::string_view text) {
  // Longer text is cut without an error, and one byte is kept for the NUL: a field of 80 bytes
  // holds at most 79 characters.
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// A text property; empty when it cannot be read.
std::string textProperty(const DeviceSetup& device, std::uint32_t property) {
  char buffer[kPropertyBytes] = {};
  // One byte less than the buffer is offered, so the zero at its end survives even a property that
  // fills the rest, and the text stays terminated.
  if (device.getProperty(property, buffer, sizeof buffer - 1) != 0) return {};
  return buffer;
}

std::string driverValue(const DeviceSetup& device, const char* name) {
  char buffer[kPropertyBytes] = {};
  return device.getDriverValue(name, buffer, sizeof buffer) == 0 ? std::string(buffer) : std::string();
}

// The texts of a multi-string in a buffer that ends with a NUL.
template <class Visit>
void forEachText(const char* list, std::size_t size, Visit visit) {
  // An empty text ends the list. For "A", NUL, "B", NUL, NUL the visits start at 0 and 2, and the
  // NUL at 4 stops the loop.
  for (std::size_t at = 0; at < size && list[at] != '\0';) {
    const std::string_view text(list + at);
    visit(text);
    at += text.size() + 1;
  }
}

void fillServiceFields(BvDeviceInfo& info, const std::string& service) {
  // Without a service name the services' own key would answer for it.
  if (service.empty()) return;
  copyField(info.serviceName, service);
  const std::string key = kServicesKey + service;
  platform::Registry& registry = platform::GetRegistry();
  // Without a readable key only the service name, copied above, is filled; the other service
  // fields stay as the caller's record had them.
  if (registry.OpenKey(platform::RegHive::LocalMachine, key) != platform::RegResult::Ok) return;
  const auto value = [&](const char* name) {
    platform::RegValueData data;
    // A value that is missing and one that is not text both come back empty, so the fallbacks
    // below treat them alike.
    if (registry.QueryValue(platform::RegHive::LocalMachine, key, name, data) != platform::RegResult::Ok) {
      return std::string();
    }
    return data.AsString().value_or(std::string());
  };
  const std::string display = value("DisplayName");
  copyField(info.serviceDisplayName, display.empty() ? service : display);
  copyField(info.serviceDescription, value("Description"));
  const std::string image = value("ImagePath");
  // Used when the service has no ImagePath: a service "abc" is then reported as "\drivers\abc.sys"
  // under the system directory.
  const std::string default_image = platform::SystemDirectory() + "\\drivers\\" + service + ".sys";
  copyField(info.serviceImagePath, image.empty() ? default_image : image);
}

// A property change of the device: parameters, then the class installer.
ErrorCode changeState(platform::DeviceInfoSet& set, const platform::DeviceInfoElement& element,
                      std::uint32_t state_change, ErrorCode params_refused, ErrorCode installer_refused) {
  platform::PropertyChangeParams params;
  params.state_change = state_change;
  params.scope = platform::kDicsFlagConfigSpecific;
  // The parameters have to be attached to the element first, since the class installer call that
  // follows carries only the function code. Each step has its own error code from the caller,
  // which shows whether disabling or enabling failed, and at which step.
  if (!set.SetClassInstallParams(element, params)) return params_refused;
  if (!set.CallClassInstaller(platform::kDifPropertyChange, element)) return installer_refused;
  return 0;
}

ErrorCode callDriverUpdate(const std::string& hardware_id, const std::string& inf_path) {
  platform::DriverUpdate* update = driverUpdateFunction();
  // Sets the system error by hand, so that a missing function takes the same path as a refused
  // update and the returned code still carries a meaningful cause.
  if (update == nullptr) platform::SetLastError(platform::kErrorProcNotFound);
  if (update == nullptr ||
      !update->UpdateDriverForPlugAndPlayDevices(0, hardware_id, inf_path, platform::kInstallFlagForce, nullptr)) {
    return BVC::codeWithSystemError(kDeviceSetupFailed, platform::LastError());
  }
  return 0;
}

}  // namespace

platform::DriverUpdate* driverUpdateFunction() { return g_update_function.load(); }

// The lookup runs again with each new manager and overwrites the shared slot with its result, null
// included.
SetupMgr::SetupMgr(Driver* driver) : ManagerInstance(driver) { g_update_function.store(platform::FindDriverUpdate()); }

ErrorCode SetupMgr::enumDevices(const char* type, std::int32_t index, char* name, std::uint32_t flags) {
  if (startsWith(type, "NET")) {
    // The kernel receives the caller's two text pointers as plain words and writes the name
    // itself, so the length cut further down does not apply to this path.
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(type);
    request.words[2] = static_cast<std::uint32_t>(index);
    request.words[3] = reinterpret_cast<std::uintptr_t>(name);
    request.words[4] = flags;
    // A request that never reached the kernel has its failure, not a status.
    return devIoControl(request, kRequestEnumNetDevices);
  }
  // Network types have already been handled above, which is why they are not allowed here.
  if (!isKnownDeviceType(type, false)) return kFunctionNotAvailable;
  std::string found;
  // A port device of a registered type is named before the system is asked.
  if (const PortMgr* ports = PortMgr::instanceOrNull(); ports != nullptr) {
    found = ports->lookupType(type, index, static_cast<int>(flags)).text();
  }
  // Reached when there is no port manager or it knows no device for this type and index. The same
  // index then counts through the system's own list.
  if (found.empty()) {
    ClassSetup devices;
    if (const ErrorCode listed = devices.enumerate(nullptr, type); listed != 0) return listed;
    // A negative index or one past the end leaves the name empty, which becomes kDeviceNotFound
    // below.
    if (index >= 0 && static_cast<std::size_t>(index) < devices.devices().size()) {
      found = devices.devices()[static_cast<std::size_t>(index)]->instanceId().text();
    }
  }
  // The caller's buffer must have room for BV_DEVICE_NAME_SIZE bytes. It is written even when
  // nothing was found, and then holds an empty text.
  found.resize(std::min<std::size_t>(found.size(), kMaxDeviceName));
  std::memcpy(name, found.c_str(), found.size() + 1);
  return found.empty() ? kDeviceNotFound : 0;
}

ErrorCode SetupMgr::getDeviceInfo(const char* name, BvDeviceInfo& info) {
  // A size below the size word itself clears nothing.
  if (info.size > sizeof info.size) std::memset(reinterpret_cast<char*>(&info) + sizeof info.size, 0, info.size - 4);
  // The record has been cleared by now, so a failure from here on leaves no old texts in the part
  // its size word covers.
  if (!isKnownDeviceType(name, false)) return kFunctionNotAvailable;
  auto devices = std::make_unique<ClassSetup>();
  // Only the part before the first backslash is listed, "PCI" for a PCI device; the full instance
  // id is then searched for in that list.
  if (const ErrorCode listed = devices->enumerate(nullptr, enumeratorOf(name).c_str()); listed != 0) return listed;
  const auto& list = devices->devices();
  const auto found = std::find_if(list.begin(), list.end(), [&](const auto& device) {
    return equalsIgnoringCase(device->instanceId().text(), name);
  });
  if (found == list.end()) return kDeviceNotFound;
  // Checked after the search, so an unknown device is reported as not found even when the record
  // is also too small.
  if (info.size < sizeof(BvDeviceInfo)) return kOutOfMemory;
  const DeviceSetup& device = **found;
  copyField(info.instanceId, device.instanceId().text());
  std::string friendly = textProperty(device, platform::kDevicePropertyFriendlyName);
  // Devices without a friendly name are shown by their description instead.
  if (friendly.empty()) friendly = textProperty(device, platform::kDevicePropertyDescription);
  copyField(info.friendlyName, friendly);
  copyField(info.manufacturer, textProperty(device, platform::kDevicePropertyManufacturer));
  char ids[kPropertyBytes + 1] = {};
  if (device.getProperty(platform::kDevicePropertyHardwareIds, ids, kPropertyBytes) == 0) {
    // The property is a list of texts, but the conversion stops at the first NUL, so the record
    // gets the first hardware id only, in lower case.
    copyField(info.hardwareId, BVC::toLowerString(ids).text());
  }
  copyField(info.className, textProperty(device, platform::kDevicePropertyClass));
  const std::string inf = driverValue(device, "InfPath");
  // The driver key holds a bare file name, which is completed with the system's INF directory. An
  // empty value is skipped, as the directory alone would look like a path.
  if (!inf.empty()) copyField(info.infPath, platform::WindowsDirectory() + "\\inf\\" + inf);
  copyField(info.driverDesc, driverValue(device, "DriverDesc"));
  copyField(info.providerName, driverValue(device, "ProviderName"));
  copyField(info.driverDate, driverValue(device, "DriverDate"));
  copyField(info.driverVersion, driverValue(device, "DriverVersion"));
  fillServiceFields(info, textProperty(device, platform::kDevicePropertyService));
  return 0;
}

ErrorCode SetupMgr::updateDriver(const char* name, const char* file_name, std::uint32_t flags) {
  // With this flag the caller's INF file is not used; the binding writes its own.
  if ((flags & kBindNetworkAdapter) != 0) return bindNetworkAdapter(name);
  const std::string hardware_id = hardwareIdOf(name);
  // Gives no result: the update runs whether the device was added, was listed already or the file
  // was left alone.
  addDeviceToInf(file_name, hardware_id.c_str());
  return callDriverUpdate(hardware_id, file_name);
}

ErrorCode SetupMgr::bindNetworkAdapter(const char* name) {
  const std::string hardware_id = hardwareIdOf(name);
  const std::unique_ptr<platform::DeviceInfoSet> set =
      platform::DeviceInfoSet::GetClassDevices("", enumeratorOf(name));
  if (set == nullptr) return kDeviceSetupFailed;
  platform::DeviceInfoElement element;
  bool matched = false;
  // The match is tested before the next Enumerate, so on success element still describes the
  // matching device, which all later steps work on.
  for (std::uint32_t index = 0; !matched && set->Enumerate(index, element); ++index) {
    char ids[kPropertyBytes + 1] = {};
    if (const ErrorCode read = readDeviceProperty(*set, element, platform::kDevicePropertyHardwareIds, ids,
                                                  kPropertyBytes);
        read != 0) {
      // A device whose ids cannot be read ends the search with that error; it is not skipped.
      return read;
    }
    // The visitor sees all ids of the device, so an earlier hit has to be kept when a later id
    // does not match.
    forEachText(ids, kPropertyBytes,
                [&](std::string_view id) { matched = matched || equalsIgnoringCase(std::string(id), hardware_id); });
  }
  if (!matched) return kNoDeviceOfHardwareId;

  if (const ErrorCode disabled =
          changeState(*set, element, platform::kDicsDisable, kDisableParamsRefused, kDisableRefused);
      disabled != 0) {
    // The driver has not been touched yet, so a refusal can return at once with no INF written.
    return disabled;
  }
  Driver& driver = *getDriver();
  const std::string inf_path = platform::SystemDirectory() + "\\bvnet.inf";
  writeNetworkInf(inf_path.c_str(), hardware_id.c_str(), driver.getDisplayName(), driver.kernelFile());
  // The result is kept and not returned here, because the INF must still be removed and the
  // adapter enabled again.
  const ErrorCode updated = callDriverUpdate(hardware_id, inf_path);
  BVC::File(BVC::FileName(inf_path.c_str())).remove();
  // A failed binding must not leave the adapter off: it is enabled again
  // with its old driver, and the update's failure is the result.
  const ErrorCode enabled = changeState(*set, element, platform::kDicsEnable, kEnableParamsRefused, kEnableRefused);
  if (updated != 0) return updated;
  // Reported only when the update itself went through: the new driver is installed but the adapter
  // could not be switched on.
  if (enabled != 0) return enabled;
  set->DeleteDeviceInfo(element);
  return 0;
}

}  // namespace vemrel
