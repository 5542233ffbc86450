// The diagnostic dumps that the master commands write: the step ring ("@="
// and "@!", newest consumed entry first) and the ramp records ("@.").
#pragma once

#include <cstdint>

namespace tvlink {

inline constexpr int32_t kMaxDumpEntries = 16384;

// Write their file and send nothing; a file that cannot be created is skipped.
void write_step_time_dump(int32_t count);
void write_step_buffer_dump(int32_t count);
// Each axis ramp record with its resolution and its table.
void write_ramp_dump();

}  // namespace tvlink
