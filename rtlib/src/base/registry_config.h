// The driver library's settings below HKLM\SOFTWARE\Brenvo: a driver's key
// "Drivers\<driver>" and a module's key "Modules\<module>".
#pragma once

#include <bvc/reg_key.h>
#include <bvc/string.h>

#include <cstdint>

namespace vemrel {

// The key of a driver ("Drivers\<name>") below the maker's key.
BVC::RegKey driverKey(const char* driver_name);

// A DWORD value, or the default when the key or the value is missing.
std::uint32_t readModuleConfig(const char* module_name, const char* value, std::uint32_t default_value);
std::uint32_t readDriverConfig(const char* driver_name, const char* value, std::uint32_t default_value);
// A string value, or a copy of the default.
BVC::String readDriverConfigString(const char* driver_name, const char* value, const BVC::String& default_value);

}  // namespace vemrel
