// Decoding one IA-32 instruction: prefixes, the table search, ModRM and SIB,
// displacement and immediates. Every byte read is checked against both the
// bytes available and the 15-byte limit of the processor.
#include "image/x86_decoder.h"

#include <bvc/error_code.h>
#include <bvc/error_report.h>

#include <cstdio>
#include <cstring>

#include "image/rtx_errors.h"

namespace vemrel {
namespace {

using namespace opflag;

// Decoding walks a ByteCursor once over the bytes: prefixes first, then the opcode's table entry,
// then the operand fields in their encoded order. Flags of the entry and of the prefixes are
// merged into cmd.flags before the operands, because the helpers take address size, operand size
// and immediate size from there. Field positions are offsets from the first prefix byte, which
// relativeTarget relies on. A failure is reported, returns 0 and leaves an empty command.
constexpr std::uint32_t kGroupRegShift = 3;

// The segment number a segment-override prefix selects, 0 for other bytes.
std::uint32_t segmentOfPrefix(std::uint8_t byte) {
  // These are not the processor's own segment register numbers, where es is 0. They start at 1 so
  // that 0 can mean that the byte is no override.
  switch (byte) {
    case 0x26:
      return 3;  // es
    case 0x2E:
      return 1;  // cs
    case 0x36:
      return 6;  // ss
    case 0x3E:
      return 2;  // ds
    case 0x64:
      return 4;  // fs
    case 0x65:
      return 5;  // gs
    default:
      return 0;
  }
}

// The lock prefix 0xF0 is not among these, so it ends the prefix loop and is looked up as an
// opcode.
std::uint32_t prefixFlag(std::uint8_t byte) {
  switch (byte) {
    case 0x66:
      return kOperandSize;
    case 0x67:
      return kAddressSize;
    case 0xF2:
      return kRepne;
    case 0xF3:
      return kRep;
    default:
      return 0;
  }
}

// One byte 0xFE becomes 0xFFFFFFFE, which is -2 in 32-bit arithmetic; sizes other than 1 and 2
// come back unchanged.
std::uint32_t signExtend(std::uint32_t value, std::uint32_t bytes) {
  if (bytes == 1) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(value)));
  if (bytes == 2) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)));
  return value;
}

// Reads the instruction's bytes in order, never past what is available or
// past the longest instruction.
class ByteCursor {
 public:
  ByteCursor(const std::uint8_t* bytes, std::uint32_t available)
      : bytes_(bytes), limit_(available < kMaxInstructionBytes ? available : kMaxInstructionBytes) {}

