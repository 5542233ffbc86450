// The process's account from the environment or the system's account entry.
#include "base/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform::base {
namespace {

// The environment variable when set and not empty, else the field of the
// account entry that field picks.
std::string AccountValue(const char* variable, char* passwd::*field) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') return value;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->*field != nullptr) {
    return found->*field;
  }
  return {};
}

}  // namespace

std::string LoginName() {
  const std::string name = AccountValue("USER", &passwd::pw_name);
  return name.empty() ? "User" : name;
}

std::string HomeFolder() { return AccountValue("HOME", &passwd::pw_dir); }

}  // namespace platform::base
