// Resources of a Windows image (PE file) read from its bytes, as a program
// reads those of a library it loaded as data (FindResource, LoadResource,
// LoadString). Nothing outside the bytes is ever read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Resource types (the Windows RT_ numbers).
inline constexpr uint32_t kResourceTypeString = 6;
inline constexpr uint32_t kResourceTypeVersion = 16;

// The data of the resource of a type with a numeric id (nullopt: the first
// one of the type), in its first language; cut short where the image ends.
// nullopt when the bytes are no PE image or hold no such resource.
std::optional<std::string_view> ImageResource(std::string_view image, uint32_t type,
                                              std::optional<uint32_t> id);

// LoadString: the UTF-16 text of a string id from the image's string table
// (block id / 16 + 1, entry id % 16). nullopt when the image has no such
// string or it is empty, as LoadString then returns 0.
std::optional<std::u16string> ImageString(std::string_view image, uint32_t id);

}  // namespace platform
