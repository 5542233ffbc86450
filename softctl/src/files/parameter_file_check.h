// The check of the parameter file and its backup at every load: a damaged or
// short TVLINK.SYS is replaced from TVLINK2.SYS, and a valid one refreshes
// the backup, so the backup always holds the last valid file.
#pragma once

#include <string>
#include <string_view>

namespace tvlink {

// At least this many bytes, none below 0x20 but LF and CR: what a complete
// file written with CR LF line ends holds.
inline constexpr std::size_t kMinimumParameterFileBytes = 1799;

bool parameter_file_bytes_valid(std::string_view bytes);
// Runs the check in folder; true when TVLINK.SYS is (now) valid.
bool check_parameter_files(const std::string& folder);

}  // namespace tvlink
