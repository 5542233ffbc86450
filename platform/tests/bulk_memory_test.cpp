// Tests of pages from the system: zero-filled, at a chosen address only when
// it is free, and given back; and of the large-page blocks.
#include "platform/bulk_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/windows_errors.h"

namespace platform {
namespace {

TEST(BulkMemoryTest, PagesAtAChosenAddressNeverReplaceWhatIsThere) {
  auto* pages = static_cast<std::uint8_t*>(AllocatePages(kPageBytes + 1, PageAccess::kReadWrite));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages[0] + pages[2 * kPageBytes - 1], 0);
  pages[kPageBytes] = 7;
  const auto taken = reinterpret_cast<std::uintptr_t>(pages);
  EXPECT_EQ(AllocatePages(kPageBytes, PageAccess::kReadWrite, taken + kPageBytes), nullptr);
  EXPECT_EQ(LastError(), kErrorInvalidAddress);
  EXPECT_EQ(pages[kPageBytes], 7);
  EXPECT_EQ(AllocatePages(kPageBytes, PageAccess::kReadWrite, taken + 1), nullptr);
  EXPECT_EQ(LastError(), kErrorInvalidAddress);
  ASSERT_TRUE(FreePages(pages, kPageBytes + 1));
  void* again = AllocatePages(kPageBytes, PageAccess::kReadOnly, taken);
  EXPECT_EQ(again, pages);
  EXPECT_TRUE(FreePages(again, kPageBytes));
}

TEST(BulkMemoryTest, NoBytesIsABadParameter) {
  EXPECT_EQ(AllocatePages(0, PageAccess::kReadWrite), nullptr);
  EXPECT_EQ(LastError(), kErrorInvalidParameter);
}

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
