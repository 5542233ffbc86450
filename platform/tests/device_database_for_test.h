// A device database of the test's own: a few devices of a small PC written
// into the test's registry (a network adapter with its driver key and
// service, a host bridge without friendly name, a serial and a parallel
// port, a legacy device without hardware ids).
#pragma once

#include <string>
#include <vector>

#include "platform/device_installation.h"
#include "platform/registry.h"

namespace platform {

// Fills a registry with a small set of made-up devices. TestDevices builds them as plain data;
// AddTestDevices writes each below kDeviceEnumKey under its instance id, then adds the adapter's
// driver key and the service entries. The parts are tied together only by their strings: the
// adapter's driver and service values name keys written at the end, so a change on one side needs
// the same change on the other.
struct TestDevice {
  // Appended to kDeviceEnumKey as it stands, so its backslashes separate further key levels.
  std::string instance_id;
  // Listed from the most specific id to the most general: the adapter's first has subsystem and
  // revision, its last only vendor and device.
  std::vector<std::string> hardware_ids;
  std::string class_name;
  std::string class_guid;
  std::string description;
  // When empty, the registry value is left out; manufacturer, driver and service follow the same
  // rule.
  std::string friendly_name;
  std::string manufacturer;
  std::string driver;  // the driver key below kDeviceClassKey
  std::string service;
};

// The Windows setup class of network adapters. It serves as the adapter's class, as the start of
// its driver value and in the driver key's path, which have to agree.
inline constexpr const char* kNetClassGuid = "{4d36e972-e325-11ce-bfc1-08002be10318}";
// The text before the last backslash is kTestAdapterHardwareId, the rest tells instances apart;
// change both constants together.
inline constexpr const char* kTestAdapterId = "PCI\\VEN_1D9B&DEV_0E41&SUBSYS_00011D9B&REV_02\\3&267A616A&0&18";
inline constexpr const char* kTestAdapterHardwareId = "PCI\\VEN_1D9B&DEV_0E41&SUBSYS_00011D9B&REV_02";
inline constexpr const char* kTestBridgeId = "PCI\\VEN_1D9B&DEV_7113&SUBSYS_00000000&REV_03\\3&267A616A&0&3B";

// Builds a new list on each call, so a caller may alter its copy without affecting others.
inline std::vector<TestDevice> TestDevices() {
  return {
      {kTestAdapterId,
       {kTestAdapterHardwareId, "PCI\\VEN_1D9B&DEV_0E41&SUBSYS_00011D9B", "PCI\\VEN_1D9B&DEV_0E41&CC_020000",
        "PCI\\VEN_1D9B&DEV_0E41"},
       "Net", kNetClassGuid, "Kestrel Gigabit Adapter", "Kestrel Gigabit Adapter #2", "Kestrel Networks",
       std::string(kNetClassGuid) + "\\0001", "kgnet"},
      {kTestBridgeId, {"PCI\\VEN_1D9B&DEV_7113&SUBSYS_00000000&REV_03", "PCI\\VEN_1D9B&DEV_7113"}, "System",
       "{4d36e97d-e325-11ce-bfc1-08002be10318}", "PCI to ISA bridge", "", "(Standard system devices)", "", ""},
      {"ACPI\\PNP0501\\1", {"ACPI\\PNP0501", "*PNP0501"}, "Ports", "{4d36e978-e325-11ce-bfc1-08002be10318}",
       "Communications Port", "Communications Port (COM1)", "(Standard port types)", "", "Serial"},
      {"ACPI\\PNP0400\\1", {"ACPI\\PNP0400", "*PNP0400"}, "Ports", "{4d36e978-e325-11ce-bfc1-08002be10318}",
       "Printer Port", "Printer Port (LPT1)", "(Standard port types)", "", "Parport"},
      {"ROOT\\LEGACY_BEEP\\0000", {}, "LegacyDriver", "{8ecc055d-047f-11d1-a537-0000f8753ed1}", "Beep", "", "", "",
       "Beep"},
  };
}

// Writes the devices, the adapter's driver key and its service into the registry.
inline void AddTestDevices(Registry& registry) {
  // Fixes the hive to LocalMachine, so the keys below are paths without a hive name.
  const auto set = [&](const std::string& key, const char* name, const RegValueData& data) {
    registry.SetValue(RegHive::LocalMachine, key, name, data);
  };
  for (const TestDevice& device : TestDevices()) {
    const std::string key = std::string(kDeviceEnumKey) + "\\" + device.instance_id;
    // The legacy device has no ids and so gets no HardwareID value at all, which lets a reader
    // meet a missing value and not just an empty list.
    if (!device.hardware_ids.empty()) set(key, "HardwareID", RegValueData::MultiString(device.hardware_ids));
    set(key, "Class", RegValueData::String(device.class_name));
    set(key, "ClassGUID", RegValueData::String(device.class_guid));
    set(key, "DeviceDesc", RegValueData::String(device.description));
    if (!device.friendly_name.empty()) set(key, "FriendlyName", RegValueData::String(device.friendly_name));
    if (!device.manufacturer.empty()) set(key, "Mfg", RegValueData::String(device.manufacturer));
    if (!device.driver.empty()) set(key, "Driver", RegValueData::String(device.driver));
    if (!device.service.empty()) set(key, "Service", RegValueData::String(device.service));
  }
  // Has to equal kDeviceClassKey plus the adapter's driver value, since a reader finds this key by
  // following its Driver value.
  const std::string driver_key = std::string(kDeviceClassKey) + "\\" + kNetClassGuid + "\\0001";
  set(driver_key, "InfPath", RegValueData::String("oem3.inf"));
  set(driver_key, "DriverDesc", RegValueData::String("Kestrel Gigabit Adapter"));
  set(driver_key, "ProviderName", RegValueData::String("Kestrel Networks"));
  set(driver_key, "DriverDate", RegValueData::String("6-1-2006"));
  set(driver_key, "DriverVersion", RegValueData::String("8.4.21.0"));
  // The last part has to match the adapter's service value, "kgnet".
  const std::string service_key = "SYSTEM\\CurrentControlSet\\Services\\kgnet";
  set(service_key, "DisplayName", RegValueData::String("Kestrel Gigabit Adapter Driver"));
  set(service_key, "Description", RegValueData::String(""));
  set(service_key, "ImagePath", RegValueData::String(""));
  set("SYSTEM\\CurrentControlSet\\Services\\Serial", "ImagePath",
      RegValueData::ExpandString("system32\\DRIVERS\\serial.sys"));
}

}  // namespace platform
