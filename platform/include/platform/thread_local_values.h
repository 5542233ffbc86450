// Thread-local values as Windows hands them out: an index taken from a
// process-wide table of 64 (TlsAlloc), one pointer-sized value per thread
// and index, null until the thread sets it.
#pragma once

#include <cstdint>

namespace platform {

// TLS_MINIMUM_AVAILABLE: the number of indexes.
inline constexpr uint32_t kThreadLocalIndexes = 64;
// TLS_OUT_OF_INDEXES.
inline constexpr uint32_t kThreadLocalOutOfIndexes = 0xFFFFFFFF;

// TlsAlloc: the lowest free index, its value null in every thread;
// kThreadLocalOutOfIndexes (kErrorNoMoreItems) when all are taken.
uint32_t TlsAlloc();
// TlsFree: false (kErrorInvalidParameter) for an index that is not taken.
bool TlsFree(uint32_t index);
// TlsGetValue: the calling thread's value (null for an index not taken,
// with kErrorInvalidParameter; a value found clears the last error).
void* TlsGetValue(uint32_t index);
// TlsSetValue: false (kErrorInvalidParameter) for an index not taken.
bool TlsSetValue(uint32_t index, void* value);

}  // namespace platform
