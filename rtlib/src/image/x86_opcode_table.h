// The IA-32 opcode tables of the decoder: one entry per opcode byte (or per
// ModRM reg field of a group), escape entries leading to the tables of the
// second byte, and the mnemonic texts the listing prints. Integer
// instructions up to the Pentium and the x87; no MMX or later extensions.
#pragma once

#include <cstdint>

namespace vemrel {

// Flag bits of an entry. A decoded instruction carries its entry's flags
// combined with the prefix bits (0x400 .. 0x10000) of the same word.
namespace opflag {
inline constexpr std::uint32_t kRegInOpcode = 0x00000001;   // register in the low three bits of the opcode
inline constexpr std::uint32_t kModRM = 0x00000002;         // a ModRM byte follows
inline constexpr std::uint32_t kImmediate = 0x00000004;     // an immediate, offset or relative operand follows
inline constexpr std::uint32_t kGroupRegMask = 0x00000038;  // with kGroup: the required ModRM reg field << 3
inline constexpr std::uint32_t kAccumulator = 0x00000040;   // listing: the accumulator is the other operand
inline constexpr std::uint32_t kRegFirst = 0x00000080;      // listing: register before r/m
inline constexpr std::uint32_t kByte = 0x00000100;          // byte operand
inline constexpr std::uint32_t kGroup = 0x00000200;         // matches only its ModRM reg field
inline constexpr std::uint32_t kOperandSize = 0x00000400;   // prefix 0x66 seen
inline constexpr std::uint32_t kAddressSize = 0x00000800;   // prefix 0x67 seen
inline constexpr std::uint32_t kSegmentMask = 0x00007000;   // segment override: 1 cs, 2 ds, 3 es, 4 fs, 5 gs, 6 ss
inline constexpr int kSegmentShift = 12;
inline constexpr std::uint32_t kRep = 0x00008000;              // prefix 0xF3; on x87 entries: 64-bit memory operand
inline constexpr std::uint32_t kRepne = 0x00010000;            // prefix 0xF2; on x87 entries with kRep: 80-bit operand
inline constexpr std::uint32_t kFloat = 0x00020000;            // x87 entry: kRep and kRepne are operand sizes
inline constexpr std::uint32_t kEscape = 0x00040000;           // escape entry; on an instruction: the escape was taken
inline constexpr std::uint32_t kSegmentRegister = 0x00080000;  // listing: segment-register operand
inline constexpr std::uint32_t kWord = 0x00100000;             // 16-bit operand
inline constexpr std::uint32_t kOnlyRegister = 0x00200000;     // listing: a single register operand
inline constexpr std::uint32_t kOnlyRm = 0x00400000;         // listing: a single r/m operand (an immediate may follow)
inline constexpr std::uint32_t kOnlyImmediate = 0x00800000;  // listing: a single immediate or relative operand
inline constexpr std::uint32_t kNoOperands = 0x01000000;
inline constexpr std::uint32_t kString = 0x02000000;        // the mnemonic gets "b", "w" or "d"
inline constexpr std::uint32_t kConditional = 0x04000000;   // the mnemonic is followed by the entry's text
inline constexpr std::uint32_t kAltMnemonic = 0x08000000;   // size is the mnemonic under prefix 0x66
inline constexpr std::uint32_t kTextAfter = 0x10000000;     // the entry's text is an operand after the others
inline constexpr std::uint32_t kTextFirst = 0x20000000;     // the entry's text is the first operand
inline constexpr std::uint32_t kTrailingImm8 = 0x40000000;  // one more 8-bit immediate follows
inline constexpr std::uint32_t kFarPointer = 0x80000000;    // selector:offset operand

inline constexpr std::uint32_t kQword = kFloat | kRep;           // x87 64-bit memory operand
inline constexpr std::uint32_t kTbyte = kFloat | kRep | kRepne;  // x87 80-bit memory operand
constexpr std::uint32_t group(std::uint32_t reg) { return kGroup | kModRM | (reg << 3); }
}  // namespace opflag

// Indices of the mnemonic table.
namespace mn {
// clang-format off
enum Mnemonic : std::uint16_t {
  kNotUsed, kAaa, kAad, kAam, kAas, kAdc, kAdd, kAnd,
  kArpl, kBound, kBsf, kBsr, kBswap, kBt, kBtc, kBtr,
  kBts, kCall, kCbw, kCdq, kClc, kCld, kCli, kClts,
  kCmc, kCmp, kCmps, kCmpxchg, kCmpxch8, kCpuid, kCwd, kCwde,
  kDaa, kDas, kDec, kDiv, kEnter, kHlt, kIdiv, kImul,
  kIn, kInc, kIns, kInt3, kInt, kInto, kInvd, kInvlpg,
  kIret, kJ, kJcxz, kJecxz, kJmp, kLoop, kLahf, kLar,
  kLea, kLeave, kLgdt, kLidt, kLds, kLes, kLss, kLfs,
  kLgs, kLldt, kLmsw, kLock, kLods, kLsl, kLtr, kMov,
  kMovspc, kMovs, kMovsx, kMovzx, kMul, kNeg, kNop, kNot,
  kOr, kOut, kOuts, kPop, kPopa, kPopf, kPush, kPusha,
  kPushf, kRcl, kRcr, kRol, kRor, kRdmsr, kRdtsc, kRep,
  kRepcc, kRet, kRetf, kRsm, kSahf, kSar, kShl, kShr,
  kSbb, kScas, kSet, kSgdt, kSidt, kShld, kShrd, kSldt,
  kSmsw, kStc, kStd, kSti, kStos, kStr, kSub, kTest,
  kVerr, kVerw, kFwait, kWbinvd, kWrmsr, kXadd, kXchg, kXlatb,
  kXor, kUnknownInstruction, kFld, kFst, kFstp, kFild, kFist, kFistp,
  kFbld, kFbstp, kFxch, kFld1, kFldl2t, kFldl2e, kFldpi, kFldlg2,
  kFldln2, kFldz, kFadd, kFaddp, kFiadd, kFsub, kFsubp, kFisub,
  kFsubr, kFsubrp, kFisubr, kFmul, kFmulp, kFimul, kFdiv, kFdivp,
  kFidiv, kFdivr, kFdivrp, kFidivr, kFsqrt, kFscale, kFxtract, kFprem,
  kFprem1, kFrndint, kFabs, kFchs, kFsin, kFcos, kFsincos, kFptan,
  kFpatan, kF2xm1, kFyl2x, kFyl2xp1, kFcom, kFcomp, kFcompp, kFicom,
  kFicomp, kFtst, kFucom, kFucomp, kFucompp, kFxam, kFninit, kFldcw,
  kFnstcw, kFnstsw, kFnclex, kFldenv, kFnstenv, kFnsave, kFrstor, kFincstp,
  kFdecstp, kFfree, kFnop,
  kMnemonicCount
};
// clang-format on
}  // namespace mn

struct OpcodeEntry {
  std::uint16_t opcode;  // kEndOfTable closes a table
  std::uint16_t mnemonic;
  std::uint32_t flags;
  // The immediate's size in bytes (0: from the operand size); with
  // kAltMnemonic the mnemonic used under prefix 0x66 instead.
  std::uint32_t size;
  const OpcodeEntry* subTable;  // escape entries: searched with the next byte
  char text[10];                // condition suffix or fixed operand
};

inline constexpr std::uint16_t kEndOfTable = 0x1000;

// The table of the first opcode byte, closed by kEndOfTable.
const OpcodeEntry* primaryOpcodeTable();
// The text of a mnemonic index ("" beyond the table).
const char* mnemonicText(std::uint32_t mnemonic);
// Register names of the listing, by register number 0..7 (segments 0..5).
const char* registerName32(std::uint32_t reg);
const char* registerName16(std::uint32_t reg);
const char* registerName8(std::uint32_t reg);
const char* segmentRegisterName(std::uint32_t reg);
// The base of a 16-bit address form by its r/m field ("bx+si" ... "bx").
const char* addressForm16(std::uint32_t rm);

}  // namespace vemrel
