// The decoder on single instructions: lengths of the forms whose length
// depends on prefixes and operand rules, operand kinds, and the refusals
// of unknown, refused, overlong and cut-short instructions.
#include "image/x86_decoder.h"

#include <bvc/error_report.h>
#include <gtest/gtest.h>

#include <vector>

namespace vemrel {
namespace {

// One row of the accept test: raw bytes in, three expected results out. The text in what only
// labels a failure.
struct DecodeCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  // Stated apart from bytes.size() because the two can differ: the lock row supplies three bytes
  // but expects 1, so the decoder must stop at the prefix and leave 01 03 for the next call.
  std::uint32_t length;
  std::uint16_t mnemonic;
  // Expected even where no operand is written out: ret has kDword, and a 0x66 prefix turns kDword
  // into kWord.
  OperandKind kind;
};

TEST(X86Decoder, DecodesLengthsMnemonicsAndOperandKinds) {
  // Lengths add up part by part. In 8B 04 8D, ModRM 04 calls for a SIB byte and SIB 8D has base 5,
  // which with mod 0 means a 32-bit displacement: 1 + 1 + 1 + 4 = 7. In F7 05, the reg field 0
  // selects test, so 1 + 1 + 4 + 4 = 10, while F7 D0 has reg field 2 and ends after ModRM.
  const DecodeCase cases[] = {
      {"ret", {0xC3}, 1, mn::kRet, OperandKind::kDword},
      {"mov ax, imm16 takes two bytes", {0x66, 0xB8, 0x34, 0x12}, 4, mn::kMov, OperandKind::kWord},
      {"far jump takes offset and selector", {0xEA, 1, 2, 3, 4, 5, 6}, 7, mn::kJmp, OperandKind::kDword},
      {"far jump with 0x66 takes four bytes", {0x66, 0xEA, 1, 2, 3, 4}, 6, mn::kJmp, OperandKind::kWord},
      {"prefixes count", {0x2E, 0x66, 0xF3, 0xA5}, 4, mn::kMovs, OperandKind::kWord},
      {"lock is an instruction of its own", {0xF0, 0x01, 0x03}, 1, mn::kLock, OperandKind::kDword},
      {"load from an absolute address", {0x8B, 0x0D, 0, 0x20, 0, 0x31}, 6, mn::kMov, OperandKind::kDword},
      {"SIB with base 5 takes a 32-bit displacement",
       {0x8B, 0x04, 0x8D, 0, 0x30, 0x40, 0},
       7,
       mn::kMov,
       OperandKind::kDword},
      {"16-bit addressing", {0x67, 0x8B, 0x87, 0x34, 0x12}, 5, mn::kMov, OperandKind::kDword},
      {"imm8 trailing imul", {0x6B, 0xC0, 0xFC}, 3, mn::kImul, OperandKind::kDword},
      {"enter takes 16 and 8 bits", {0xC8, 0x10, 0x00, 0x01}, 4, mn::kEnter, OperandKind::kDword},
      {"group 0x83 sign-extends a byte", {0x83, 0xC4, 0x08}, 3, mn::kAdd, OperandKind::kDword},
      {"test in group 0xF7 takes an immediate",
       {0xF7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8},
       10,
       mn::kTest,
       OperandKind::kDword},
      {"not in group 0xF7 takes none", {0xF7, 0xD0}, 2, mn::kNot, OperandKind::kDword},
      {"escape 0F: near jcc", {0x0F, 0x84, 1, 0, 0, 0}, 6, mn::kJ, OperandKind::kDword},
      {"escape 0F: bt group with immediate", {0x0F, 0xBA, 0xE0, 3}, 4, mn::kBt, OperandKind::kDword},
      {"escape 0F: cmpxchg8b", {0x0F, 0xC7, 0x0E}, 3, mn::kCmpxch8, OperandKind::kQword},
      {"aam in base 10", {0xD4, 0x0A}, 2, mn::kAam, OperandKind::kDword},
      {"x87 register form", {0xD9, 0xE8}, 2, mn::kFld1, OperandKind::kDword},
      {"x87 qword memory form", {0xDD, 0x05, 0, 0, 0, 0x31}, 6, mn::kFld, OperandKind::kQword},
      {"x87 tbyte memory form", {0xDB, 0x2D, 0, 0, 0, 0x31}, 6, mn::kFld, OperandKind::kTbyte},
      {"x87 word memory form", {0xDE, 0x05, 0, 0, 0, 0x31}, 6, mn::kFiadd, OperandKind::kWord},
      {"bound", {0x62, 0x06}, 2, mn::kBound, OperandKind::kQword},
      {"jecxz", {0xE3, 0xFE}, 2, mn::kJecxz, OperandKind::kByte},
      {"mov from a memory offset", {0xA1, 0, 0x20, 0, 0x31}, 5, mn::kMov, OperandKind::kDword},
      {"mov from a 16-bit memory offset", {0x67, 0xA0, 0x34, 0x12}, 4, mn::kMov, OperandKind::kByte},
  };
  for (const DecodeCase& c : cases) {
    // Fresh for each row, so no field left by the row before can satisfy a check.
    X86BinCmd cmd;
    EXPECT_EQ(decodeInstruction(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), cmd), c.length) << c.what;
    EXPECT_EQ(cmd.length, c.length) << c.what;
    EXPECT_EQ(cmd.mnemonic, c.mnemonic) << c.what;
    EXPECT_EQ(cmd.operandKind(), c.kind) << c.what;
  }
}

