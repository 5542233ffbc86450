// The decoder's instruction lengths against objdump's on the corpus
// fixtures/x86_corpus.txt (every table entry in its length-changing forms;
// make_x86_corpus.py rewrites it). Mnemonics may be spelled differently;
// lengths must agree.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/x86_decoder.h"
#include "support/test_data.h"

namespace vemrel {
namespace {

struct CorpusLine {
  std::vector<std::uint8_t> bytes;
  std::uint32_t length = 0;
  std::string text;
};

std::vector<CorpusLine> readCorpus() {
  std::ifstream in(torvik_test::TestData("image/fixtures/x86_corpus.txt"));
  std::vector<CorpusLine> corpus;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string hex;
    std::string length;
    CorpusLine entry;
    std::getline(fields, hex, '\t');
    std::getline(fields, length, '\t');
    std::getline(fields, entry.text);
    std::istringstream bytes(hex);
    for (std::string byte; bytes >> byte;)
      entry.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    entry.length = static_cast<std::uint32_t>(std::stoul(length));
    corpus.push_back(std::move(entry));
  }
  return corpus;
}

TEST(X86ObjdumpLengths, EveryCorpusInstructionHasObjdumpsLength) {
  const std::vector<CorpusLine> corpus = readCorpus();
  ASSERT_GE(corpus.size(), 500u);
  int mismatches = 0;
  for (const CorpusLine& entry : corpus) {
    // Nops behind the instruction, as in objdump's input: a decoder that
    // reads too far takes them.
    std::vector<std::uint8_t> bytes = entry.bytes;
    bytes.resize(bytes.size() + kMaxInstructionBytes, 0x90);
    X86BinCmd cmd;
    const std::uint32_t length = decodeInstruction(bytes.data(), static_cast<std::uint32_t>(bytes.size()), cmd);
    if (length != entry.length && ++mismatches <= 20) {
      ADD_FAILURE() << entry.text << ": decoded " << length << " bytes, objdump " << entry.length;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vemrel
