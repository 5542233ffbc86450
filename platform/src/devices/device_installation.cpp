// Device sets over the registry's Enum tree.
#include "platform/device_installation.h"

#include <cstring>

#include "base/ascii_case.h"
#include "platform/class_installer.h"
#include "platform/registry.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

// Builds device sets from the three key levels under kDeviceEnumKey (enumerator, device, instance)
// and answers queries on their members. GetClassDevices copies the matching instance ids once, so
// membership stays fixed when the registry changes, while property reads go to the registry at
// each call. An element's dev_inst is the place of its id in the set, counted from 1; Enumerate
// fills it in and the other element methods resolve it through instanceIdOf. CallClassInstaller
// needs parameters stored by SetClassInstallParams first.
std::vector<std::string> subKeys(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  for (uint32_t index = 0; GetRegistry().EnumSubKey(RegHive::LocalMachine, path, index, name) == RegResult::Ok;
       ++index) {
    names.push_back(name);
  }
  return names;
}

// Every instance id of the database, in the registry's order.
std::vector<std::string> allInstanceIds() {
  std::vector<std::string> ids;
  const std::string root = kDeviceEnumKey;
  for (const std::string& enumerator : subKeys(root)) {
    for (const std::string& device : subKeys(root + "\\" + enumerator)) {
      for (const std::string& instance : subKeys(root + "\\" + enumerator + "\\" + device)) {
        ids.push_back(enumerator + "\\" + device + "\\" + instance);
      }
    }
  }
  return ids;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && base::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The match must end at a key boundary: for the enumerator USB, USB\A\1 lies below it but
// USBSTOR\A\1 does not. After the prefix test, an id of another length is longer, so the index is
// in range.
bool liesBelow(const std::string& instance_id, std::string_view enumerator) {
  if (!startsWithIgnoringCase(instance_id, enumerator)) return false;
  return instance_id.size() == enumerator.size() || instance_id[enumerator.size()] == '\\';
}

// A failed query gives nullopt without setting the last error here; the callers choose which error
// to report.
std::optional<RegValueData> deviceValue(const std::string& instance_id, const char* name) {
  RegValueData data;
  if (GetRegistry().QueryValue(RegHive::LocalMachine, std::string(kDeviceEnumKey) + "\\" + instance_id, name, data) !=
      RegResult::Ok) {
    return std::nullopt;
  }
  return data;
}

}  // namespace

// Null for an unknown property, which GetRegistryProperty reports just like a missing value.
const char* DevicePropertyValueName(uint32_t property) {
  switch (property) {
    case kDevicePropertyDescription: return "DeviceDesc";
    case kDevicePropertyHardwareIds: return "HardwareID";
    case kDevicePropertyService: return "Service";
    case kDevicePropertyClass: return "Class";
    case kDevicePropertyClassGuid: return "ClassGUID";
    case kDevicePropertyDriver: return "Driver";
    case kDevicePropertyConfigFlags: return "ConfigFlags";
    case kDevicePropertyManufacturer: return "Mfg";
    case kDevicePropertyFriendlyName: return "FriendlyName";
    default: return nullptr;
  }
}

std::unique_ptr<DeviceInfoSet> DeviceInfoSet::GetClassDevices(std::string_view class_guid,
                                                              std::string_view enumerator) {
  std::vector<std::string> ids;
  // Tells an unknown enumerator, which fails with kErrorInvalidData, from a known one without
  // devices of the class, which gives an empty set. With no enumerator asked for it starts true,
  // so an empty database also gives an empty set.
  bool enumerator_known = enumerator.empty();
  for (const std::string& id : allInstanceIds()) {
    if (!enumerator.empty() && !liesBelow(id, enumerator)) continue;
    enumerator_known = true;
    if (!class_guid.empty()) {
      const auto guid = deviceValue(id, "ClassGUID");
      const auto text = guid ? guid->AsString() : std::nullopt;
      // Once a class is asked for, a device without a readable ClassGUID string is left out.
      if (!text || !base::EqualsIgnoringAsciiCase(*text, class_guid)) continue;
    }
    ids.push_back(id);
  }
  if (!enumerator_known) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  return std::unique_ptr<DeviceInfoSet>(new DeviceInfoSet(std::move(ids)));
}

std::unique_ptr<DeviceInfoSet> DeviceInfoSet::CreateList() {
  return std::unique_ptr<DeviceInfoSet>(new DeviceInfoSet({}));
}

DeviceInfoSet::~DeviceInfoSet() = default;

