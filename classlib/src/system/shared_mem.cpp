// SharedMem on the platform's file mapping, with the view count kept by
// atomic operations so that processes opening at once leave it exact.
#include <bvc/atomic.h>
#include <bvc/build_variant.h>
#include <bvc/error_report.h>
#include <bvc/shared_mem.h>

#include <cstdint>

#include "platform/named_objects.h"
#include "platform/windows_errors.h"
#include "system/wait_time.h"

namespace BVC {
namespace {

constexpr std::uint32_t kHeaderBytes = 8;

}  // namespace

SharedMem::SharedMem() = default;

SharedMem::~SharedMem() {
  if (mapping_ != nullptr && viewCount() != 0) atomicDecrement(&header()[0]);
}

std::uint32_t* SharedMem::header() const { return static_cast<std::uint32_t*>(mapping_->View()); }

bool SharedMem::open(const char* name, std::uint32_t size) {
  if (mapping_ != nullptr) return true;
  bool existed = false;
  if (size <= UINT32_MAX - kHeaderBytes) {
    mapping_ = platform::FileMapping::Create(name != nullptr ? name : "", size + kHeaderBytes, &existed);
  } else {
    platform::SetLastError(platform::kErrorNotEnoughMemory);
  }
  // An existing mapping keeps its creator's size: one smaller than asked
  // would let the caller write past its end.
  if (mapping_ != nullptr && mapping_->Size() < size + kHeaderBytes) {
    mapping_.reset();
    platform::SetLastError(platform::kErrorInvalidParameter);
  }
  if (mapping_ == nullptr) {
    reportError(codeWithSystemError(kCannotCreateFileMapping, platform::LastError()), "Cannot create file mapping",
                detail::kThreadSource, kDriverLibraryBuild ? 241 : 226);
    return false;
  }
  atomicIncrement(&header()[0]);
  if (!existed) atomicExchange(&header()[1], size);
  return true;
}

void* SharedMem::data() const { return mapping_ != nullptr ? header() + 2 : nullptr; }
std::uint32_t SharedMem::size() const { return mapping_ != nullptr ? atomicFetchOr(&header()[1], 0u) : 0; }
std::uint32_t SharedMem::viewCount() const { return mapping_ != nullptr ? atomicFetchOr(&header()[0], 0u) : 0; }

}  // namespace BVC
