// The ramp file RAMPE.DAT: the 1024 values of ramp shape 4, eight whole
// numbers to a line.
#pragma once

#include <string>
#include <string_view>

namespace tvlink {

inline constexpr const char* kRampFileName = "RAMPE.DAT";

// Fills shape 4 from the file's text; false when the shape is not usable
// (its first and last values both 0). Entries left 0 become 1.
bool read_ramp_shape(std::string_view text);
// Reads RAMPE.DAT from folder; false when it is missing or not usable.
bool read_ramp_file(const std::string& folder);

}  // namespace tvlink
