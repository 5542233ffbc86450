// Tests of pages from the system: zero-filled, at a chosen address only when
// it is free, and given back.
#include "platform/bulk_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
}  // namespace platform
