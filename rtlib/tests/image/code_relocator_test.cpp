// The relocator on small routines written into low memory: the single-ret
// block, calls (direct, through thunks, through slots, to system code),
// refused indirect calls and jumps, blocks reached by branches, variables,
// and the limits of the routine and branch-target lists.
#include <bvc/buffer.h>
#include <bvc/error_report.h>
#include <bvc/exceptions.h>
#include <bvc/text_streams.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/rtx_errors.h"
#include "low_code.h"

namespace vemrel {
namespace {

using test::kKernelBlock;
using test::kProvisionalBase;
using test::layOutAndCopy;
using test::LowCode;
using test::wordAt;

using test::kKernelGetClock;

// The call at `offset` of a copied block goes to `target`.
std::uint32_t callTarget(const std::vector<std::uint8_t>& block, std::uint32_t offset,
                         std::uint32_t base = kKernelBlock) {
  return base + offset + 5 + wordAt(block, offset + 1);
}

std::string listing(const CodeRelocator& relocator) {
  BVC::Buffer buffer;
  {
    BVC::OTxtStream stream(&buffer);
    relocator.writeListing(stream);
  }
  return std::string(buffer.data(), buffer.fillLevel());
}

TEST(CodeRelocator, SingleRetBecomesOnePageStartingWithRetAndNops) {
  LowCode code;
  code.put(0, {0xC3});
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  ASSERT_EQ(relocator.routines().size(), 1u);
  const X86BinCmd& ret = relocator.routines()[0].instructions.at(0);
  EXPECT_EQ(ret.length, 1u);
  EXPECT_EQ(ret.mnemonic, mn::kRet);
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(relocator.size(), 4u);
  ASSERT_EQ(block.size(), 4096u);
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 4),
            (std::vector<std::uint8_t>{0xC3, 0x90, 0x90, 0x90}));
  EXPECT_EQ(relocator.errorCode(), 0u);
}

// A callee reached directly and through a 0xE9 thunk is relocated once,
// and every call reaches it at its new place.
TEST(CodeRelocator, CallsThroughThunksReachTheOneCopyOfTheCallee) {
  LowCode code;
  std::uint32_t at = code.putRelative(0, 0xE8, code.address(0x100));  // thunk 1
  at = code.putRelative(at, 0xE8, code.address(0x200));               // callee itself
  at = code.putRelative(at, 0xE8, code.address(0x300));               // thunk 2 -> thunk 1
  code.put(at, {0xC3});
  code.putRelative(0x100, 0xE9, code.address(0x200));
  code.putRelative(0x300, 0xE9, code.address(0x100));
  code.put(0x200, {0x40, 0xC3});  // inc eax; ret
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  ASSERT_EQ(relocator.routines().size(), 2u);
  EXPECT_EQ(relocator.routines()[1].entryAddress, code.address(0x200));
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  const std::uint32_t callee = kKernelBlock + 16;  // 16 bytes of caller
  EXPECT_EQ(callTarget(block, 0), callee);
  EXPECT_EQ(callTarget(block, 5), callee);
  EXPECT_EQ(callTarget(block, 10), callee);
  EXPECT_EQ(block[16], 0x40);
}

// A call through a slot that holds a kernel-callable function becomes a
// direct call of its kernel address, followed by a nop.
TEST(CodeRelocator, CallThroughSlotOfKernelCallableFunctionCallsItsKernelAddress) {
  LowCode code;
  code.put(0x800, {0xC3});  // the user-mode function
  code.putWord(0x900, code.address(0x800));
  code.put(0, {0xFF, 0x15});
  code.putWord(2, code.address(0x900));
  code.put(6, {0xC3});
  CodeRelocator relocator({{"BV_getClock", code.address(0x800), kKernelGetClock}});
  ASSERT_TRUE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.routines().size(), 1u);
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(block[0], 0xE8);
  EXPECT_EQ(callTarget(block, 0), kKernelGetClock);
  EXPECT_EQ(block[5], 0x90);
  EXPECT_EQ(block[6], 0xC3);
  EXPECT_NE(listing(relocator).find("call\t80011000\t\t;calling 'BV_getClock'"), std::string::npos);
}

