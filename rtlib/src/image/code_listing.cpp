// The listing of a laid-out block: per routine its instructions at their new
// addresses in Intel syntax with their bytes and comments, then the copied
// variables and the totals.
#include <bvc/exceptions.h>
#include <bvc/string.h>
#include <bvc/text_streams.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "image/code_relocator.h"
#include "image/rtx_errors.h"

namespace vemrel {
namespace {

using namespace opflag;

// Seven bytes make 14 hex digits and the plus sign of a longer instruction a fifteenth character,
// so a column of 16 still ends in at least one blank. Raising one constant means checking the
// other.
constexpr std::uint32_t kBytesShown = 7;
constexpr std::size_t kBytesColumn = 16;

// Shared by all relocators of the process, so a second listing goes on counting where the first
// stopped; atomic because listings may be written from several threads.
std::atomic<std::uint32_t> g_listed_functions{0};

// The class library's formatter, into a std::string for the pieces of a line.
template <class... Args>
std::string formatted(const char* format, Args... args) {
  return BVC::formatString(format, args...).text();
}

bool operandSize16(const X86BinCmd& cmd) { return (cmd.flags & (kWord | kOperandSize)) != 0; }

// The byte flag is tested before the 16-bit ones, so a byte instruction that also carries an
// operand-size flag still shows an 8-bit register.
std::string registerText(const X86BinCmd& cmd, std::uint32_t reg) {
  if ((cmd.flags & kByte) != 0) return registerName8(reg);
  return operandSize16(cmd) ? registerName16(reg) : registerName32(reg);
}

// The register operand of instructions whose r/m operand is narrower.
std::string wideRegisterText(const X86BinCmd& cmd) {
  // The byte and word flags describe the r/m operand here, so only the operand-size flag may
  // narrow the register; registerText would name an 8-bit destination for a byte source.
  return (cmd.flags & kOperandSize) != 0 ? registerName16(cmd.reg) : registerName32(cmd.reg);
}

// Shows a displacement of 1 to 4 bytes as sign and magnitude. For 0xFC in one byte the sign bit
// 0x80 is set, and 0 - 0xFC masked with 0xFF is 4, giving "-04". Zero bytes would make the shift
// count invalid, so callers test the size first.
std::string signedHex(std::uint32_t value, std::uint32_t bytes) {
  const std::uint32_t bits = bytes * 8;
  const std::uint32_t sign = 1u << (bits - 1);
  // Shifting a 32-bit value by 32 is undefined in C++, so the full mask is spelled out.
  const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const bool negative = (value & sign) != 0;
  const std::uint32_t magnitude = (negative ? 0u - value : value) & mask;
  return formatted("%c%0*x", negative ? '-' : '+', static_cast<int>(bytes * 2), magnitude);
}

std::string memoryText(const X86BinCmd& cmd, const std::string& address) {
  static constexpr const char* kSegments[] = {"", "cs:", "ds:", "es:", "fs:", "gs:", "ss:", ""};
  std::string size = operandKindName(cmd.operandKind());
  if (!size.empty()) size += " ptr ";
  return formatted("%s%s[%s]", size.c_str(), kSegments[cmd.segment()], address.c_str());
}

// Rebuilds the address from the ModRM and SIB fields. With mod 1, rm 4, SIB 0x88 and displacement
// 0x10, the base is register 0, the index register 1 and the scale 2, so the text is
// [eax+ecx*4+10].
std::string modrmMemoryText(const X86BinCmd& cmd) {
  std::string base;
  std::string index;
  if (cmd.addressSize16()) {
    // In 16-bit addressing mod 0 with rm 6 means a bare displacement; naming a base would show a
    // register the instruction does not use.
    if (!(cmd.mod() == 0 && cmd.rm() == 6)) base = addressForm16(cmd.rm());
  } else if (cmd.rm() == 4) {
    const std::uint32_t sib_base = cmd.sib & 7u;
    const std::uint32_t sib_index = (cmd.sib >> 3) & 7u;
    static constexpr const char* kScales[] = {"", "*2", "*4", "*8"};
    // Base 5 with mod 0 stands for no base but a 32-bit displacement, and index 4 for no index.
    if (!(sib_base == 5 && cmd.mod() == 0)) base = registerName32(sib_base);
    if (sib_index != 4) index = std::string(registerName32(sib_index)) + kScales[cmd.sib >> 6];
  } else if (!(cmd.mod() == 0 && cmd.rm() == 5)) {
    base = registerName32(cmd.rm());
  }
  std::string address = base;
  if (!base.empty() && !index.empty()) address = formatted("%s+%s", base.c_str(), index.c_str());
  if (base.empty()) address = index;
  if (cmd.displacementSize != 0) {
    // Without a register the displacement is an absolute address and is shown unsigned at full
    // width; after a register it is a signed offset.
    if (address.empty()) {
      address = formatted("%0*x", static_cast<int>(cmd.displacementSize * 2), cmd.displacement);
    } else {
      address += signedHex(cmd.displacement, cmd.displacementSize);
    }
  }
  return memoryText(cmd, address);
}

std::string rmText(const X86BinCmd& cmd) { return cmd.mod() == 3 ? registerText(cmd, cmd.rm()) : modrmMemoryText(cmd); }

std::string immediateText(const X86BinCmd& cmd) {
  // The target is computed from the new address, so the listing shows where the branch lands in
  // the laid-out block.
  if (cmd.isRelativeBranch() || cmd.isRelativeCall()) return formatted("%08x", cmd.relativeTarget(cmd.newAddress));
  if ((cmd.flags & kFarPointer) != 0) {
    // The immediate size of a far pointer counts the two selector bytes, which follow the offset,
    // low byte first. With size 6 the offset takes four bytes and the selector is read at
    // positions 4 and 5.
    const std::uint32_t offset_bytes = cmd.immediateSize - 2;
    const std::uint32_t selector =
        cmd.bytes[cmd.immediatePosition + offset_bytes] | cmd.bytes[cmd.immediatePosition + offset_bytes + 1] << 8;
    return formatted("%04x:%08x", selector, cmd.immediate);
  }
  // Opcode 0x83 sign-extends its byte, so 0xFF is shown as -1.
  if (!cmd.escaped() && cmd.opcode == 0x83) return formatted("%d", static_cast<std::int8_t>(cmd.immediate));
  return formatted("%0*x", static_cast<int>(cmd.immediateSize * 2), cmd.immediate);
}

// The register operand of a ModRM instruction: general, segment, or a
// control, debug or test register of the moves between special registers.
std::string modrmRegisterText(const X86BinCmd& cmd) {
  if ((cmd.flags & kSegmentRegister) != 0) return segmentRegisterName(cmd.reg);
  if (cmd.mnemonic == mn::kMovspc) {
    // Bit 2 is tested first: 0x24 and 0x26 are test registers, 0x21 and 0x23 debug registers, 0x20
    // and 0x22 control registers.
    const char kind = (cmd.opcode & 0x04) != 0 ? 'T' : (cmd.opcode & 0x01) != 0 ? 'D' : 'C';
    return formatted("%cR%u", kind, cmd.reg);
  }
  if (cmd.mnemonic == mn::kMovzx || cmd.mnemonic == mn::kMovsx || cmd.mnemonic == mn::kLar ||
      cmd.mnemonic == mn::kLsl) {
    return wideRegisterText(cmd);
  }
  return registerText(cmd, cmd.reg);
}

std::string operandsText(const X86BinCmd& cmd) {
  const std::uint32_t flags = cmd.flags;
  std::vector<std::string> operands;
  // Puts the register before or after the other operand as the flag says, and drops an empty one,
  // so an accumulator form without a second operand leaves no stray comma.
  const auto addOrdered = [&operands, flags](const std::string& reg, const std::string& other) {
    const bool reg_first = (flags & kRegFirst) != 0;
    for (const std::string* operand : {reg_first ? &reg : &other, reg_first ? &other : &reg}) {
      if (!operand->empty()) operands.push_back(*operand);
    }
  };
  // Set by the branches that already print the immediate, so that the common step after them does
  // not print it twice.
  bool immediate_shown = false;
  if ((flags & kTextFirst) != 0) operands.emplace_back(cmd.entry->text);
  if ((flags & kNoOperands) != 0) {
    // the text, if any, is all
  } else if ((flags & kOnlyRegister) != 0) {
    operands.push_back(registerText(cmd, cmd.reg));
  } else if ((flags & kOnlyRm) != 0) {
    operands.push_back(rmText(cmd));
  } else if ((flags & kOnlyImmediate) != 0) {
    operands.push_back(immediateText(cmd));
    immediate_shown = true;
  } else if (cmd.hasModRM()) {
    addOrdered(modrmRegisterText(cmd), rmText(cmd));
  } else if ((flags & kAccumulator) != 0) {
    std::string other;
    if ((flags & kRegInOpcode) != 0) {
      other = registerText(cmd, cmd.reg);
    } else if (!cmd.escaped() && cmd.opcode >= 0xA0 && cmd.opcode <= 0xA3) {
      // These moves keep their memory address in the immediate field, so it is shown as a memory
      // operand.
      other = memoryText(cmd, formatted("%0*x", static_cast<int>(cmd.immediateSize * 2), cmd.immediate));
      immediate_shown = true;
    } else if ((flags & kImmediate) != 0) {
      other = immediateText(cmd);
      immediate_shown = true;
    }
    addOrdered(registerText(cmd, 0), other);
  }
  if ((flags & kImmediate) != 0 && !immediate_shown) operands.push_back(immediateText(cmd));
  if ((flags & kTrailingImm8) != 0) {
    // The byte of 0x6B is sign-extended by the processor, so 0xFE reads -2; other trailing bytes,
    // such as shift counts, are shown as they are.
    const bool is_signed = !cmd.escaped() && cmd.opcode == 0x6B;
    operands.push_back(is_signed ? formatted("%d", static_cast<std::int8_t>(cmd.trailingImmediate))
                                 : formatted("%d", cmd.trailingImmediate));
  }
  if ((flags & kTextAfter) != 0) operands.emplace_back(cmd.entry->text);
  std::string text;
  for (const std::string& operand : operands) text += (text.empty() ? "" : ",") + operand;
  return text;
}

std::string mnemonicWithAffixes(const X86BinCmd& cmd) {
  const std::uint32_t flags = cmd.flags;
  std::string text;
  if ((flags & kFloat) == 0) {
    const bool compares = cmd.mnemonic == mn::kCmps || cmd.mnemonic == mn::kScas;
    if ((flags & kRepne) != 0)
      text = "repne ";
    else if ((flags & kRep) != 0)
      text = compares ? "repe " : "rep ";
  }
  // For entries with an alternative mnemonic the size field holds that mnemonic's number, used
  // when the operand-size flag is set.
  const bool alternative = (flags & kAltMnemonic) != 0 && (flags & kOperandSize) != 0;
  text += mnemonicText(alternative ? cmd.size : cmd.mnemonic);
  if ((flags & kString) != 0) text += (flags & kByte) != 0 ? "b" : operandSize16(cmd) ? "w" : "d";
  if ((flags & kConditional) != 0) text += cmd.entry->text;
  return text;
}

std::string bytesText(const X86BinCmd& cmd) {
  std::string text;
  for (std::uint32_t i = 0; i < cmd.length && i < kBytesShown; ++i) text += formatted("%02x", cmd.bytes[i]);
  if (cmd.length > kBytesShown) text += "+";
  // Pads only, since the larger length wins: three bytes give six digits and ten blanks.
  text.resize(std::max(text.size(), kBytesColumn), ' ');
  return text;
}

}  // namespace

void CodeRelocator::resetListingNumbers() { g_listed_functions = 0; }

void CodeRelocator::writeRoutineListing(BVC::OTxtStream& stream, const CodeSequence& routine) const {
  stream << formatted("Function %u (original address %08x):\n  len = %u bytes - %u instructions\n",
                      ++g_listed_functions, routine.startAddress, routine.length, routine.count())
                .c_str();
  for (const X86BinCmd& cmd : routine.instructions) {
    // Must come before the line is built, because the text helpers read the entry. The header and
    // earlier instructions are already in the stream when this throws.
    if (cmd.entry == nullptr || cmd.mnemonic == mn::kNotUsed) {
      throw BVC::XError("Unknown opcode", BVERROR_CANNOT_PREPARE_RTX | cmd.opcode);
    }
    // These one-byte opcodes carry an 8-bit distance; behind the escape byte the same values are
    // other instructions.
    const bool short_jump = !cmd.escaped() && ((cmd.opcode >= 0x70 && cmd.opcode <= 0x7F) || cmd.opcode == 0xEB);
    // Bytes and operands come from the decoded instruction, while copyTo patches variable
    // addresses into its own copy. The line therefore shows a variable's original address, and the
    // variable list below gives the new one.
    std::string line = formatted("%07x ", cmd.newAddress) + bytesText(cmd) + "\t" + mnemonicWithAffixes(cmd) + "\t" +
                       (short_jump ? "short " : "") + operandsText(cmd);
    std::string comment = cmd.comment;
    if ((cmd.mark & cmdmark::kKernelCall) != 0) {
      // Looked up by the kernel address that layout stored; the call text replaces any comment
      // from decoding, with an empty name when the table has no match.
      const KernelAddressEntry* called = entryForKernelAddress(cmd.kernelAddress);
      comment = formatted("calling '%s'", called != nullptr ? called->name.text() : "");
    }
    if (!comment.empty()) line += "\t\t;" + comment;
    stream << (line + "\n").c_str();
  }
  stream << "\n";
}

void CodeRelocator::writeListing(BVC::OTxtStream& stream) const {
  for (const CodeSequence& routine : routines_) writeRoutineListing(stream, routine);
  for (const auto& [original, variable] : variables_) {
    std::string line = formatted("%07x %5s var - (original address %08x) - ", variable.newAddress,
                                 operandKindName(variable.kind), variable.originalAddress);
    if (original == 0) {
      line += "=== <null> ===";
    } else {
      // Bytes appear in memory order, so a 4-byte value of 1 reads 01000000.
      for (std::uint32_t i = 0; i < operandKindBytes(variable.kind); ++i) line += formatted("%02x", variable.value[i]);
    }
    stream << (line + "\n").c_str();
  }
  // The size includes the padding of routines and variables to four bytes, so it can exceed the
  // sum of the lengths above: a routine of 5 bytes takes 8.
  stream << formatted("\nlen = %u bytes - %u functions - %u memory variables\n", size(),
                      static_cast<std::uint32_t>(routines_.size()), static_cast<std::uint32_t>(variables_.size()))
                .c_str();
}

}  // namespace vemrel
