// ClassSetup and DeviceSetup: one enumeration of the system's devices and
// its devices, each with its instance id, its registry properties and the
// values of its driver key. A ClassSetup lives for one call.
#pragma once

#include <bvc/string.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error_codes.h"
#include "platform/device_installation.h"

namespace vemrel {

class DeviceSetup;

// One registry property of a device into the buffer: the system refuses
// (+ its error), the device has an empty one (kBadParam), or it does not fit
// (kNotEnoughMemory).
ErrorCode readDeviceProperty(const platform::DeviceInfoSet& set, const platform::DeviceInfoElement& element,
                             std::uint32_t property, void* buffer, std::uint32_t size);

class ClassSetup {
 public:
  ClassSetup();
  // Destroys the devices from the last to the first, then the system's set.
  virtual ~ClassSetup();
  ClassSetup(const ClassSetup&) = delete;
  ClassSetup& operator=(const ClassSetup&) = delete;

  // The present devices of the class (every class when empty), below the
  // enumerator when one is given; an empty set when the system knows none.
  ErrorCode enumerate(const char* class_guid, const char* enumerator);

  const std::vector<std::unique_ptr<DeviceSetup>>& devices() const { return devices_; }
  platform::DeviceInfoSet& deviceInfoSet() const { return *set_; }

 private:
  std::unique_ptr<platform::DeviceInfoSet> set_;
  BVC::String name_;
  std::vector<std::unique_ptr<DeviceSetup>> devices_;
};

class DeviceSetup {
 public:
  // The longest instance id read.
  static constexpr std::uint32_t kMaxInstanceId = 255;

  DeviceSetup(ClassSetup& owner, const platform::DeviceInfoElement& element);
  // Removes the element from the owner's set.
  ~DeviceSetup();
  DeviceSetup(const DeviceSetup&) = delete;
  DeviceSetup& operator=(const DeviceSetup&) = delete;

  const BVC::String& instanceId() const { return instance_id_; }
  // One registry property into the buffer.
  ErrorCode getProperty(std::uint32_t property, void* buffer, std::uint32_t size) const;
  // One value of the driver key as text into the buffer (cut to fit).
  ErrorCode getDriverValue(const char* name, char* buffer, std::uint32_t size) const;

 private:
  ClassSetup& owner_;
  platform::DeviceInfoElement element_;
  BVC::String instance_id_;
};

}  // namespace vemrel
