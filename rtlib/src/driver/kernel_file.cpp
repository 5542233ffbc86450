// The kernel file from the "Files" value.
#include "driver/kernel_file.h"

#include <strings.h>

#include <string_view>

namespace vemrel {
namespace {

// Picks the kernel file's name out of a comma-separated list, falling back to one built from the
// library's name. Each part is trimmed, then searched for the extension, and the first match ends
// the walk: "a.dll, Foo.SYS ,b.sys" gives "Foo.SYS".
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool containsSys(std::string_view part) {
  // Adding 4 to at, rather than subtracting 4 from size(), keeps the unsigned bound from wrapping
  // for a part shorter than that.
  for (std::size_t at = 0; at + 4 <= part.size(); ++at) {
    if (strncasecmp(part.data() + at, ".sys", 4) == 0) return true;
  }
  return false;
}

}  // namespace

BVC::String kernelFileName(const char* files_value, const BVC::String& library_name) {
  std::string_view files = files_value != nullptr ? files_value : "";
  while (!files.empty()) {
    const std::size_t comma = files.find(',');
    const std::string_view part = trimmed(files.substr(0, comma));
    if (containsSys(part)) return BVC::String(part.data(), static_cast<std::int32_t>(part.size()));
    files = comma == std::string_view::npos ? std::string_view() : files.substr(comma + 1);
  }
  const std::string_view library(library_name.text(), library_name.length());
  // With no '.', find gives npos and substr keeps the whole name.
  BVC::String kernel_file(library.data(), static_cast<std::int32_t>(library.substr(0, library.find('.')).size()));
  kernel_file += ".sys";
  return kernel_file;
}

}  // namespace vemrel
