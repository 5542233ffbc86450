// The fixture routine of KROUTINE.DLL, loaded with its import bound to
// VSTUB.DLL, prepared as the kernel execution prepares it: its block at a
// kernel address and its listing, both compared with golden files.
#include <bvc/file.h>
#include <bvc/text_streams.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "low_code.h"
#include "pe_images.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "platform/tests/windows_root_for_test.h"

namespace vemrel {
namespace {

using test::BoundImage;
using test::fixtureBytes;

using test::kKernelGetClock;

std::string hexDump(const std::vector<std::uint8_t>& bytes, std::uint32_t count, std::uint32_t base) {
  std::string text;
  for (std::uint32_t line = 0; line < count; line += 16) {
    char piece[16];
    std::snprintf(piece, sizeof piece, "%08x:", base + line);
    text += piece;
    for (std::uint32_t i = line; i < line + 16 && i < count; ++i) {
      std::snprintf(piece, sizeof piece, " %02x", bytes[i]);
      text += piece;
    }
    text += "\n";
  }
  return text;
}

TEST(KernelRoutine, RelocatesToTheGoldenBlockAndListing) {
  platform::WindowsRootForTest root;
  const std::vector<std::uint8_t> stub_bytes = fixtureBytes("VSTUB.DLL");
  const std::vector<std::uint8_t> routine_bytes = fixtureBytes("KROUTINE.DLL");
  PeExeFile stub;
  BoundImage routine(&stub);
  // The golden files hold the addresses of images at their own bases.
  ASSERT_EQ(stub.load(stub_bytes.data(), static_cast<std::uint32_t>(stub_bytes.size())), test::kStubImageBase);
  ASSERT_EQ(routine.load(routine_bytes.data(), static_cast<std::uint32_t>(routine_bytes.size())),
            test::kRoutineImageBase);

  CodeRelocator::resetListingNumbers();
  CodeRelocator relocator({{"BV_getClock", stub.findExport("BV_getClock"), kKernelGetClock}});
  ASSERT_TRUE(relocator.relocate(routine.findExport("KernelRoutine")));
  EXPECT_EQ(relocator.errorCode(), 0u);
  // The routine, its callee once, and the code behind the thunk.
  EXPECT_EQ(relocator.routines().size(), 3u);
  relocator.layout(test::kProvisionalBase, true);
  {
    BVC::File file("C:\\kreloc01.lst");
    ASSERT_TRUE(file.open(BVC::File::kCreate));
    BVC::OTxtStream stream(&file);
    relocator.writeListing(stream);
  }
  EXPECT_GOLDEN(torvik_test::TestData("image/golden/kreloc01.lst"), root.contents("kreloc01.lst"));

  relocator.layout(test::kKernelBlock, false);
  std::vector<std::uint8_t> block(4096, 0);
  std::fill_n(block.begin(), relocator.size(), 0x90);
  relocator.copyTo(block.data());
  EXPECT_GOLDEN(torvik_test::TestData("image/golden/kreloc01.hex"),
                hexDump(block, relocator.size(), test::kKernelBlock));
}

}  // namespace
}  // namespace vemrel
