// The Windows version the suite runs on, as GetVersionEx reports it: NT 5.1
// unless configured, by SetWindowsVersion (tests) or, for a program, by the
// environment variable TORVIK_WINDOWS_VERSION ("6.1", "6.1.7601", "9x:4.10").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The platform identifiers of GetVersionEx (VER_PLATFORM_WIN32_WINDOWS, _NT).
enum class WindowsFamily : uint8_t { k9x = 1, kNt = 2 };

struct WindowsVersion {
  WindowsFamily family = WindowsFamily::kNt;
  uint32_t major = 5;
  uint32_t minor = 1;
  uint32_t build = 2600;
  std::string service_pack = "Service Pack 3";

  bool operator==(const WindowsVersion&) const = default;
};

// The configured version; a malformed TORVIK_WINDOWS_VERSION is passed over.
WindowsVersion GetWindowsVersion();
// Installs a version for this process; nullopt restores the configured one.
void SetWindowsVersion(const std::optional<WindowsVersion>& version);
// "[9x:]major.minor[.build]" with decimal numbers below 65536; nullopt for
// anything else. No service pack.
std::optional<WindowsVersion> ParseWindowsVersion(std::string_view text);

}  // namespace platform
