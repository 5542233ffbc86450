// The configured Windows version: installed, from the environment, or NT 5.1.
#include "platform/windows_version.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// Answers which Windows version the process should report. An installed version wins; otherwise
// the environment text is parsed anew on each call, and text that does not parse counts as not
// set. The mutex guards only the installed value, which is handed out as a copy.
std::mutex g_version_mutex;
// Made on first use and never destroyed (base/lock_wait.cpp, GivenUp).
std::optional<WindowsVersion>& InstalledVersion() {
  static auto* const made = new std::optional<WindowsVersion>;
  return *made;
}

// A decimal number below 65536 at the front of text, taken off it.
std::optional<uint32_t> TakeNumber(std::string_view& text) {
  uint32_t value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
    // At most five digits and 65535: "65535" passes, "65536" and "000001" do not. Stopping here
    // also keeps the multiplication from overflowing.
    if (++digits > 5 || value > 0xFFFF) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

bool TakeDot(std::string_view& text) {
  if (!text.starts_with('.')) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<WindowsVersion> ParseWindowsVersion(std::string_view text) {
  WindowsVersion version;
  // The defaults of a fresh WindowsVersion must not leak into a parsed one: "5.0" yields build 0
  // and no service pack.
  version.service_pack.clear();
  version.build = 0;
  if (text.starts_with("9x:")) {
    version.family = WindowsFamily::k9x;
    text.remove_prefix(3);
  }
  const auto major = TakeNumber(text);
  if (!major || !TakeDot(text)) return std::nullopt;
  const auto minor = TakeNumber(text);
  if (!minor) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  // The build may be left out, but a dot promises one: "5.1" parses, "5.1." does not.
  if (TakeDot(text)) {
    const auto build = TakeNumber(text);
    if (!build) return std::nullopt;
    version.build = *build;
  }
  if (!text.empty()) return std::nullopt;
  return version;
}

WindowsVersion GetWindowsVersion() {
  {
    std::lock_guard lock(g_version_mutex);
    if (InstalledVersion()) return *InstalledVersion();
  }
  const char* configured = std::getenv("TORVIK_WINDOWS_VERSION");
  if (configured != nullptr) {
    if (const auto version = ParseWindowsVersion(configured)) return *version;
  }
  return WindowsVersion{};
}

void SetWindowsVersion(const std::optional<WindowsVersion>& version) {
  std::lock_guard lock(g_version_mutex);
  // An empty optional removes the installed version, so the environment counts again.
  InstalledVersion() = version;
}

}  // namespace platform
