// Tests of the large-page memory blocks.
#include "platform/bulk_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {
namespace {

TEST(BulkMemoryTest, BlocksAreAlignedZeroedAndUsableToTheirEnd) {
  for (const std::size_t bytes : {std::size_t{1}, kBulkBlockBytes, kBulkBlockBytes + 1}) {
    SCOPED_TRACE(bytes);
    auto* memory = static_cast<unsigned char*>(AllocateBulkMemory(bytes));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kBulkBlockBytes, 0u);
    const std::size_t whole = (bytes + kBulkBlockBytes - 1) / kBulkBlockBytes * kBulkBlockBytes;
    EXPECT_EQ(memory[0], 0);
    EXPECT_EQ(memory[whole - 1], 0);
    std::memset(memory, 0x5A, whole);
    EXPECT_EQ(memory[whole - 1], 0x5A);
    FreeBulkMemory(memory, bytes);
  }
}

TEST(BulkMemoryTest, NoMemoryIsNull) {
  EXPECT_EQ(AllocateBulkMemory(0), nullptr);
  EXPECT_EQ(AllocateBulkMemory(std::numeric_limits<std::size_t>::max()), nullptr);
  FreeBulkMemory(nullptr, kBulkBlockBytes);
}

}  // namespace
}  // namespace platform
