// The version of a program or library file: the file version that the
// version resource of a Windows image (PE file) carries (GetFileVersionInfo).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The four parts of a file version, most significant first (8.1.0.2).
using FileVersionParts = std::array<uint16_t, 4>;

// The version in an image's bytes; nullopt when the bytes are no PE image or
// it has no readable version resource. Reads nothing outside the bytes.
std::optional<FileVersionParts> FileVersionOfImage(std::string_view image);
// The version of the file at a Windows path (read whole, at most 64 MiB).
std::optional<FileVersionParts> FileVersionOf(std::string_view windows_path);

// A text of the version resource's string information ("CompanyName"):
// the string table of the first translation that "\VarFileInfo\Translation"
// names ("\StringFileInfo\%08lx\%s", language in the high word), or the
// first string table without a translation; in Windows-1252, characters
// outside it as '?'. nullopt when there is no such text. Reads nothing
// outside the bytes.
std::optional<std::string> VersionStringOfResource(std::string_view version_resource, std::string_view key);
std::optional<std::string> FileVersionStringOf(std::string_view windows_path, std::string_view key);

}  // namespace platform
