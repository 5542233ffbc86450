// Tests of pages from the system: zero-filled, at a chosen address only when
// it is free, and given back; and of the large-page blocks.
#include "platform/bulk_memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/windows_errors.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

// Runs the page functions and the bulk block functions on real memory of the test process. The
// page tests build small layouts of taken, freed and read-only pages, then check the returned
// address, LastError and what PagesAllow says of each range. The bulk tests check alignment, zero
// filling and the rounding to whole blocks. Blocks and pages are freed with the byte count they
// were asked for, except where a test frees part of a range or several pages at once.
TEST(BulkMemoryTest, PagesAtAChosenAddressNeverReplaceWhatIsThere) {
  // One byte more than a page takes two whole pages, so the last byte of the second page may be
  // read below.
  auto* pages = static_cast<std::uint8_t*>(AllocatePages(kPageBytes + 1, PageAccess::kReadWrite));
  ASSERT_NE(pages, nullptr);
  // The bytes are unsigned and add up as int, so the sum is 0 only if both are 0.
  EXPECT_EQ(pages[0] + pages[2 * kPageBytes - 1], 0);
  pages[kPageBytes] = 7;
  const auto taken = reinterpret_cast<std::uintptr_t>(pages);
  // The second page is taken: the request has to fail, neither landing elsewhere nor replacing the
  // page, which the 7 written before would reveal.
  EXPECT_EQ(AllocatePages(kPageBytes, PageAccess::kReadWrite, taken + kPageBytes), nullptr);
  EXPECT_EQ(LastError(), kErrorInvalidAddress);
  EXPECT_EQ(pages[kPageBytes], 7);
  // An address off the page boundary gets the same error; this one also lies in a taken page.
  EXPECT_EQ(AllocatePages(kPageBytes, PageAccess::kReadWrite, taken + 1), nullptr);
  EXPECT_EQ(LastError(), kErrorInvalidAddress);
  ASSERT_TRUE(FreePages(pages, kPageBytes + 1));
  // Works only while nothing else in the process maps memory at this address after the free.
  void* again = AllocatePages(kPageBytes, PageAccess::kReadOnly, taken);
  EXPECT_EQ(again, pages);
  EXPECT_TRUE(FreePages(again, kPageBytes));
}

// Three pages: writable, read-only, then nothing mapped.
TEST(BulkMemoryTest, PagesAllowTellsWhetherAWholeRangeMayBeReadOrWritten) {
  auto* pages = static_cast<std::uint8_t*>(AllocatePages(3 * kPageBytes, PageAccess::kReadWrite));
  ASSERT_NE(pages, nullptr);
  const auto base = reinterpret_cast<std::uintptr_t>(pages);
  // Part of an allocation may be freed: the last two pages go, and only the middle one is mapped
  // again.
  ASSERT_TRUE(FreePages(pages + kPageBytes, 2 * kPageBytes));
  ASSERT_EQ(AllocatePages(kPageBytes, PageAccess::kReadOnly, base + kPageBytes), pages + kPageBytes);
  // An empty range is allowed. UINTPTR_MAX - 1 plus 2 wraps to 0, and base plus SIZE_MAX wraps to
  // base - 1, so a check of the computed end alone would be misled.
  const struct {
    std::uintptr_t address;
    std::size_t bytes;
    PageAccess access;
    bool allowed;
  } cases[] = {
      {base, kPageBytes, PageAccess::kReadWrite, true},
      {base, kPageBytes + 1, PageAccess::kReadWrite, false},  // into the read-only page
      {base, 2 * kPageBytes, PageAccess::kReadOnly, true},
      {base + 1, 2 * kPageBytes, PageAccess::kReadOnly, false},  // one byte into the gap
      {base + 2 * kPageBytes, 1, PageAccess::kReadOnly, false},
      {base, 0, PageAccess::kReadWrite, true},
      {UINTPTR_MAX - 1, 2, PageAccess::kReadOnly, false},
      {base, SIZE_MAX, PageAccess::kReadOnly, false},  // wraps round
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PagesAllow(c.address, c.bytes, c.access), c.allowed)
        << std::hex << c.address - base << " +" << c.bytes << (c.access == PageAccess::kReadWrite ? " w" : " r");
  }
  // One call frees both remaining pages, though they were allocated separately.
  EXPECT_TRUE(FreePages(pages, 2 * kPageBytes));
}

// A mapped file's line in the system's table carries its path: one longer
// than any line buffer is read past, its own range still known.
TEST(BulkMemoryTest, PagesAllowReadsPastAMappedFileOfALongPath) {
  auto* pages = static_cast<std::uint8_t*>(AllocatePages(kPageBytes, PageAccess::kReadWrite));
  ASSERT_NE(pages, nullptr);
  const torvik_test::TempFolder folder{"torvik-pages"};
  std::filesystem::path path = folder.path();
  // Twelve names of 200 characters, each with a slash, add 12 * 201 = 2412 characters, while each
  // name stays below the usual limit of 255 bytes.
  for (int i = 0; i < 12; ++i) path /= std::string(200, static_cast<char>('a' + i));
  std::filesystem::create_directories(path);
  path /= "mapped";
  // The temporary stream closes at the end of the statement, so the page of data is in the file
  // before it is mapped.
  std::ofstream(path) << std::string(kPageBytes, 'x');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  void* file = mmap(nullptr, kPageBytes, PROT_READ, MAP_PRIVATE, fd, 0);
  // A mapping outlives its descriptor; closing before the check also covers a failed mmap.
  close(fd);
  ASSERT_NE(file, MAP_FAILED);
  const auto file_address = reinterpret_cast<std::uintptr_t>(file);
  EXPECT_TRUE(PagesAllow(file_address, kPageBytes, PageAccess::kReadOnly));
  EXPECT_FALSE(PagesAllow(file_address, kPageBytes, PageAccess::kReadWrite));
  EXPECT_TRUE(PagesAllow(reinterpret_cast<std::uintptr_t>(pages), kPageBytes, PageAccess::kReadWrite));
  munmap(file, kPageBytes);
  EXPECT_TRUE(FreePages(pages, kPageBytes));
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
    // Rounds up to whole blocks: 1 byte and kBulkBlockBytes both give one block, one byte more
    // gives two.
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
  // Rounding this size up to whole blocks would overflow, so null is expected, not a small block.
  EXPECT_EQ(AllocateBulkMemory(std::numeric_limits<std::size_t>::max()), nullptr);
  FreeBulkMemory(nullptr, kBulkBlockBytes);
}

}  // namespace
}  // namespace platform
