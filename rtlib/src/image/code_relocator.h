// CodeRelocator: turns a 32-bit routine of this process, with every routine
// it calls directly and the global variables it addresses absolutely, into
// one block of code for another base address, with calls of kernel-callable
// functions redirected to their kernel addresses; and writes its listing.
//
// One preparation: relocate(entry), layout at a provisional base with call
// resolution, layout at the final base without, size, copyTo, and when
// asked writeListing (after the first layout).
#pragma once

#include <bvc/error_code.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "image/kernel_address_table.h"
#include "image/x86_decoder.h"

namespace BVC {
class OTxtStream;
}

namespace vemrel {

// A global variable the code addresses absolutely: its value, taken when
// the variable is first met, is copied behind the code.
struct MemVar {
  std::uint32_t originalAddress = 0;
  std::uint32_t newAddress = 0;
  std::array<std::uint8_t, 16> value{};
  OperandKind kind = OperandKind::kNone;
};

// One routine: its main block with the blocks its branches reach appended.
struct CodeSequence {
  std::vector<X86BinCmd> instructions;
  std::uint32_t length = 0;        // bytes
  std::uint32_t startAddress = 0;  // original address of the first instruction
  std::uint32_t entryAddress = 0;  // where decoding began, the address calls resolve to
  std::uint32_t newAddress = 0;

  std::uint32_t count() const { return static_cast<std::uint32_t>(instructions.size()); }
  bool contains(std::uint32_t address) const { return address - startAddress < length; }
};

class CodeRelocator {
 public:
  static constexpr std::uint32_t kMaxRoutines = 512;
  static constexpr std::uint32_t kMaxBranchTargets = 2048;
  // Routines from here up are the system's, never relocated.
  static constexpr std::uint32_t kFirstSystemAddress = 0x76000001;
  // A slot of a call or jump through memory must point into this range.
  static constexpr std::uint32_t kLowestSlotTarget = 0x00100000;
  static constexpr std::uint32_t kSlotTargetLimit = 0x76000000;
  // The highest user-mode address of the 32-bit system: call targets above
  // it are kernel addresses.
  static constexpr std::uint32_t kHighestUserAddress = 0x7FFEFFFF;
  // A block of one routine longer than this is refused.
  static constexpr std::uint32_t kMaxBlockBytes = 0x10000;

  explicit CodeRelocator(const KernelAddressTable& table);
  CodeRelocator(const CodeRelocator&) = delete;
  CodeRelocator& operator=(const CodeRelocator&) = delete;

  // Decodes the routine at `entry` and everything it reaches. False when it
  // cannot be relocated; errorCode() then tells why, or is 0 when an
  // unknown opcode stood at a routine's entry.
  bool relocate(std::uint32_t entry);
  // Places the routines and the variables from `base` on. With
  // resolve_calls every call (and jump to a kernel-callable function) gets
  // its target; without, only those into the kernel are adjusted to the new
  // place (the second pass at the final base).
  void layout(std::uint32_t base, bool resolve_calls);
  // Bytes of the last layout.
  std::uint32_t size() const { return end_ - base_; }
  // The laid-out block into `buffer` (size() bytes, standing for the base).
  void copyTo(std::uint8_t* buffer) const;
  // The kernel address of a kernel-callable function at `address` (or of an
  // import thunk jumping through a slot that holds one), else the new
  // address of the routine whose entry is `address`, else 0.
  std::uint32_t kernelTarget(std::uint32_t address) const;
  // The new address of the variable at exactly `address`, else `address`.
  std::uint32_t variableAddress(std::uint32_t address) const;
  // The readable listing of the laid-out block. Throws XError "Unknown
  // opcode" (0x18020000 | opcode) at an instruction without a mnemonic.
  void writeListing(BVC::OTxtStream& stream) const;

  BVC::ErrorCode errorCode() const { return error_; }
  const std::vector<CodeSequence>& routines() const { return routines_; }
  const std::map<std::uint32_t, MemVar>& variables() const { return variables_; }

  // The listing numbers routines across the process; tests start again at 1.
  static void resetListingNumbers();

 private:
  bool relocationFailed() const;
  void recordError(BVC::ErrorCode code);
  void addRoutine(std::uint32_t address);
  // The table's entry of the function at `address`, directly or through an import thunk.
  const KernelAddressEntry* kernelFunctionAt(std::uint32_t address) const;
  const KernelAddressEntry* entryForUserAddress(std::uint32_t address) const;
  const KernelAddressEntry* entryForKernelAddress(std::uint32_t address) const;
  void addBranchTarget(std::uint32_t address);
  bool decodeRoutine(std::uint32_t entry);
  bool decodeBlock(std::uint32_t start, CodeSequence& block);
  bool applyRules(X86BinCmd& cmd, std::uint32_t& next);
  std::uint32_t slotTarget(const X86BinCmd& cmd, X86BinCmd& commented);
  std::uint32_t directCallTarget(X86BinCmd& cmd);
  void registerVariable(std::uint32_t address, OperandKind kind, bool segment_relative);
  void mergeBlocks(CodeSequence& routine, std::vector<CodeSequence>& children) const;
  bool branchesKeepTheirTargets(const CodeSequence& routine) const;
  bool refuse(const char* text);
  void writeTransfer(X86BinCmd& cmd, std::uint32_t destination) const;
  void writeRoutineListing(BVC::OTxtStream& stream, const CodeSequence& routine) const;

  KernelAddressTable table_;
  std::vector<CodeSequence> routines_;  // in discovery order; the first is the entry's
  std::vector<std::uint32_t> routineList_;
  std::vector<std::uint32_t> branchTargets_;   // of the routine being decoded; the first is its entry
  std::map<std::uint32_t, MemVar> variables_;  // by original address
  std::uint32_t base_ = 0;
  std::uint32_t end_ = 0;
  BVC::ErrorCode error_ = BVC::kErrorSuccess;
};

// The address of the library's routine that only returns: what calls of
// code outside the process's relocatable range are pointed at.
std::uint32_t libraryReturnRoutine();

}  // namespace vemrel
