// The PE reader on the linked fixtures: loading at the image base or moved,
// exports by plain and decorated name, imports through the resolver, and
// damaged images refused without a read or write outside them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/low_memory.h"
#include "pe_images.h"

namespace vemrel {
namespace {

using test::BoundImage;
using test::fixtureBytes;
using test::RawImage;

std::uint32_t loadBytes(PeExeFile& file, const std::vector<std::uint8_t>& bytes) {
  return file.load(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::uint32_t wordIn(const PeExeFile& file, std::uint32_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, pointerOf(file.imageAddress()) + offset, 4);
  return value;
}

// Two loaded copies of an image are equal but for the words at `moved`,
// which differ by the difference of their addresses.
void expectMovedWords(const PeExeFile& original, const PeExeFile& copy, const std::vector<std::uint32_t>& moved) {
  const std::uint32_t delta = copy.imageAddress() - original.imageAddress();
  std::vector<bool> in_moved_word(original.imageSize(), false);
  for (const std::uint32_t offset : moved) {
    EXPECT_EQ(wordIn(copy, offset) - wordIn(original, offset), delta) << offset;
    for (std::uint32_t i = 0; i < 4; ++i) in_moved_word[offset + i] = true;
  }
  const std::uint8_t* a = pointerOf(original.imageAddress());
  const std::uint8_t* b = pointerOf(copy.imageAddress());
  for (std::uint32_t offset = 0; offset < original.imageSize(); ++offset) {
    if (!in_moved_word[offset] && a[offset] != b[offset]) ADD_FAILURE() << "byte " << offset << " differs";
  }
}

std::vector<std::uint32_t> offsetsOf(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& relocations) {
  std::vector<std::uint32_t> offsets;
  for (const auto& relocation : relocations) offsets.push_back(relocation.first);
  return offsets;
}

TEST(PeFile, LoadsAtItsImageBaseAndAgainElsewhereWithEveryRelocatedWordMoved) {
  const std::vector<std::uint8_t> bytes = fixtureBytes("VSTUB.DLL");
  const std::vector<std::uint8_t> routine_bytes = fixtureBytes("KROUTINE.DLL");
  PeExeFile stub;
  ASSERT_EQ(loadBytes(stub, bytes), test::kStubImageBase);
  BoundImage first(&stub);
  BoundImage second(&stub);
  ASSERT_EQ(loadBytes(first, routine_bytes), test::kRoutineImageBase);
  const std::uint32_t moved = loadBytes(second, routine_bytes);
  ASSERT_NE(moved, 0u);
  ASSERT_NE(moved, test::kRoutineImageBase);
  EXPECT_EQ(loadBytes(second, routine_bytes), moved);  // a second load returns the image
  EXPECT_EQ(moved % 0x1000, 0u);
  const RawImage raw{routine_bytes};
  EXPECT_EQ(raw.relocations().size(), 4u);
  expectMovedWords(first, second, offsetsOf(raw.relocations()));
}

TEST(PeFile, ImageWithoutRelocationsIsCopiedUnchanged) {
  RawImage raw{fixtureBytes("KROUTINE.DLL")};
  PeExeFile stub;
  BoundImage at_base(&stub);
  ASSERT_EQ(loadBytes(at_base, raw.bytes), test::kRoutineImageBase);
  raw.setWord(raw.nt() + 120 + 8 * test::kRelocationDirectory + 4, 0);
  BoundImage moved(&stub);
  ASSERT_NE(loadBytes(moved, raw.bytes), 0u);
  ASSERT_NE(moved.imageAddress(), at_base.imageAddress());
  expectMovedWords(at_base, moved, {});
}

// Only 32-bit words move; padding entries are skipped, entries of other
// types (a 64-bit image's DIR64) refuse the image.
TEST(PeFile, RelocationEntriesOfOtherTypesAreSkippedOrRefused) {
  const RawImage original{fixtureBytes("KROUTINE.DLL")};
  const auto relocations = original.relocations();
  const std::uint32_t first_entry = relocations[0].second;
  struct Case {
    std::uint16_t type;
    bool loads;
  };
  for (const Case c : {Case{0, true}, Case{3, true}, Case{10, false}, Case{1, false}}) {
    RawImage raw = original;
    const std::uint16_t entry = static_cast<std::uint16_t>(raw.bytes[first_entry] | raw.bytes[first_entry + 1] << 8);
    raw.setHalf(first_entry, static_cast<std::uint16_t>((entry & 0x0FFF) | c.type << 12));
    PeExeFile stub;
    BoundImage at_base(&stub);
    BoundImage moved(&stub);
    // Refused at its own base as well, where no word would move.
    EXPECT_EQ(loadBytes(at_base, raw.bytes) != 0, c.loads) << c.type;
    EXPECT_EQ(loadBytes(moved, raw.bytes) != 0, c.loads) << c.type;
    if (c.loads) expectMovedWords(at_base, moved, offsetsOf(raw.relocations()));
  }
}

TEST(PeFile, ExportsAreSortedAndFoundByPlainOrDecoratedName) {
  const std::vector<std::uint8_t> bytes = fixtureBytes("VSTUB.DLL");
  PeExeFile stub;
  EXPECT_EQ(stub.findExport("BV_getClock"), 0u);  // nothing loaded yet
  ASSERT_NE(loadBytes(stub, bytes), 0u);
  ASSERT_EQ(stub.exports().size(), 3u);
  EXPECT_STREQ(stub.exports()[0].name.text(), "BV_getClock");
  EXPECT_STREQ(stub.exports()[1].name.text(), "BV_outpb");
  EXPECT_STREQ(stub.exports()[2].name.text(), "_BV_microDelay@4");
  EXPECT_EQ(stub.exports()[0].ordinal, 1u);
  EXPECT_EQ(stub.exports()[0].address, test::kStubImageBase + 0x1000);
  EXPECT_EQ(stub.findExport("BV_getClock"), test::kStubImageBase + 0x1000);
  const std::uint32_t delay = stub.exports()[2].address;
  EXPECT_EQ(stub.findExport("BV_microDelay"), delay);
  EXPECT_EQ(stub.findExport("_BV_microDelay@4"), delay);
  EXPECT_EQ(stub.findExport("BV_microDela"), 0u);
  EXPECT_EQ(stub.findExport("BV_clock"), 0u);
  // Pattern characters in a name are taken literally.
  EXPECT_EQ(stub.findExport("BV_micro.elay"), 0u);
  EXPECT_EQ(stub.findExport("BV_micro[D]elay"), 0u);
  EXPECT_EQ(stub.findExport("BV_micro.*"), 0u);
}

TEST(PeFile, ImportsAreBoundByTheResolverAndUnresolvedOnesKeepTheirEntry) {
  const std::vector<std::uint8_t> stub_bytes = fixtureBytes("VSTUB.DLL");
  const RawImage raw{fixtureBytes("KROUTINE.DLL")};
  PeExeFile stub;
  ASSERT_NE(loadBytes(stub, stub_bytes), 0u);
  // The slot is the one the routine calls through (FF 15 slot).
  const std::uint32_t descriptor = raw.fileOffset(raw.directory(test::kImportDirectory));
  const std::uint32_t slot_rva = raw.word(descriptor + 16);
  const std::uint32_t name_entry = raw.word(raw.fileOffset(slot_rva));

  BoundImage bound(&stub);
  ASSERT_NE(loadBytes(bound, raw.bytes), 0u);
  EXPECT_EQ(bound.requests, (std::vector<std::string>{"VSTUB.DLL:BV_getClock"}));
  EXPECT_EQ(wordIn(bound, slot_rva), stub.findExport("BV_getClock"));

  PeExeFile unbound;  // resolves nothing
  ASSERT_NE(loadBytes(unbound, raw.bytes), 0u);
  EXPECT_EQ(wordIn(unbound, slot_rva), name_entry);
}

TEST(PeFile, FileWithoutMzIsNotLoaded) {
  RawImage raw{fixtureBytes("VSTUB.DLL")};
  raw.bytes[0] = 'Z';
  PeExeFile file;
  EXPECT_EQ(loadBytes(file, raw.bytes), 0u);
  EXPECT_EQ(file.load(), 0u);  // no data of its own
  EXPECT_FALSE(file.parseHeaders());
}

TEST(PeFile, ParsedHeadersGiveTheSectionsInHeaderOrder) {
  const std::vector<std::uint8_t> bytes = fixtureBytes("KROUTINE.DLL");
  PeExeFile file(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  ASSERT_TRUE(file.parseHeaders());
  ASSERT_TRUE(file.parseHeaders());  // parsing again does not add sections
  ASSERT_EQ(file.sections().size(), 5u);
  EXPECT_STREQ(file.sections()[0]->name(), ".text");
  EXPECT_EQ(file.sections()[0]->virtualAddress(), 0x1000u);
  EXPECT_STREQ(file.sections()[4]->name(), ".reloc");
}

struct DamageCase {
  const char* what;
  std::function<void(RawImage&)> damage;
};

// Images whose headers or tables lie outside the file or the image, or
// that this reader cannot load, are refused (under the address sanitizer:
// without a read or write outside them).
TEST(PeFile, DamagedImagesAreRefused) {
  const RawImage original{fixtureBytes("KROUTINE.DLL")};
  const std::uint32_t nt = original.nt();
  const std::uint32_t text = original.sectionHeader(0);
  const std::uint32_t relocations = original.fileOffset(original.directory(test::kRelocationDirectory));
  const std::uint32_t exports = original.fileOffset(original.directory(test::kExportDirectory));
  const std::uint32_t imports = original.fileOffset(original.directory(test::kImportDirectory));
  const DamageCase cases[] = {
      {"NT headers beyond the file", [](RawImage& r) { r.setWord(0x3C, 0x7FFFFFF0); }},
      {"no PE signature", [nt](RawImage& r) { r.bytes[nt] = 'X'; }},
      {"a 64-bit image", [nt](RawImage& r) { r.setHalf(nt + 24, 0x20B); }},
      {"section headers beyond the file", [nt](RawImage& r) { r.setHalf(nt + 6, 0x4000); }},
      {"section alignment 0", [nt](RawImage& r) { r.setWord(nt + 56, 0); }},
      {"size of image 0", [nt](RawImage& r) { r.setWord(nt + 80, 0); }},
      {"size of image of 4 GiB", [nt](RawImage& r) { r.setWord(nt + 80, 0xFFFFF000); }},
      {"section data beyond the file", [text](RawImage& r) { r.setWord(text + 20, 0xFFFFFF00); }},
      {"section data past the image", [text](RawImage& r) { r.setWord(text + 12, 0x00005F00); }},
      {"section size past the file", [text](RawImage& r) { r.setWord(text + 16, 0x7FFFFFFF); }},
      {"relocation directory outside the image", [nt](RawImage& r) { r.setWord(nt + 160, 0x00FFFF00); }},
      {"relocation directory size outside the image", [nt](RawImage& r) { r.setWord(nt + 164, 0x10000000); }},
      {"relocation pointing outside the image", [relocations](RawImage& r) { r.setWord(relocations, 0x7FFFF000); }},
      {"relocation at the image's last bytes",
       [relocations, nt](RawImage& r) {
         r.setWord(relocations, r.word(nt + 80) - 0x1000);
         r.setHalf(relocations + 8, 0x3FFE);
       }},
      {"relocation block shorter than its header", [relocations](RawImage& r) { r.setWord(relocations + 4, 6); }},
      {"export directory outside the image", [nt](RawImage& r) { r.setWord(nt + 120, 0x7FFFFFF0); }},
      {"export names outside the image", [exports](RawImage& r) { r.setWord(exports + 24, 0x40000000); }},
      {"export name outside the image",
       [exports, &original](RawImage& r) { r.setWord(original.fileOffset(original.word(exports + 32)), 0x00FF0000); }},
      // Tables that fit in a large image, found by the fuzzer: millions of
      // empty names took seconds to read and sort.
      {"more exports than 16-bit ordinals can number", [exports, nt](RawImage& r) {
         r.setWord(nt + 80, 0x2004000);
         r.setWord(exports + 20, 0x10001);
         r.setWord(exports + 24, 0x10001);
         r.setWord(exports + 28, 0x1000000);
         r.setWord(exports + 32, 0x1100000);
         r.setWord(exports + 36, 0x1200000);
       }},
      {"export ordinal beyond the functions",
       [exports, &original](RawImage& r) { r.setHalf(original.fileOffset(original.word(exports + 36)), 0x7FFF); }},
      {"import directory outside the image", [nt](RawImage& r) { r.setWord(nt + 128, 0x7FFFFFF0); }},
      {"import module name outside the image", [imports](RawImage& r) { r.setWord(imports + 12, 0x00FF0000); }},
      {"import table outside the image", [imports](RawImage& r) { r.setWord(imports + 16, 0x00FF0000); }},
      {"import address table at the image's end",
       [imports, nt](RawImage& r) { r.setWord(imports + 16, r.word(nt + 80) - 4); }},
  };
  for (const DamageCase& c : cases) {
    RawImage raw = original;
    c.damage(raw);
    PeExeFile stub;
    BoundImage file(&stub);
    EXPECT_EQ(loadBytes(file, raw.bytes), 0u) << c.what;
    EXPECT_EQ(file.imageAddress(), 0u) << c.what;
  }
}

// A file cut before the end of its sections' data is refused, without a
// read beyond its bytes; behind that end (the symbol table) it still loads.
TEST(PeFile, FilesCutBeforeTheEndOfTheirSectionsAreRefused) {
  const RawImage whole{fixtureBytes("KROUTINE.DLL")};
  const std::uint32_t end = whole.sectionDataEnd();
  for (std::uint32_t size = 0; size <= whole.bytes.size(); size += 11) {
    const std::vector<std::uint8_t> part(whole.bytes.begin(), whole.bytes.begin() + size);
    PeExeFile file;
    EXPECT_EQ(loadBytes(file, part) != 0, size >= end) << size;
  }
}

}  // namespace
}  // namespace vemrel