  // The subtraction cannot wrap as long as at_ stays within limit_. skip and peek do not check
  // this themselves, so callers ask has() first.
  bool has(std::uint32_t count) const { return count <= limit_ - at_; }
  std::uint8_t peek(std::uint32_t ahead) const { return bytes_[at_ + ahead]; }
  std::uint32_t position() const { return at_; }
  void skip(std::uint32_t count) { at_ += count; }
  // Little-endian, at most four bytes kept; false when they are not there.
  bool take(std::uint32_t count, std::uint32_t& value) {
    if (!has(count)) return false;
    value = 0;
    // A six-byte far pointer keeps its four offset bytes; the two selector bytes after them are
    // passed over but not stored.
    for (std::uint32_t i = 0; i < count && i < 4; ++i) value |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += count;
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::uint32_t limit_;
  std::uint32_t at_ = 0;
};

// The first entry of `table` for the opcode at the cursor: group entries
// also look at the byte after it, escape entries (primary table only) at
// their own table with the next byte. `escaped` tells whether an escape was taken.
const OpcodeEntry* findEntry(const OpcodeEntry* table, const ByteCursor& cursor, bool may_escape, bool& escaped) {
  // Needs at least one byte at the cursor, which the caller has to check. An opcode may have
  // several entries: one whose further conditions fail is skipped and the search goes on, so the
  // order of the table decides between entries that fit.
  const std::uint8_t opcode = cursor.peek(0);
  for (const OpcodeEntry* entry = table; entry->opcode != kEndOfTable; ++entry) {
    if (entry->opcode != opcode) continue;
    if ((entry->flags & kEscape) != 0) {
      if (!may_escape || !cursor.has(2)) continue;
      // The search runs on a copy, so the caller's cursor still stands on the escape byte
      // afterwards.
      ByteCursor second = cursor;
      second.skip(1);
      bool nested = false;
      // Passing false for may_escape limits the nesting to one level.
      const OpcodeEntry* found = findEntry(entry->subTable, second, false, nested);
      if (found != nullptr) {
        escaped = true;
        return found;
      }
      continue;
    }
    if ((entry->flags & kGroup) != 0) {
      // The entry's flags hold the wanted reg field at the same bits as in ModRM. A second byte of
      // 0xD0, for instance, has reg 2 and fits only an entry marked with 2.
      if (!cursor.has(2) || (cursor.peek(1) & kGroupRegMask) != (entry->flags & kGroupRegMask)) continue;
    }
    return entry;
  }
  return nullptr;
}

void reportUnknownOpcode(const std::uint8_t* bytes, std::uint32_t available) {
  std::uint8_t shown[4] = {};
  // Fewer than four available bytes leave the rest of the text as 00. The bytes shown start at the
  // first prefix, not at the opcode.
  std::memcpy(shown, bytes, available < 4 ? available : 4);
  char text[64];
  std::snprintf(text, sizeof text, "Unknown opcode: %02X %02X %02X %02X", shown[0], shown[1], shown[2], shown[3]);
  BVC::reportError(BVC::kErrorInternal, text, kRelocatorSource, __LINE__);
}

// ModRM, SIB and displacement; false when they are cut short.
bool decodeModRM(ByteCursor& cursor, X86BinCmd& cmd) {
  std::uint32_t modrm = 0;
  if (!cursor.take(1, modrm)) return false;
  cmd.modrm = static_cast<std::uint8_t>(modrm);
  cmd.reg = (modrm >> kGroupRegShift) & 7u;
  const std::uint32_t mod = cmd.mod();
  const std::uint32_t rm = cmd.rm();
  std::uint32_t displacement_bytes = 0;
  // 16-bit addressing has no SIB byte, and its form with only a displacement is mod 0 with rm 6
  // instead of rm 5.
  if (cmd.addressSize16()) {
    if (mod == 1) displacement_bytes = 1;
    if (mod == 2 || (mod == 0 && rm == 6)) displacement_bytes = 2;
  } else {
    if (rm == 4 && mod != 3) {
      std::uint32_t sib = 0;
      if (!cursor.take(1, sib)) return false;
      cmd.sib = static_cast<std::uint8_t>(sib);
    }
    if (mod == 1) displacement_bytes = 1;
    // With mod 0, rm 5 means a bare 32-bit address, and a SIB base of 5 means a displacement in
    // place of a base register. The bytes 44 24 08 give mod 1 and rm 4, hence a SIB byte and the
    // one-byte displacement 8.
    if (mod == 2 || (mod == 0 && rm == 5) || (mod == 0 && rm == 4 && (cmd.sib & 7u) == 5)) displacement_bytes = 4;
  }
  if (displacement_bytes == 0) return true;
  cmd.displacementPosition = cursor.position();
  cmd.displacementSize = displacement_bytes;
  std::uint32_t displacement = 0;
  if (!cursor.take(displacement_bytes, displacement)) return false;
  cmd.displacement = signExtend(displacement, displacement_bytes);
  return true;
}

std::uint32_t immediateBytes(const X86BinCmd& cmd) {
  const std::uint32_t flags = cmd.flags;
  const bool far_pointer = (flags & kFarPointer) != 0;
  // The operand of A0 to A3 is a memory offset, so the address size decides its width, not the
  // operand size. After an escape the same opcode values are other instructions. This test has to
  // precede the ones on size and kByte.
  if (!cmd.escaped() && cmd.opcode >= 0xA0 && cmd.opcode <= 0xA3) return cmd.addressSize16() ? 2 : 4;
  if (cmd.size != 0 && (flags & kAltMnemonic) == 0) return cmd.size;
  if ((flags & kByte) != 0) return 1;
  if ((flags & kWord) != 0) return 2;
  // A far pointer adds a two-byte selector to its offset: 2 + 2 bytes with the operand-size
  // prefix, 4 + 2 without.
  if ((flags & kOperandSize) != 0) return far_pointer ? 4 : 2;
  return far_pointer ? 6 : 4;
}

}  // namespace

std::uint32_t operandKindBytes(OperandKind kind) {
  // Both this table and the names below are indexed by the enumerator's value. They must follow
  // the order of OperandKind, and a new kind needs an entry in each.
  static constexpr std::uint32_t kBytes[] = {0, 1, 2, 4, 8, 10};
  return kBytes[static_cast<std::uint32_t>(kind)];
}

const char* operandKindName(OperandKind kind) {
  static constexpr const char* kNames[] = {"", "byte", "word", "dword", "qword", "tbyte"};
  return kNames[static_cast<std::uint32_t>(kind)];
}

bool X86BinCmd::isRelativeBranch() const {
  const bool branch = mnemonic == mn::kJ || mnemonic == mn::kJcxz || mnemonic == mn::kJecxz || mnemonic == mn::kJmp ||
                      mnemonic == mn::kLoop;
  // Far jumps and jumps through ModRM are left out, since their operand is not a distance from the
  // next instruction.
  return branch && entry != nullptr && (flags & kImmediate) != 0 && (flags & (kFarPointer | kModRM)) == 0;
}