const std::string* DeviceInfoSet::instanceIdOf(const DeviceInfoElement& element) const {
  // 0 and places past the end are refused before dev_inst - 1 is used as an index. An empty string
  // marks a deleted member.
  if (element.dev_inst == 0 || element.dev_inst > instance_ids_.size() ||
      instance_ids_[element.dev_inst - 1].empty()) {
    SetLastError(kErrorNoSuchDevinst);
    return nullptr;
  }
  return &instance_ids_[element.dev_inst - 1];
}

// index counts live members only, while dev_inst keeps the place: with the second of three ids
// deleted, index 1 gives dev_inst 3. Deleting a member moves the later ones down by one index, so
// a loop that deletes and still counts up skips a device.
bool DeviceInfoSet::Enumerate(uint32_t index, DeviceInfoElement& element) const {
  uint32_t live = 0;
  for (uint32_t place = 0; place < instance_ids_.size(); ++place) {
    if (instance_ids_[place].empty()) continue;
    if (live++ == index) {
      element = DeviceInfoElement{};
      element.dev_inst = place + 1;
      return true;
    }
  }
  SetLastError(kErrorNoMoreItems);
  return false;
}

bool DeviceInfoSet::GetInstanceId(const DeviceInfoElement& element, char* buffer, uint32_t size,
                                  uint32_t* required) const {
  const std::string* id = instanceIdOf(element);
  if (id == nullptr) return false;
  // The size includes the closing zero: an id of 10 characters needs 11 bytes. It is reported
  // before the buffer check, so a call with a null buffer can ask for it.
  const auto needed = static_cast<uint32_t>(id->size() + 1);
  if (required != nullptr) *required = needed;
  if (buffer == nullptr || size < needed) {
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  std::memcpy(buffer, id->c_str(), needed);
  return true;
}

bool DeviceInfoSet::GetRegistryProperty(const DeviceInfoElement& element, uint32_t property, uint32_t* type,
                                        void* buffer, uint32_t size, uint32_t* required) const {
  if (required != nullptr) *required = 0;
  const std::string* id = instanceIdOf(element);
  if (id == nullptr) return false;
  const char* name = DevicePropertyValueName(property);
  const std::optional<RegValueData> value = name != nullptr ? deviceValue(*id, name) : std::nullopt;
  if (!value) {
    SetLastError(kErrorInvalidData);
    return false;
  }
  const auto needed = static_cast<uint32_t>(value->bytes.size());
  if (required != nullptr) *required = needed;
  // Type and size are given even when the buffer is too small, so a first call can learn both. An
  // empty value succeeds with a null buffer.
  if (type != nullptr) *type = value->type;
  if (needed > size || (buffer == nullptr && needed != 0)) {
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  if (needed != 0) std::memcpy(buffer, value->bytes.data(), needed);
  return true;
}

std::string DeviceInfoSet::OpenDriverKey(const DeviceInfoElement& element) const {
  const std::string* id = instanceIdOf(element);
  if (id == nullptr) return {};
  const auto driver = deviceValue(*id, "Driver");
  const auto name = driver ? driver->AsString() : std::nullopt;
  if (name && !name->empty()) {
    // The Driver value is a path relative to kDeviceClassKey. It is returned only if that key
    // opens; otherwise the result is an empty string.
    const std::string path = std::string(kDeviceClassKey) + "\\" + *name;
    if (GetRegistry().OpenKey(RegHive::LocalMachine, path) == RegResult::Ok) return path;
  }
  SetLastError(kErrorKeyDoesNotExist);
  return {};
}

bool DeviceInfoSet::SetClassInstallParams(const DeviceInfoElement& element, const PropertyChangeParams& params) {
  if (instanceIdOf(element) == nullptr) return false;
  // One set of parameters is kept per element, and a later one replaces it.
  params_[element.dev_inst] = params;
  return true;
}

bool DeviceInfoSet::CallClassInstaller(uint32_t install_function, const DeviceInfoElement& element) {
  const std::string* id = instanceIdOf(element);
  if (id == nullptr) return false;
  const auto params = params_.find(element.dev_inst);
  // The stored parameters must be for the function being called. They stay stored afterwards, so
  // the call can be repeated.
  if (params == params_.end() || params->second.install_function != install_function) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return GetClassInstaller().Call(install_function, *id, params->second);
}

bool DeviceInfoSet::DeleteDeviceInfo(const DeviceInfoElement& element) {
  if (instanceIdOf(element) == nullptr) return false;
  // Cleared rather than removed, so that the dev_inst of later members stays valid. Only the set
  // changes; the registry keeps the device.
  instance_ids_[element.dev_inst - 1].clear();
  params_.erase(element.dev_inst);
  return true;
}

}  // namespace platform
