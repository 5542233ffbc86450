// The IA-32 instruction decoder: one instruction from its bytes, with its
// table entry, prefixes, ModRM and SIB bytes, displacement and immediates.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "image/x86_opcode_table.h"

namespace vemrel {

// The longest instruction the processor executes; longer ones are refused.
inline constexpr std::uint32_t kMaxInstructionBytes = 15;

// Marks a relocated routine sets on its instructions.
namespace cmdmark {
inline constexpr std::uint32_t kEndsRoutine = 0x1;   // linear decoding stops here
inline constexpr std::uint32_t kIndirectCall = 0x2;  // kept, not followed
inline constexpr std::uint32_t kRefusedJump = 0x4;   // an indirect jump
inline constexpr std::uint32_t kKernelCall = 0x8;    // calls an absolute kernel address
}  // namespace cmdmark

// Kinds of memory operands: the size of a variable copied for the code and
// the size word of the listing.
enum class OperandKind : std::uint8_t { kNone, kByte, kWord, kDword, kQword, kTbyte };
std::uint32_t operandKindBytes(OperandKind kind);
const char* operandKindName(OperandKind kind);  // "byte" ... "tbyte"

struct X86BinCmd {
  std::array<std::uint8_t, kMaxInstructionBytes> bytes{};  // as rewritten
  std::uint32_t length = 0;                                // prefixes included; 0: an empty instruction
  std::uint16_t mnemonic = mn::kNotUsed;
  std::uint32_t flags = 0;                 // the entry's flags with the prefix bits
  std::uint32_t mark = 0;                  // cmdmark bits
  std::uint32_t opcode = 0;                // the last opcode byte
  std::uint32_t reg = 0;                   // ModRM reg field, or the register in the opcode
  std::uint32_t displacement = 0;          // sign-extended
  std::uint32_t displacementPosition = 0;  // offset in bytes; 0: none
  std::uint32_t displacementSize = 0;
  std::uint32_t immediate = 0;  // as encoded; for relative operands the distance
  std::uint32_t immediatePosition = 0;
  std::uint32_t immediateSize = 0;
  std::uint32_t originalAddress = 0;
  std::uint32_t newAddress = 0;
  std::uint32_t size = 0;  // the entry's size field
  const OpcodeEntry* entry = nullptr;
  std::string comment;
  std::uint8_t modrm = 0;
  std::uint8_t sib = 0;
  std::uint8_t trailingImmediate = 0;
  // Set by the relocator: the original address a call goes to (0: none), and
  // the kernel address of a call into the kernel.
  std::uint32_t target = 0;
  std::uint32_t kernelAddress = 0;

  bool hasModRM() const { return (flags & opflag::kModRM) != 0 && entry != nullptr; }
  std::uint32_t mod() const { return modrm >> 6; }
  std::uint32_t rm() const { return modrm & 7u; }
  bool escaped() const { return (flags & opflag::kEscape) != 0; }
  bool addressSize16() const { return (flags & opflag::kAddressSize) != 0; }
  std::uint32_t segment() const { return (flags & opflag::kSegmentMask) >> opflag::kSegmentShift; }
  // A ModRM operand at an absolute 32-bit address (mod 0, r/m 5).
  bool hasAbsoluteAddress() const { return hasModRM() && !addressSize16() && mod() == 0 && rm() == 5; }
  // A primary 0xA0..0xA3 with its 32-bit memory offset.
  bool hasMemoryOffset() const { return !escaped() && opcode >= 0xA0 && opcode <= 0xA3 && !addressSize16(); }
  // A jump, conditional jump or loop to a distance encoded in the instruction.
  bool isRelativeBranch() const;
  // A call (0xE8) to a distance encoded in the instruction.
  bool isRelativeCall() const;
  // The end of the instruction plus its signed distance (relative operands).
  std::uint32_t relativeTarget(std::uint32_t instruction_address) const;
  OperandKind operandKind() const;
};

// Decodes the instruction at the start of `bytes` (of which `available` may
// be read). Returns its length, or 0 for an unknown opcode, a refused entry,
// an instruction longer than 15 bytes or one cut short; each of them is
// reported on the trace channel.
std::uint32_t decodeInstruction(const std::uint8_t* bytes, std::uint32_t available, X86BinCmd& cmd);

}  // namespace vemrel
