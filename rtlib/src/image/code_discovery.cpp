// Discovery and decoding of a routine and of everything it reaches: the
// routine list, the blocks its branches reach, the rewrite and refusal rules
// of calls, jumps and absolute memory operands.
#include <bvc/error_report.h>

#include <algorithm>
#include <cstring>

#include "image/code_relocator.h"
#include "image/low_memory.h"
#include "image/process_memory.h"
#include "image/rtx_errors.h"

namespace vemrel {
namespace {

using namespace opflag;

// Jumps followed from a call's target to the code it lands on: enough for
// any thunk chain, and an end to a jump onto itself.
constexpr int kMaxJumpChain = 16;

constexpr std::uint8_t kJmpRel32 = 0xE9;
constexpr std::uint8_t kRetOpcode = 0xC3;
constexpr std::uint8_t kCallThroughSlot = 0x15;  // ModRM of FF /2 with an absolute address
constexpr std::uint8_t kJumpThroughSlot = 0x25;  // ModRM of FF /4 with an absolute address

bool isIndirectCallOrJump(const X86BinCmd& cmd, std::uint32_t first_reg, std::uint32_t last_reg) {
  return !cmd.escaped() && cmd.opcode == 0xFF && cmd.reg >= first_reg && cmd.reg <= last_reg;
}

// The address a chain of 0xE9 jumps starting at `address` leads to.
std::uint32_t followJumps(std::uint32_t address) {
  for (int hop = 0; hop < kMaxJumpChain; ++hop) {
    std::uint8_t bytes[5];
    if (readProcessMemory(address, bytes, 5) != 5 || bytes[0] != kJmpRel32) break;
    std::uint32_t distance = 0;
    std::memcpy(&distance, bytes + 1, 4);
    address = address + 5 + distance;
  }
  return address;
}

// The code of a block, read from memory in pieces: one guarded read serves
// many instructions.
class CodeReader {
 public:
  // The bytes from `address` on, and how many of them could be read.
  const std::uint8_t* bytesAt(std::uint32_t address, std::uint32_t& readable) {
    const std::uint32_t offset = address - start_;
    const bool inside = offset < valid_;
    // A piece that ended early ended at unreadable memory: what it holds is all there is.
    if (!inside || (valid_ - offset < kMaxInstructionBytes && valid_ == sizeof piece_)) {
      start_ = address;
      valid_ = readProcessMemory(address, piece_, sizeof piece_);
      readable = valid_;
      return piece_;
    }
    readable = valid_ - offset;
    return piece_ + offset;
  }

