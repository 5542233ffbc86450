// Registry readers of the driver library.
#include "base/registry_config.h"

#include <bvc/reg_value.h>

namespace vemrel {
namespace {

// Reads settings by building a key from a folder, a backslash and a name below the maker's root
// key, then looking up one value in it. A null name counts as empty.
BVC::RegKey makerSubKey(const char* folder, const char* name) {
  BVC::String path(folder);
  path += "\\";
  path += name != nullptr ? name : "";
  return BVC::RegKey(&BVC::RegKey::root(BVC::RegKey::kMakerKey), path);
}

std::uint32_t readDword(const BVC::RegKey& key, const char* value, std::uint32_t default_value) {
  BVC::RegValue number(key, value);
  // A value of another type counts as missing, so getDword is called on a DWORD only.
  return number.exists() && number.type() == BVC::RegValue::kDword ? number.getDword() : default_value;
}

}  // namespace

BVC::RegKey driverKey(const char* driver_name) { return makerSubKey("Drivers", driver_name); }

std::uint32_t readModuleConfig(const char* module_name, const char* value, std::uint32_t default_value) {
  return readDword(makerSubKey("Modules", module_name), value, default_value);
}

std::uint32_t readDriverConfig(const char* driver_name, const char* value, std::uint32_t default_value) {
  return readDword(driverKey(driver_name), value, default_value);
}

BVC::String readDriverConfigString(const char* driver_name, const char* value, const BVC::String& default_value) {
  BVC::RegValue text(driverKey(driver_name), value);
  // A null text selects the default too; otherwise the String is built while the RegValue that
  // supplied the pointer still exists.
  const char* stored = text.exists() ? text.getString() : nullptr;
  return stored != nullptr ? BVC::String(stored) : default_value;
}

}  // namespace vemrel