bool X86BinCmd::isRelativeCall() const {
  return mnemonic == mn::kCall && entry != nullptr && (flags & kImmediate) != 0 &&
         (flags & (kFarPointer | kModRM)) == 0;
}

std::uint32_t X86BinCmd::relativeTarget(std::uint32_t instruction_address) const {
  // The immediate is the last field of a relative branch or call, so its end is the next
  // instruction's address. EB FE at 0x1000 gives 0x1000 + 1 + 1 - 2 = 0x1000, a jump to itself.
  // Sums wrap at 32 bits.
  return instruction_address + immediatePosition + immediateSize + signExtend(immediate, immediateSize);
}

OperandKind X86BinCmd::operandKind() const {
  // Together with kFloat the repeat flags serve as size marks: kRep alone means qword, both mean
  // tbyte.
  if ((flags & kFloat) != 0 && (flags & kRep) != 0)
    return (flags & kRepne) != 0 ? OperandKind::kTbyte : OperandKind::kQword;
  // Tested before kOperandSize, so a byte instruction stays a byte one under a 0x66 prefix.
  if ((flags & kByte) != 0) return OperandKind::kByte;
  if ((flags & (kWord | kOperandSize)) != 0) return OperandKind::kWord;
  if (mnemonic == mn::kBound || mnemonic == mn::kCmpxch8) return OperandKind::kQword;
  return OperandKind::kDword;
}

std::uint32_t decodeInstruction(const std::uint8_t* bytes, std::uint32_t available, X86BinCmd& cmd) {
  cmd = X86BinCmd{};
  ByteCursor cursor(bytes, available);
  std::uint32_t prefixes = 0;
  std::uint32_t segment = 0;
  while (cursor.has(1)) {
    const std::uint8_t byte = cursor.peek(0);
    const std::uint32_t segment_here = segmentOfPrefix(byte);
    const std::uint32_t flag = prefixFlag(byte);
    if (segment_here == 0 && flag == 0) break;
    // Of several segment overrides the last one counts: 26 2E leaves 1, for cs. The other prefixes
    // add up in any order.
    if (segment_here != 0) segment = segment_here;
    prefixes |= flag;
    cursor.skip(1);
  }
  bool escaped = false;
  // If prefixes use up all the bytes or the 15-byte limit, no opcode is left and the instruction
  // is refused as unknown.
  const OpcodeEntry* entry = cursor.has(1) ? findEntry(primaryOpcodeTable(), cursor, true, escaped) : nullptr;
  if (entry == nullptr) {
    reportUnknownOpcode(bytes, available);
    return 0;
  }
  if (entry->mnemonic == mn::kUnknownInstruction) {
    BVC::reportError(BVC::kErrorInternal, "Unknown instructions not allowed", kRelocatorSource, __LINE__);
    return 0;
  }
  cmd.entry = entry;
  cmd.mnemonic = entry->mnemonic;
  cmd.size = entry->size;
  cmd.flags = entry->flags | prefixes | (segment << kSegmentShift) | (escaped ? kEscape : 0);
  if (segment != 0) cmd.comment = "segment override not allowed!";
  // The cursor has not moved past the escape byte yet, so the opcode lies one byte ahead and both
  // are skipped together.
  cmd.opcode = cursor.peek(escaped ? 1 : 0);
  cursor.skip(escaped ? 2 : 1);

  bool complete = true;
  if ((cmd.flags & kModRM) != 0) complete = decodeModRM(cursor, cmd);
  // The low three bits of the opcode name the register: 0x53 gives 3.
  if ((cmd.flags & kRegInOpcode) != 0) cmd.reg = cmd.opcode & 7u;
  if (complete && (cmd.flags & kImmediate) != 0) {
    cmd.immediatePosition = cursor.position();
    cmd.immediateSize = immediateBytes(cmd);
    complete = cursor.take(cmd.immediateSize, cmd.immediate);
  }
  if (complete && (cmd.flags & kTrailingImm8) != 0) {
    std::uint32_t trailing = 0;
    complete = cursor.take(1, trailing);
    cmd.trailingImmediate = static_cast<std::uint8_t>(trailing);
  }
  if (!complete) {
    reportUnknownOpcode(bytes, available);
    // Operand fields may already be filled in when the bytes run out; the reset keeps a
    // half-decoded command from the caller.
    cmd = X86BinCmd{};
    return 0;
  }
  cmd.length = cursor.position();
  // The cursor's limit keeps length within kMaxInstructionBytes and within the available bytes.
  std::memcpy(cmd.bytes.data(), bytes, cmd.length);
  return cmd.length;
}

}  // namespace vemrel
