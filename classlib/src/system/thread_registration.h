// Whether the driver library registers its threads itself (set on its
// process attach), and the per-thread record the registry points at.
#pragma once

namespace BVC::detail {

bool threadRegistrationByLibrary();
// The calling thread's record of its last processor exception.
void* threadExceptionRecord();

}  // namespace BVC::detail