// Slots holding no address of the process's code call the library's
// routine that only returns.
TEST(CodeRelocator, CallThroughSlotOutsideTheProcessCallsTheReturnRoutine) {
  for (const std::uint32_t outside : {0x000FFFFFu, 0x76000000u, 0x80001234u}) {
    LowCode code;
    code.putWord(0x900, outside);
    code.put(0, {0xFF, 0x15});
    code.putWord(2, code.address(0x900));
    code.put(6, {0xC3});
    CodeRelocator relocator({});
    ASSERT_TRUE(relocator.relocate(code.address()));
    ASSERT_EQ(relocator.routines().size(), 2u);
    EXPECT_EQ(relocator.routines()[1].entryAddress, libraryReturnRoutine());
    EXPECT_EQ(relocator.routines()[0].instructions[0].comment, "system call not allowed!");
    const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
    EXPECT_EQ(callTarget(block, 0), kKernelBlock + 8);
    EXPECT_EQ(block[8], 0xC3);
  }
}

// A direct call into the system's code keeps no distance that would land
// anywhere in the kernel: it calls the routine that only returns, and the
// relocation goes on with the error recorded.
TEST(CodeRelocator, DirectCallIntoSystemCodeCallsTheReturnRoutine) {
  LowCode code;
  code.putRelative(0, 0xE8, 0x77001000);
  code.put(5, {0xC3});
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.errorCode(), BVERROR_RTX_BAD_SYSTEM_CALL);
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(callTarget(block, 0), kKernelBlock + 8);
  EXPECT_EQ(block[8], 0xC3);
  EXPECT_EQ(relocator.routines()[0].instructions[0].comment, "system call not allowed!");
}

TEST(CodeRelocator, EntryInSystemCodeIsNotRelocated) {
  CodeRelocator relocator({});
  EXPECT_FALSE(relocator.relocate(0x76000001));
  EXPECT_EQ(relocator.errorCode(), BVERROR_RTX_BAD_SYSTEM_CALL);
}

TEST(CodeRelocator, IndirectCallIsKeptAndIndirectJumpEndsTheRoutine) {
  LowCode code;
  code.put(0, {0xFF, 0xD0, 0xFF, 0xE0, 0xCC});  // call eax; jmp eax; int3
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  const CodeSequence& routine = relocator.routines()[0];
  ASSERT_EQ(routine.count(), 2u);
  EXPECT_EQ(routine.instructions[0].mark, cmdmark::kIndirectCall);
  EXPECT_EQ(routine.instructions[0].comment, "indirect call not allowed!");
  EXPECT_EQ(routine.instructions[1].mark, cmdmark::kEndsRoutine | cmdmark::kRefusedJump);
  EXPECT_EQ(routine.instructions[1].comment, "indirect jump not allowed!");
}

TEST(CodeRelocator, JumpThroughSlotIsReplacedByTheCodeAtItsTarget) {
  LowCode code;
  code.put(0x800, {0x40, 0xC3});  // inc eax; ret
  code.putWord(0x900, code.address(0x800));
  code.put(0, {0xFF, 0x25});
  code.putWord(2, code.address(0x900));
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  const CodeSequence& routine = relocator.routines()[0];
  ASSERT_EQ(routine.count(), 2u);
  EXPECT_EQ(routine.instructions[0].originalAddress, code.address(0x800));
  EXPECT_EQ(routine.instructions[0].comment, "optimized!");
  EXPECT_EQ(routine.length, 2u);
}

// A tail call through a slot that holds a kernel-callable function jumps
// to its kernel address instead of taking in its user-mode code.
TEST(CodeRelocator, JumpThroughSlotOfKernelCallableFunctionJumpsToItsKernelAddress) {
  LowCode code;
  code.put(0x800, {0x40, 0xC3});  // the user-mode function
  code.putWord(0x900, code.address(0x800));
  code.put(0, {0x48, 0xFF, 0x25});  // dec eax; jmp [slot]
  code.putWord(3, code.address(0x900));
  CodeRelocator relocator({{"BV_getClock", code.address(0x800), kKernelGetClock}});
  ASSERT_TRUE(relocator.relocate(code.address()));
  ASSERT_EQ(relocator.routines().size(), 1u);
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(block[1], 0xE9);
  EXPECT_EQ(callTarget(block, 1), kKernelGetClock);
  EXPECT_EQ(block[6], 0x90);
}

