// The INF files of the device set-up: the network INF that binds an adapter
// to the real-time kernel driver, and a device added to the manufacturer
// section of a caller's INF file.
#pragma once

#include <bvc/string.h>

#include <optional>
#include <string>
#include <string_view>

namespace vemrel {

// The network INF's text: lines ended by a line feed.
std::string networkInfText(const BVC::String& hardware_id, const BVC::String& display_name,
                           const BVC::String& kernel_file);
// Writes it to the file (a Windows path); false when it cannot be written.
bool writeNetworkInf(const BVC::String& path, const BVC::String& hardware_id, const BVC::String& display_name,
                     const BVC::String& kernel_file);

// The most lines an INF file may have to be rewritten.
inline constexpr std::size_t kMaxInfLines = 1023;

// The INF text with the generic device's line added behind the last line of
// each "[Mft_Install" section that does not name the hardware id yet (letter
// case ignored); nullopt when the file is to be left as it is: the device is
// listed already, or the file has kMaxInfLines lines or more. Lines are
// separated by line feeds; a carriage return stays part of its line.
std::optional<std::string> infWithDevice(std::string_view text, std::string_view hardware_id);
// Rewrites the INF file (a Windows path) with the device added; a missing
// file or one that is to stay is left alone.
void addDeviceToInf(const BVC::String& path, const BVC::String& hardware_id);

}  // namespace vemrel
