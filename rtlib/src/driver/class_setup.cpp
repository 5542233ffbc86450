// Device enumerations over the system's device-installation functions.
#include "driver/class_setup.h"

#include <bvc/error_code.h>

#include <algorithm>
#include <cstring>

#include "platform/registry.h"
#include "platform/windows_errors.h"

namespace vemrel {

// Lists the system's devices and reads details of each through one shared device set. A successful
// enumerate fills the set and wraps each element in a DeviceSetup, which reads its instance id at
// once and other values on request. The devices refer back to their ClassSetup, so it and its set
// must outlive them.
ClassSetup::ClassSetup() = default;

ClassSetup::~ClassSetup() {
  while (!devices_.empty()) devices_.pop_back();
  // Each device's destructor dereferences set_, so the set may go only after the vector is empty.
  set_.reset();
}

ErrorCode ClassSetup::enumerate(const char* class_guid, const char* enumerator) {
  set_ = platform::DeviceInfoSet::GetClassDevices(class_guid != nullptr ? class_guid : "",
                                                  enumerator != nullptr ? enumerator : "");
  // With an empty list in place the loop below adds nothing and the call still succeeds.
  if (set_ == nullptr) set_ = platform::DeviceInfoSet::CreateList();
  if (set_ == nullptr) return BVC::codeWithSystemError(kDeviceListFailed, platform::LastError());
  platform::DeviceInfoElement element;
  for (std::uint32_t index = 0; set_->Enumerate(index, element); ++index) {
    devices_.push_back(std::make_unique<DeviceSetup>(*this, element));
  }
  return 0;
}

DeviceSetup::DeviceSetup(ClassSetup& owner, const platform::DeviceInfoElement& element)
    : owner_(owner), element_(element) {
  // The extra byte holds the terminator; a refused read leaves instance_id_ as constructed.
  char id[kMaxInstanceId + 1] = {};
  if (owner_.deviceInfoSet().GetInstanceId(element_, id, sizeof id, nullptr)) instance_id_ = id;
}

DeviceSetup::~DeviceSetup() { owner_.deviceInfoSet().DeleteDeviceInfo(element_); }

ErrorCode readDeviceProperty(const platform::DeviceInfoSet& set, const platform::DeviceInfoElement& element,
                             std::uint32_t property, void* buffer, std::uint32_t size) {
  std::uint32_t required = 0;
  if (set.GetRegistryProperty(element, property, nullptr, buffer, size, &required)) return 0;
  const std::uint32_t error = platform::LastError();
  if (error != platform::kErrorInsufficientBuffer) return BVC::codeWithSystemError(kDeviceSetupFailed, error);
  // Only a too small buffer gets here: 4 bytes for a 10-byte property give kNotEnoughMemory.
  if (required == 0) return kBadParam;
  return kNotEnoughMemory;
}

ErrorCode DeviceSetup::getProperty(std::uint32_t property, void* buffer, std::uint32_t size) const {
  return readDeviceProperty(owner_.deviceInfoSet(), element_, property, buffer, size);
}

ErrorCode DeviceSetup::getDriverValue(const char* name, char* buffer, std::uint32_t size) const {
  // A failure below thus leaves an empty text; with size 0 the buffer is not touched.
  if (size != 0) buffer[0] = '\0';
  const std::string key = owner_.deviceInfoSet().OpenDriverKey(element_);
  if (key.empty()) return BVC::codeWithSystemError(kDriverKeyNotOpened, platform::LastError());
  platform::RegValueData data;
  const platform::RegResult read = platform::GetRegistry().QueryValue(platform::RegHive::LocalMachine, key, name, data);
  const std::optional<std::string> text = read == platform::RegResult::Ok ? data.AsString() : std::nullopt;
  if (!text) {
    // A value that was read but is not text has no system error of its own, so invalid data stands
    // in.
    const auto code = read == platform::RegResult::Ok ? platform::kErrorInvalidData : static_cast<std::uint32_t>(read);
    return BVC::codeWithSystemError(kDriverValueNotRead, code);
  }
  // Returning here keeps size - 1 from wrapping. With size 4, "ABCDE" is stored as "ABC" and a
  // terminator, still with result 0.
  if (size == 0) return 0;
  const std::size_t length = std::min<std::size_t>(text->size(), size - 1);
  std::memcpy(buffer, text->data(), length);
  buffer[length] = '\0';
  return 0;
}

}  // namespace vemrel