// A load from an absolute address copies the variable behind the code and
// addresses the copy; another instruction whose 32-bit displacement names
// the same variable addresses it too.
TEST(CodeRelocator, AbsoluteVariableIsCopiedBehindTheCode) {
  LowCode code;
  code.putWord(0x800, 0xCAFEF00D);
  code.put(0, {0x8B, 0x0D});  // mov ecx, [var]
  code.putWord(2, code.address(0x800));
  code.put(6, {0x8B, 0x81});  // mov eax, [ecx + var]
  code.putWord(8, code.address(0x800));
  code.put(12, {0xC3});
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  ASSERT_EQ(relocator.variables().size(), 1u);
  const MemVar& variable = relocator.variables().begin()->second;
  EXPECT_EQ(variable.kind, OperandKind::kDword);
  code.putWord(0x800, 0);  // later changes do not reach the copy
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(relocator.size(), 20u);
  EXPECT_EQ(wordAt(block, 2), kKernelBlock + 16);
  EXPECT_EQ(wordAt(block, 8), kKernelBlock + 16);
  EXPECT_EQ(wordAt(block, 16), 0xCAFEF00Du);
  EXPECT_EQ(relocator.routines()[0].instructions[0].comment, "immediate address!");
}

// A byte access first and a dword access later: the copy holds all four
// bytes the later one reads.
TEST(CodeRelocator, WiderAccessWidensTheCopiedVariable) {
  LowCode code;
  code.putWord(0x800, 0x44332211);
  code.put(0, {0x8A, 0x05});  // mov al, [var]
  code.putWord(2, code.address(0x800));
  code.put(6, {0x8B, 0x0D});  // mov ecx, [var]
  code.putWord(8, code.address(0x800));
  code.put(12, {0xC3});
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.variables().begin()->second.kind, OperandKind::kDword);
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(wordAt(block, 16), 0x44332211u);
}

// With 16-bit addressing, mod 0 r/m 5 is [di]: no absolute address.
TEST(CodeRelocator, SixteenBitAddressFormIsNoAbsoluteAddress) {
  LowCode code;
  code.put(0, {0x67, 0x8B, 0x05, 0xC3});
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  EXPECT_TRUE(relocator.variables().empty());
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 4),
            (std::vector<std::uint8_t>{0x67, 0x8B, 0x05, 0xC3}));
}

// A branch past the first ret reaches a block that follows without a gap:
// it is appended and the branch keeps its distance.
TEST(CodeRelocator, BlockBehindTheFirstRetIsAppended) {
  LowCode code;
  code.put(0, {0x74, 0x01, 0xC3, 0x40, 0xC3});  // jz +1; ret; inc eax; ret
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.routines()[0].count(), 4u);
  EXPECT_EQ(relocator.routines()[0].length, 5u);
}

struct GapCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::uint32_t entry;
};

// Branches into blocks that the copy would not keep at their distance.
TEST(CodeRelocator, RoutinesWithGapsBetweenTheirBlocksAreRefused) {
  const GapCase cases[] = {
      {"a gap before a later block", {0x74, 0x02, 0xC3, 0xCC, 0x40, 0xC3}, 0},
      {"a block before the entry", {0x40, 0xC3, 0xEB, 0xFC}, 2},
      {"a branch into the middle of an instruction", {0x74, 0xFF, 0xC3}, 0},
  };
  for (const GapCase& c : cases) {
    LowCode code;
    for (std::uint32_t i = 0; i < c.bytes.size(); ++i) code.put(i, {c.bytes[i]});
    CodeRelocator relocator({});
    EXPECT_FALSE(relocator.relocate(code.address(c.entry))) << c.what;
    EXPECT_EQ(relocator.errorCode(), BVERROR_CANNOT_PREPARE_RTX) << c.what;
  }
}

TEST(CodeRelocator, UnknownOpcodeAtTheEntryFailsWithoutCode) {
  LowCode code;
  code.put(0, {0xD6});
  CodeRelocator relocator({});
  EXPECT_FALSE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.errorCode(), 0u);
  EXPECT_EQ(BVC::lastErrorReport().text, "Unknown opcode: D6 C3 C3 C3");
}

