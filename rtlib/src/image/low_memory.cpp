// Blocks below 4 GiB, mapped at addresses chosen here: the system gives no
// such guarantee for ordinary allocations of a 64-bit process.
#include "image/low_memory.h"

#include <utility>

#include "platform/bulk_memory.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kPageBytes = platform::kPageBytes;
// Where the search for a free place starts, and its step: well above the
// program of a non-PIE build and its heap.
constexpr std::uint32_t kSearchStart = 0x20000000;
constexpr std::uint32_t kSearchStep = 0x00100000;

// Maps `bytes` exactly at `address`; false when anything is there already.
bool mapAt(std::uint32_t address, std::uint32_t bytes) {
  return platform::AllocatePages(bytes, platform::PageAccess::kReadWrite, address) != nullptr;
}

bool fitsInRange(std::uint32_t address, std::uint32_t bytes) {
  return address >= kLowMemoryFloor && address % kPageBytes == 0 && bytes <= kLowMemoryCeiling - address;
}

}  // namespace

LowMemoryBlock::LowMemoryBlock(std::uint32_t size, std::uint32_t preferred) {
  if (size == 0 || size > kLowMemoryCeiling - kLowMemoryFloor - kPageBytes) return;
  const std::uint32_t bytes = (size + kPageBytes - 1) / kPageBytes * kPageBytes;
  std::uint32_t address = 0;
  if (preferred != 0 && fitsInRange(preferred, bytes) && mapAt(preferred, bytes)) address = preferred;
  for (std::uint32_t at = kSearchStart; address == 0 && fitsInRange(at, bytes); at += kSearchStep) {
    if (mapAt(at, bytes)) address = at;
  }
  if (address == 0) return;
  address_ = address;
  size_ = bytes;
}

LowMemoryBlock::~LowMemoryBlock() { release(); }

LowMemoryBlock::LowMemoryBlock(LowMemoryBlock&& other) noexcept
    : address_(std::exchange(other.address_, 0)), size_(std::exchange(other.size_, 0)) {}

LowMemoryBlock& LowMemoryBlock::operator=(LowMemoryBlock&& other) noexcept {
  if (this != &other) {
    release();
    address_ = std::exchange(other.address_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

std::uint8_t* LowMemoryBlock::data() const { return address_ != 0 ? pointerOf(address_) : nullptr; }

void LowMemoryBlock::release() {
  if (address_ != 0) platform::FreePages(pointerOf(address_), size_);
  address_ = 0;
  size_ = 0;
}

}  // namespace vemrel
