// The diagnostic dumps of the step ring that the master commands "@=" and
// "@!" write, newest consumed entry first.
#pragma once

#include <cstdint>

namespace tvlink {

inline constexpr int32_t kMaxDumpEntries = 16384;

// Write their file and send nothing; a file that cannot be created is skipped.
void write_step_time_dump(int32_t count);
void write_step_buffer_dump(int32_t count);

}  // namespace tvlink