// An unknown opcode later ends the block with an empty instruction, which
// the listing refuses.
TEST(CodeRelocator, UnknownOpcodeLaterTruncatesTheBlockAndTheListingRefusesIt) {
  LowCode code;
  code.put(0, {0x40, 0xD6});
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  const CodeSequence& routine = relocator.routines()[0];
  ASSERT_EQ(routine.count(), 2u);
  EXPECT_EQ(routine.instructions[1].length, 0u);
  relocator.layout(kProvisionalBase, true);
  try {
    listing(relocator);
    FAIL() << "no exception";
  } catch (const BVC::XError& error) {
    EXPECT_STREQ(error.message(), "Unknown opcode");
    EXPECT_EQ(error.code(), BVERROR_CANNOT_PREPARE_RTX);
  }
}

// Linear decoding ends at a ret, not at a jump: code that never returns
// would be decoded through all the memory behind it.
TEST(CodeRelocator, RoutineWithoutEndIsRefused) {
  LowCode code(CodeRelocator::kMaxBlockBytes + 0x1000);
  std::memset(code.at(0), 0x90, CodeRelocator::kMaxBlockBytes + 0x1000);
  CodeRelocator relocator({});
  EXPECT_FALSE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.errorCode(), BVERROR_CANNOT_PREPARE_RTX);
  EXPECT_EQ(BVC::lastErrorReport().text, "Routine too long");
}

TEST(CodeRelocator, RoutineListFullFailsTheRelocation) {
  LowCode code(0x4000);
  // 600 calls of as many routines that only return.
  for (std::uint32_t i = 0; i < 600; ++i) {
    code.put(0x3000 + i, {0xC3});
    code.putRelative(i * 5, 0xE8, code.address(0x3000 + i));
  }
  code.put(3000, {0xC3});
  CodeRelocator relocator({});
  EXPECT_FALSE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.errorCode(), BVERROR_RTX_TOO_MANY_FUNCTIONS);
}

// A relocation fails as soon as its list holds 512 routines, without a code
// of its own (no routine was refused); one routine fewer relocates.
TEST(CodeRelocator, TheRelocationFailsAtExactlyFiveHundredTwelveRoutines) {
  for (const std::uint32_t callees : {CodeRelocator::kMaxRoutines - 2, CodeRelocator::kMaxRoutines - 1}) {
    LowCode code(0x4000);
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < callees; ++i) at = code.putRelative(at, 0xE8, code.address(0x3000 + i));
    code.put(at, {0xC3});
    CodeRelocator relocator({});
    const bool relocated = relocator.relocate(code.address());
    EXPECT_EQ(relocated, callees + 1 < CodeRelocator::kMaxRoutines) << callees + 1 << " routines";
    EXPECT_EQ(relocator.errorCode(), 0u) << callees + 1 << " routines";
  }
}

// An entry that is a chain of jumps is followed to the code it leads to:
// that code is the routine, and the jumps are not copied.
TEST(CodeRelocator, AJumpChainAtTheEntryIsFollowedToItsCode) {
  LowCode code;
  code.putRelative(0, 0xE9, code.address(0x100));
  code.putRelative(0x100, 0xE9, code.address(0x200));
  code.put(0x200, {0x40, 0xC3});  // inc eax; ret
  CodeRelocator relocator({});
  ASSERT_TRUE(relocator.relocate(code.address()));
  ASSERT_EQ(relocator.routines().size(), 1u);
  EXPECT_EQ(relocator.routines()[0].entryAddress, code.address(0x200));
  EXPECT_EQ(relocator.routines()[0].count(), 2u);
  const std::vector<std::uint8_t> block = layOutAndCopy(relocator);
  EXPECT_EQ(relocator.size(), 4u);
  EXPECT_EQ(block[0], 0x40);
  EXPECT_EQ(block[1], 0xC3);
}

// The overflow fails the relocation even when a call into system code,
// which the relocation survives, is recorded after it.
TEST(CodeRelocator, BranchTargetListFullFailsTheRelocation) {
  LowCode code(0x8000);
  // 2100 conditional jumps, each to the next instruction: as many targets.
  std::uint32_t at = 0;
  for (int i = 0; i < 2100; ++i) at = code.put(at, {0x74, 0x00});
  at = code.putRelative(at, 0xE8, 0x77001000);
  code.put(at, {0xC3});
  CodeRelocator relocator({});
  EXPECT_FALSE(relocator.relocate(code.address()));
  EXPECT_EQ(relocator.errorCode(), BVERROR_RTX_TOO_MANY_FUNCTIONS);
}

}  // namespace
}  // namespace vemrel
