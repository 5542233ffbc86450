// Tests of shared memory: the user and kernel views alias the same bytes,
// blocks are found by either address and by name, addresses translate
// between the views, and kernel-allocated blocks keep to their 32 slots.
#include <bvc/error_report.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/shared_mem_mgr.h"
#include "driver_fixture.h"
#include "platform/named_objects.h"

namespace vemrel::test {
namespace {

// Opens the driver for each test and closes it afterwards, which also frees the blocks a test
// leaves behind.
class SharedMemTest : public DriverFixture {
 protected:
  SharedMemTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
  }
  ~SharedMemTest() override { BV_closeDriver(); }

  struct Block {
    char* user = nullptr;
    char* kernel = nullptr;
  };
  // Creates a block and returns both of its addresses. A failure is recorded but does not stop the
  // test, and the pointers start as null, so a test that could not go on without the memory
  // asserts them first.
  static Block create(const char* name, int32_t size, uint32_t flags = 0) {
    Block block;
    EXPECT_EQ(BV_createSharedMem(reinterpret_cast<void**>(&block.user), reinterpret_cast<void**>(&block.kernel), name,
                                 size, flags),
              0u);
    return block;
  }
};

TEST_F(SharedMemTest, AWriteThroughTheUserViewIsSeenThroughTheKernelView) {
  const Block block = create("StepRing", 180976);
  ASSERT_NE(block.user, nullptr);
  ASSERT_NE(block.kernel, nullptr);
  EXPECT_NE(block.user, block.kernel);
  // The offset lies near the end of the 180976 bytes, so the views must agree far beyond the first
  // page and not just at the start.
  std::strcpy(block.user + 180000, "step");
  EXPECT_STREQ(block.kernel + 180000, "step");
  // The other direction: a byte written through the kernel view shows in the user view.
  block.kernel[5] = 'k';
  EXPECT_EQ(block.user[5], 'k');
}

TEST_F(SharedMemTest, ABlockIsFreedByEitherAddressOnce) {
  const Block by_user = create("ByUser", 84);
  const Block by_kernel = create("ByKernel", 84);
  EXPECT_EQ(BV_freeSharedMem(by_user.user), 0u);
  EXPECT_EQ(BV_freeSharedMem(by_kernel.kernel), 0u);
  // The first free took the block off the list, so its address is now unknown. That is a different
  // answer from the one for null, which is a wrong parameter.
  EXPECT_EQ(BV_freeSharedMem(by_user.user), 0x10110000u);
  EXPECT_EQ(BVC::lastErrorReport().text, "Unknown shared memory address");
  EXPECT_EQ(BV_freeSharedMem(nullptr), 0x10061000u);
}

TEST_F(SharedMemTest, ArgumentsAndNamesAreChecked) {
  // Starts as a value that is not null, to show that a refused call clears the caller's pointer.
  void* user = reinterpret_cast<void*>(1);
  EXPECT_EQ(BV_createSharedMem(nullptr, nullptr, "x", 8, 0), 0x10061000u);
  EXPECT_EQ(BVC::lastErrorReport().text, "Wrong parameter 'ppAppPtr'");
  // A name may have at most 63 characters: 64 are refused here and 63 are accepted below.
  EXPECT_EQ(BV_createSharedMem(&user, nullptr, std::string(64, 'n').c_str(), 8, 0), 0x10061000u);
  EXPECT_EQ(user, nullptr);
  EXPECT_EQ(BV_createSharedMem(&user, nullptr, "empty", 0, 0), 0x10062000u);
  EXPECT_EQ(BV_createSharedMem(&user, nullptr, std::string(63, 'n').c_str(), 8, 0), 0u);  // only the user address
  EXPECT_NE(user, nullptr);
}

TEST_F(SharedMemTest, DefaultNamesCountUpAndNamesFindTheNewestBlock) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(BV_createSharedMem(&first, nullptr, nullptr, 16, 0), 0u);
  ASSERT_EQ(BV_createSharedMem(&second, nullptr, nullptr, 16, 0), 0u);
  // Looks the block up by its user address and uses the result unchecked, so it may be called only
  // for blocks that are still listed.
  const auto name_of = [](void* user) {
    return std::string(SharedMemMgr::_getInstance().find(reinterpret_cast<std::uintptr_t>(user))->getName());
  };
  const std::string prefix = "BV_SHARED_MEM-Vemrel-";
  EXPECT_EQ(name_of(first).substr(0, prefix.size()), prefix);
  const std::string first_name = name_of(first);
  const std::string second_name = name_of(second);
  // A default name ends in a dot and a number. The numbers are compared as values, not as text, so
  // the step from 9 to 10 counts as one as well.
  EXPECT_EQ(std::stoul(second_name.substr(second_name.rfind('.') + 1)),
            std::stoul(first_name.substr(first_name.rfind('.') + 1)) + 1);

  // Two living blocks may share a name; the second creation neither fails nor returns the first
  // block.
  const Block older = create("Twice", 32);
  const Block newer = create("Twice", 32);
  void* found = nullptr;
  EXPECT_EQ(BV_getSharedMem(&found, "Twice"), 0u);
  EXPECT_EQ(found, newer.user);
  EXPECT_NE(found, older.user);
  // An unknown name also clears the pointer, which still held the newer block from the call
  // before.
  EXPECT_EQ(BV_getSharedMem(&found, "Nobody"), 0x10062000u);
  EXPECT_EQ(found, nullptr);
}

