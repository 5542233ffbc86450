// The device-installation functions (SetupDi...) over the machine's device
// database: the registry's tree "SYSTEM\CurrentControlSet\Enum" under
// HKEY_LOCAL_MACHINE, one key per device instance (its instance id,
// enumerator, device and instance) holding the device's properties as values,
// and the driver keys below "SYSTEM\CurrentControlSet\Control\Class". Every
// device listed there is present. Failures set the last error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kDeviceEnumKey = "SYSTEM\\CurrentControlSet\\Enum";
inline constexpr const char* kDeviceClassKey = "SYSTEM\\CurrentControlSet\\Control\\Class";

// Device registry properties (SPDRP_) and the Enum values that hold them.
enum DeviceProperty : uint32_t {
  kDevicePropertyDescription = 0,     // "DeviceDesc"
  kDevicePropertyHardwareIds = 1,     // "HardwareID", a multi-string
  kDevicePropertyService = 4,         // "Service"
  kDevicePropertyClass = 7,           // "Class"
  kDevicePropertyClassGuid = 8,       // "ClassGUID"
  kDevicePropertyDriver = 9,          // "Driver": the driver key below kDeviceClassKey
  kDevicePropertyConfigFlags = 10,    // "ConfigFlags", a DWORD
  kDevicePropertyManufacturer = 11,   // "Mfg"
  kDevicePropertyFriendlyName = 12,   // "FriendlyName"
};
// The name of the Enum value of a property; null for one the database does not keep.
const char* DevicePropertyValueName(uint32_t property);

// The "ConfigFlags" bit of a disabled device.
inline constexpr uint32_t kConfigFlagDisabled = 0x1;

// Class-installer functions (DIF_) and the property change's states and scopes (DICS_).
inline constexpr uint32_t kDifPropertyChange = 0x12;
inline constexpr uint32_t kDicsEnable = 1;
inline constexpr uint32_t kDicsDisable = 2;
inline constexpr uint32_t kDicsFlagGlobal = 1;
inline constexpr uint32_t kDicsFlagConfigSpecific = 2;

struct PropertyChangeParams {
  uint32_t install_function = kDifPropertyChange;
  uint32_t state_change = 0;
  uint32_t scope = 0;
  uint32_t hardware_profile = 0;
};

// One device of a set (SP_DEVINFO_DATA of 32-bit Windows, 28 bytes).
struct DeviceInfoElement {
  uint32_t size = 28;
  uint8_t class_guid[16] = {};
  uint32_t dev_inst = 0;  // the device's place in its set, from 1
  uint32_t reserved = 0;
};
static_assert(sizeof(DeviceInfoElement) == 28);

class DeviceInfoSet {
 public:
  // SetupDiGetClassDevs for the present devices of the hardware profile: of
  // the class whose "ClassGUID" is class_guid (every class when empty), and
  // below the enumerator when one is given (an enumerator or an instance id,
  // letter case ignored). Null (kErrorInvalidData) when the enumerator names
  // no device.
  static std::unique_ptr<DeviceInfoSet> GetClassDevices(std::string_view class_guid, std::string_view enumerator);
  // SetupDiCreateDeviceInfoList: an empty set.
  static std::unique_ptr<DeviceInfoSet> CreateList();
  ~DeviceInfoSet();  // SetupDiDestroyDeviceInfoList
  DeviceInfoSet(const DeviceInfoSet&) = delete;
  DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;

  // SetupDiEnumDeviceInfo: false (kErrorNoMoreItems) past the last device.
  bool Enumerate(uint32_t index, DeviceInfoElement& element) const;
  // SetupDiGetDeviceInstanceId: the id with its NUL; false with
  // kErrorInsufficientBuffer (and *required set) when it does not fit.
  bool GetInstanceId(const DeviceInfoElement& element, char* buffer, uint32_t size, uint32_t* required) const;
  // SetupDiGetDeviceRegistryProperty: the value's type and bytes; false with
  // kErrorInvalidData (required 0) when the device lacks it, with
  // kErrorInsufficientBuffer (required set) when the buffer is too small.
  bool GetRegistryProperty(const DeviceInfoElement& element, uint32_t property, uint32_t* type, void* buffer,
                           uint32_t size, uint32_t* required) const;
  // SetupDiOpenDevRegKey of the driver key for reading: its path below
  // HKEY_LOCAL_MACHINE; empty (kErrorKeyDoesNotExist) when it has none.
  std::string OpenDriverKey(const DeviceInfoElement& element) const;
  // SetupDiSetClassInstallParams with a property change.
  bool SetClassInstallParams(const DeviceInfoElement& element, const PropertyChangeParams& params);
  // SetupDiCallClassInstaller: the class installer (class_installer.h) runs
  // the function for the device with its parameters.
  bool CallClassInstaller(uint32_t install_function, const DeviceInfoElement& element);
  // SetupDiDeleteDeviceInfo: the element leaves the set, not the database.
  bool DeleteDeviceInfo(const DeviceInfoElement& element);

 private:
  explicit DeviceInfoSet(std::vector<std::string> instance_ids) : instance_ids_(std::move(instance_ids)) {}
  // The instance id of a live element; null (kErrorNoSuchDevinst) for another.
  const std::string* instanceIdOf(const DeviceInfoElement& element) const;

  std::vector<std::string> instance_ids_;  // an empty id for a deleted element
  std::map<uint32_t, PropertyChangeParams> params_;
};

}  // namespace platform
