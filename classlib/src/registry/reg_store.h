// How the registry classes reach the suite's registry store: the hive and
// path of a key, and the XRegistry codes built from the store's results.
#pragma once

#include <bvc/error_code.h>
#include <bvc/reg_key.h>
#include <platform/registry.h>

#include <optional>
#include <string>

namespace BVC::reg_store {

struct KeyLocation {
  platform::RegHive hive;
  std::string path;  // below the hive
};

// Where the key lies; nullopt when it has no root above it.
std::optional<KeyLocation> locate(const RegKey& key);

inline platform::Registry& store() { return platform::GetRegistry(); }

// Throws XRegistry with the message format filled with name and the code
// constant combined with the store's error number (a Windows error number).
[[noreturn]] void fail(const char* message_format, const String& name, ErrorCode constant,
                       platform::RegResult result);

}  // namespace BVC::reg_store