// A block asked without a name starts zero-filled: the names a living
// holder still keeps a block under (one opened by the name, a process
// before with this one's id) are passed over.
TEST_F(SharedMemTest, ABlockWithoutANameStartsZeroFilledPassingOverNamesStillHeld) {
  void* first = nullptr;
  ASSERT_EQ(BV_createSharedMem(&first, nullptr, nullptr, 16, 0), 0u);
  const std::string first_name = SharedMemMgr::_getInstance().find(reinterpret_cast<std::uintptr_t>(first))->getName();
  const std::string stem = first_name.substr(0, first_name.rfind('.') + 1);
  const unsigned long number = std::stoul(first_name.substr(first_name.rfind('.') + 1));
  // Keeps the mappings open until the test ends; if one were closed earlier, its name would be
  // free again and the block could take it.
  std::vector<std::unique_ptr<platform::FileMapping>> held;
  // Occupies the next three numbers. If the first block ended in 7, then 8, 9 and 10 are held and
  // the new block must get 11.
  for (unsigned long next = number + 1; next <= number + 3; ++next) {
    held.push_back(platform::FileMapping::Create(stem + std::to_string(next), 64 + 8));
    ASSERT_TRUE(held.back());
    // Fills the held memory with a nonzero byte, so that a block wrongly opened on it could not
    // pass for a zero-filled one.
    std::memset(held.back()->View(), 0xA5, 64 + 8);
  }
  char* block = nullptr;
  ASSERT_EQ(BV_createSharedMem(reinterpret_cast<void**>(&block), nullptr, nullptr, 64, 0), 0u);
  EXPECT_EQ(SharedMemMgr::_getInstance().find(reinterpret_cast<std::uintptr_t>(block))->getName(),
            stem + std::to_string(number + 4));
  // The length is given explicitly, so all 64 bytes are compared and the text does not end at the
  // first zero.
  EXPECT_EQ(std::string(block, 64), std::string(64, '\0'));
}

TEST_F(SharedMemTest, TranslateIncludesBothEndsAndLeavesKernelAddressesAlone) {
  const Block block = create("Translate", 100);
  const auto u = reinterpret_cast<std::uintptr_t>(block.user);
  const auto k = reinterpret_cast<std::uintptr_t>(block.kernel);
  SharedMemMgr& manager = SharedMemMgr::_getInstance();
  struct Case {
    std::uintptr_t value;
    bool translated;
    std::uintptr_t result;
  };
  // For a block of 100 bytes the address u + 100, one past its last byte, still translates to k +
  // 100, while u - 1 does not. A kernel address or an unrelated number comes back unchanged with
  // the answer false.
  const Case cases[] = {
      {u, true, k}, {u + 100, true, k + 100}, {u - 1, false, u - 1}, {k + 10, false, k + 10}, {5, false, 5},
  };
  for (const Case& test : cases) {
    std::uintptr_t value = test.value;
    // The same variable serves as source and target, so this also covers translating in place.
    EXPECT_EQ(manager.translate(&value, &value), test.translated) << test.value - u;
    EXPECT_EQ(value, test.result) << test.value - u;
  }
  // With the user address 0 the translation runs the other way, from the kernel address, and again
  // includes the end of the block.
  std::uintptr_t user = 0;
  std::uintptr_t kernel = k + 100;
  EXPECT_TRUE(manager.translate(&user, &kernel));
  EXPECT_EQ(user, u + 100);
}

TEST_F(SharedMemTest, ClosingTheDriverFreesTheBlocks) {
  // The addresses are dropped on purpose: nothing but the close of the driver frees this block.
  create("Closing", 16);
  EXPECT_EQ(BV_closeDriver(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  void* found = nullptr;
  EXPECT_EQ(BV_getSharedMem(&found, "Closing"), 0x10062000u);
}

TEST_F(SharedMemTest, KernelAllocatedBlocksUseTheirSlots) {
  // The flag 0x200000 asks for a block allocated by the kernel. Such a block takes a slot in the
  // manager's table instead of a place in the list of named blocks.
  const Block block = create("Kernel", 64, 0x200000);
  ASSERT_NE(block.user, nullptr);
  block.user[63] = 'x';
  EXPECT_EQ(block.kernel[63], 'x');
  // The slot holds the user address; a slot of 0 is free, as the check after the free shows.
  EXPECT_EQ(SharedMemMgr::_getInstance().kernelBlocks()[0], reinterpret_cast<std::uintptr_t>(block.user));
  void* found = nullptr;
  EXPECT_EQ(BV_getSharedMem(&found, "Kernel"), 0x10062000u);  // not a listed block
  EXPECT_EQ(BV_freeSharedMem(block.user), 0u);
  EXPECT_EQ(SharedMemMgr::_getInstance().kernelBlocks()[0], 0u);
  EXPECT_EQ(BV_freeSharedMem(block.user), 0x10110000u);
}

}  // namespace
}  // namespace vemrel::test