 private:
  std::uint8_t piece_[512];
  std::uint32_t start_ = 0;
  std::uint32_t valid_ = 0;
};

X86BinCmd emptyInstruction(std::uint32_t address) {
  X86BinCmd cmd;
  cmd.originalAddress = address;
  return cmd;
}

}  // namespace

std::uint32_t libraryReturnRoutine() {
  // A whole page of rets: code that lands anywhere in it returns at once.
  static const LowMemoryBlock block = [] {
    LowMemoryBlock memory(1);
    if (!memory.empty()) std::memset(memory.data(), kRetOpcode, memory.size());
    return memory;
  }();
  return block.address();
}

CodeRelocator::CodeRelocator(const KernelAddressTable& table) : table_(table) {}

bool CodeRelocator::relocate(std::uint32_t entry) {
  addRoutine(entry);
  if (routineList_.empty()) return false;
  for (std::size_t i = 0; i < routineList_.size(); ++i) {
    if (relocationFailed() || !decodeRoutine(routineList_[i])) return false;
  }
  // A list or a branch-target list that overflowed in the last routine
  // fails as well.
  return !relocationFailed();
}

bool CodeRelocator::relocationFailed() const {
  return (error_ != BVC::kErrorSuccess && error_ != BVERROR_RTX_BAD_SYSTEM_CALL) || routineList_.size() >= kMaxRoutines;
}

// A call into system code, which the relocation survives, never hides an
// error that fails it.
void CodeRelocator::recordError(BVC::ErrorCode code) {
  if (error_ == BVC::kErrorSuccess || error_ == BVERROR_RTX_BAD_SYSTEM_CALL) error_ = code;
}

const KernelAddressEntry* CodeRelocator::entryForUserAddress(std::uint32_t address) const {
  for (const KernelAddressEntry& entry : table_) {
    if (entry.userAddress == address) return &entry;
  }
  return nullptr;
}

const KernelAddressEntry* CodeRelocator::entryForKernelAddress(std::uint32_t address) const {
  for (const KernelAddressEntry& entry : table_) {
    if (entry.kernelAddress == address) return &entry;
  }
  return nullptr;
}

const KernelAddressEntry* CodeRelocator::kernelFunctionAt(std::uint32_t address) const {
  if (const KernelAddressEntry* entry = entryForUserAddress(address)) return entry;
  // An import thunk: a jump through a slot that holds the function.
  std::uint8_t thunk[6];
  std::uint32_t slot = 0;
  std::uint32_t function = 0;
  if (readProcessMemory(address, thunk, 6) != 6 || thunk[0] != 0xFF || thunk[1] != kJumpThroughSlot) return nullptr;
  std::memcpy(&slot, thunk + 2, 4);
  return readProcessWord(slot, function) ? entryForUserAddress(function) : nullptr;
}

void CodeRelocator::addRoutine(std::uint32_t address) {
  if (address >= kFirstSystemAddress) {
    recordError(BVERROR_RTX_BAD_SYSTEM_CALL);
    return;
  }
  if (kernelFunctionAt(address) != nullptr) return;
  // Checked again where the jumps lead, so that a routine reached through
  // several thunks is relocated once.
  address = followJumps(address);
  if (address >= kFirstSystemAddress) {
    recordError(BVERROR_RTX_BAD_SYSTEM_CALL);
    return;
  }
  if (kernelFunctionAt(address) != nullptr ||
      std::find(routineList_.begin(), routineList_.end(), address) != routineList_.end()) {
    return;
  }
  if (routineList_.size() >= kMaxRoutines) {
    recordError(BVERROR_RTX_TOO_MANY_FUNCTIONS);
    return;
  }
  routineList_.push_back(address);
}

void CodeRelocator::addBranchTarget(std::uint32_t address) {
  if (std::find(branchTargets_.begin(), branchTargets_.end(), address) != branchTargets_.end()) return;
  if (branchTargets_.size() >= kMaxBranchTargets) {
    recordError(BVERROR_RTX_TOO_MANY_FUNCTIONS);
    return;
  }
  branchTargets_.push_back(address);
}

bool CodeRelocator::refuse(const char* text) {
  recordError(BVERROR_CANNOT_PREPARE_RTX);
  BVC::reportError(BVERROR_CANNOT_PREPARE_RTX, text, kRelocatorSource, __LINE__);
  return false;
}

bool CodeRelocator::decodeRoutine(std::uint32_t entry) {
  branchTargets_.assign(1, entry);
  CodeSequence routine;
  if (!decodeBlock(entry, routine)) return false;
  if (routine.instructions.front().length == 0) return false;
  std::vector<CodeSequence> children;
  for (std::size_t i = 1; i < branchTargets_.size(); ++i) {
    const std::uint32_t target = branchTargets_[i];
    const auto holds_target = [target](const CodeSequence& block) { return block.contains(target); };
    if (holds_target(routine) || std::any_of(children.begin(), children.end(), holds_target)) continue;
    CodeSequence child;
    if (!decodeBlock(target, child)) return false;
    if (child.instructions.front().length == 0) return false;
    children.push_back(std::move(child));
  }
  mergeBlocks(routine, children);
  if (!branchesKeepTheirTargets(routine)) {
    return refuse("Relative branch to a block that is not in its place not allowed");
  }
  routines_.push_back(std::move(routine));
  return true;
}

bool CodeRelocator::decodeBlock(std::uint32_t start, CodeSequence& block) {
  block.startAddress = start;
  block.entryAddress = start;
  std::uint32_t at = start;
  CodeReader code;
  for (;;) {
    if (block.length > kMaxBlockBytes) return refuse("Routine too long");
    std::uint32_t readable = 0;
    const std::uint8_t* bytes = code.bytesAt(at, readable);
    X86BinCmd cmd;
    if (decodeInstruction(bytes, readable, cmd) == 0) {
      // The block ends before the instruction that cannot be decoded.
      block.instructions.push_back(emptyInstruction(at));
      return true;
    }
    cmd.originalAddress = at;
    std::uint32_t next = at + cmd.length;
    if (!applyRules(cmd, next)) return false;
    block.length += cmd.length;
    const bool ends = cmd.mnemonic == mn::kRet || (cmd.mark & cmdmark::kEndsRoutine) != 0 || cmd.length == 0;
    block.instructions.push_back(std::move(cmd));
    if (ends) return true;
    at = next;
  }
}

std::uint32_t CodeRelocator::slotTarget(const X86BinCmd& cmd, X86BinCmd& commented) {
  std::uint32_t target = 0;
  if (readProcessWord(cmd.displacement, target) && target >= kLowestSlotTarget && target < kSlotTargetLimit) {
    return target;
  }
  commented.comment = "system call not allowed!";
  return libraryReturnRoutine();
}

std::uint32_t CodeRelocator::directCallTarget(X86BinCmd& cmd) {
  const std::uint32_t target = followJumps(cmd.relativeTarget(cmd.originalAddress));
  if (target < kFirstSystemAddress) return target;
  // The copy would call whatever lies at that distance from its new place:
  // the call goes to the routine that only returns instead.
  recordError(BVERROR_RTX_BAD_SYSTEM_CALL);
  cmd.comment = "system call not allowed!";
  return libraryReturnRoutine();
}

bool CodeRelocator::applyRules(X86BinCmd& cmd, std::uint32_t& next) {
  for (int hop = 0; isIndirectCallOrJump(cmd, 4, 5); ++hop) {
    if (cmd.modrm != kJumpThroughSlot || cmd.addressSize16() || hop == kMaxJumpChain) {
      cmd.mark |= cmdmark::kEndsRoutine | cmdmark::kRefusedJump;
      cmd.comment = "indirect jump not allowed!";
      return true;
    }
    // A jump to a kernel-callable function (a tail call) goes to its kernel
    // address, as a call would: its user-mode code is not taken in.
    std::uint32_t function = 0;
    if (readProcessWord(cmd.displacement, function) && kernelFunctionAt(function) != nullptr) {
      cmd.target = function;
      return true;
    }
    // The first instruction at the slot's target takes the jump's place and
    // decoding goes on behind it.
    X86BinCmd slot_note;
    const std::uint32_t target = slotTarget(cmd, slot_note);
    std::uint8_t window[kMaxInstructionBytes];
    const std::uint32_t readable = readProcessMemory(target, window, kMaxInstructionBytes);
    X86BinCmd replacement;
    if (decodeInstruction(window, readable, replacement) == 0) {
      cmd = emptyInstruction(target);
      return true;
    }
    replacement.originalAddress = target;
    replacement.comment = slot_note.comment.empty() ? "optimized!" : slot_note.comment;
    cmd = std::move(replacement);
    next = target + cmd.length;
  }
  if (isIndirectCallOrJump(cmd, 2, 3)) {
    if (cmd.modrm != kCallThroughSlot || cmd.addressSize16()) {
      cmd.mark |= cmdmark::kIndirectCall;
      cmd.comment = "indirect call not allowed!";
    } else {
      cmd.target = slotTarget(cmd, cmd);
      addRoutine(cmd.target);
    }
    return true;
  }
  if (cmd.isRelativeCall()) {
    if (cmd.immediateSize != 4) return refuse("Call with a 16-bit distance not allowed");
    cmd.target = directCallTarget(cmd);
    addRoutine(cmd.target);
    return true;
  }
  if (cmd.isRelativeBranch()) {
    addBranchTarget(cmd.relativeTarget(cmd.originalAddress));
    return true;
  }
  // Segment numbers with bit 2 (fs, gs, ss) address relative to their segment.
  const bool segment_relative = (cmd.segment() & 4u) != 0;
  if (cmd.hasAbsoluteAddress()) {
    registerVariable(cmd.displacement, cmd.operandKind(), segment_relative);
    cmd.comment = "immediate address!";
  } else if (cmd.hasMemoryOffset() && cmd.opcode <= 0xA1) {
    registerVariable(cmd.immediate, cmd.operandKind(), segment_relative);
    cmd.comment = "immediate address!";
  }
  return true;
}

void CodeRelocator::registerVariable(std::uint32_t address, OperandKind kind, bool segment_relative) {
  auto [place, inserted] = variables_.try_emplace(address);
  MemVar& variable = place->second;
  // A wider access than the first one widens the copy, so that every access
  // reads the variable's own bytes.
  if (!inserted && operandKindBytes(kind) <= operandKindBytes(variable.kind)) return;
  variable.originalAddress = address;
  variable.kind = kind;
  variable.value.fill(0);
  // The process has no segment of its own for fs, gs and ss: their
  // variables start as zeros.
  if (address != 0 && !segment_relative) readProcessMemory(address, variable.value.data(), operandKindBytes(kind));
}

void CodeRelocator::mergeBlocks(CodeSequence& routine, std::vector<CodeSequence>& children) const {
  std::erase_if(children, [&routine](const CodeSequence& child) { return routine.contains(child.startAddress); });
  std::vector<CodeSequence> kept;
  for (CodeSequence& child : children) {
    const std::uint32_t start = child.startAddress;
    const bool inside_other = std::any_of(children.begin(), children.end(), [&child, start](const CodeSequence& other) {
      return &other != &child && other.startAddress != start && other.contains(start);
    });
    if (!inside_other) kept.push_back(std::move(child));
  }
  std::sort(kept.begin(), kept.end(),
            [](const CodeSequence& a, const CodeSequence& b) { return a.startAddress < b.startAddress; });
  for (CodeSequence& child : kept) {
    routine.length += child.length;
    std::move(child.instructions.begin(), child.instructions.end(), std::back_inserter(routine.instructions));
  }
}

// Relative branches keep their encoded distances, which holds only when the
// target lies at the same distance in the routine as in the original: a gap
// before a later block, a block before the entry or a jump replaced by the
// code at its slot's target would send them elsewhere.
bool CodeRelocator::branchesKeepTheirTargets(const CodeSequence& routine) const {
  std::map<std::uint32_t, std::uint32_t> offset_of;  // original address -> offset in the routine
  std::uint32_t offset = 0;
  for (const X86BinCmd& cmd : routine.instructions) {
    if (cmd.length != 0) offset_of.try_emplace(cmd.originalAddress, offset);
    offset += cmd.length;
  }
  offset = 0;
  for (const X86BinCmd& cmd : routine.instructions) {
    if (cmd.isRelativeBranch()) {
      const std::uint32_t target = cmd.relativeTarget(cmd.originalAddress);
      const auto found = offset_of.find(target);
      if (found == offset_of.end() || found->second - offset != target - cmd.originalAddress) return false;
    }
    offset += cmd.length;
  }
  return true;
}

}  // namespace vemrel