TEST(X86Decoder, SegmentOverrideIsKeptWithItsComment) {
  const std::uint8_t bytes[] = {0x64, 0xA1, 0x18, 0, 0, 0};
  X86BinCmd cmd;
  ASSERT_EQ(decodeInstruction(bytes, sizeof bytes, cmd), 6u);
  // Segment registers are numbered as the processor encodes them, ES 0 to GS 5, so the 0x64 prefix
  // (FS) gives 4.
  EXPECT_EQ(cmd.segment(), 4u);
  // The text is a remark and not a refusal: the decode above still returned the full 6 bytes.
  EXPECT_EQ(cmd.comment, "segment override not allowed!");
}

TEST(X86Decoder, RelativeOperandsGiveTheirTargets) {
  const std::uint8_t call[] = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF};  // to its own start
  const std::uint8_t jump[] = {0x2E, 0x74, 0x10};
  X86BinCmd cmd;
  ASSERT_EQ(decodeInstruction(call, sizeof call, cmd), 5u);
  EXPECT_TRUE(cmd.isRelativeCall());
  // A target is the instruction's address plus its length plus the signed displacement: FB FF FF
  // FF is -5, so 0x1000 + 5 - 5 = 0x1000.
  EXPECT_EQ(cmd.relativeTarget(0x1000), 0x1000u);
  ASSERT_EQ(decodeInstruction(jump, sizeof jump, cmd), 3u);
  EXPECT_TRUE(cmd.isRelativeBranch());
  // The length includes the 0x2E prefix: 0x1000 + 3 + 0x10 = 0x1013. Leaving the prefix out would
  // give 0x1012.
  EXPECT_EQ(cmd.relativeTarget(0x1000), 0x1013u);
}

struct RefusedCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  // The report shows exactly four bytes from the start of the input, prefixes included: shorter
  // input is filled up with 00, and the five-byte 0xF1 row loses its last byte.
  const char* report;
};

TEST(X86Decoder, RefusesWhatItCannotDecodeAndReportsIt) {
  // The group rows depend on the reg field, bits 5 to 3 of ModRM: C8 gives /1 for 0x8F, and D0
  // gives /2 for 0xFE. The short call has two of its four displacement bytes.
  const RefusedCase cases[] = {
      {"0x82 has no entry", {0x82, 0xC0, 0x01}, "Unknown opcode: 82 C0 01 00"},
      {"0xD6 has no entry", {0xD6}, "Unknown opcode: D6 00 00 00"},
      {"0xF1 has no entry", {0xF1, 1, 2, 3, 4}, "Unknown opcode: F1 01 02 03"},
      {"MMX is not in the tables", {0x0F, 0x6F, 0xC1}, "Unknown opcode: 0F 6F C1 00"},
      {"group 0x8F has only /0", {0x8F, 0xC8}, "Unknown opcode: 8F C8 00 00"},
      {"group 0xFE has only /0 and /1", {0xFE, 0xD0}, "Unknown opcode: FE D0 00 00"},
      {"aam in another base", {0xD4, 0x08}, "Unknown opcode: D4 08 00 00"},
      {"a call cut short", {0xE8, 0x01, 0x02}, "Unknown opcode: E8 01 02 00"},
      {"prefixes without an opcode", {0x66, 0x67}, "Unknown opcode: 66 67 00 00"},
  };
  for (const RefusedCase& c : cases) {
    // Overwrites the last report first. All rows expect the same code, so one left by the row
    // before would otherwise pass the code check.
    BVC::reportError(0, "", "", 0);
    X86BinCmd cmd;
    EXPECT_EQ(decodeInstruction(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), cmd), 0u) << c.what;
    EXPECT_EQ(cmd.length, 0u) << c.what;
    const BVC::ErrorReport report = BVC::lastErrorReport();
    EXPECT_EQ(report.code, 0x10080000u) << c.what;
    EXPECT_EQ(report.text, c.report) << c.what;
  }
}

// The processor refuses instructions longer than 15 bytes, and a decoded
// instruction holds no more.
TEST(X86Decoder, FifteenBytesAreTheLongestInstruction) {
  // Prefixes, opcode, ModRM, SIB, 4-byte displacement, 2-byte immediate.
  const std::uint8_t fifteen[] = {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x81, 0x84, 0x88, 1, 2, 3, 4, 0xAA, 0xBB};
  // The same instruction with one more 0x66, 7 + 1 + 1 + 1 + 4 + 2 = 16. Repeating the prefix
  // changes nothing else, and all bytes are present, so length is the only ground for refusal.
  const std::uint8_t sixteen[] = {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x81, 0x84, 0x88, 1, 2, 3, 4, 0xAA, 0xBB};
  X86BinCmd cmd;
  ASSERT_EQ(decodeInstruction(fifteen, sizeof fifteen, cmd), 15u);
  // Index 14 is the last immediate byte, which shows that the full 15 bytes were kept.
  EXPECT_EQ(cmd.bytes[14], 0xBB);
  EXPECT_EQ(decodeInstruction(sixteen, sizeof sixteen, cmd), 0u);
}

}  // namespace
}  // namespace vemrel
