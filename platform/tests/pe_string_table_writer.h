// Builds a small Windows image (PE32 DLL) whose only section holds a string
// table: what a language library looks like to a reader of its resources.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace pe_fixture {

inline void Put16(std::string& bytes, std::size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); }
inline void Put32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

// The image with each string at its id (blocks of 16, language 0x409).
inline std::string ImageWithStrings(const std::map<uint32_t, std::u16string>& strings) {
  constexpr uint32_t kSectionRva = 0x1000;
  constexpr uint32_t kSectionOffset = 0x200;
  std::map<uint32_t, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : strings) {
    std::vector<std::u16string>& block = blocks[id / 16 + 1];
    block.resize(16);
    block[id % 16] = text;
  }
  // The tree: root (1 type), type directory (one entry per block), per block a
  // language directory and a data entry, then the blocks' bytes.
  std::string tree(16 + 8 + 16 + 8 * blocks.size(), '\0');
  Put16(tree, 14, 1);
  Put32(tree, 16, 6);
  Put32(tree, 20, 0x80000000u | 24);
  Put16(tree, 24 + 14, static_cast<uint16_t>(blocks.size()));
  std::size_t entry = 40;
  std::vector<std::pair<std::size_t, std::string>> data_entries;
  for (const auto& [block_id, texts] : blocks) {
    const std::size_t language_directory = tree.size();
    tree.resize(tree.size() + 16 + 8 + 16);
    Put32(tree, entry, block_id);
    Put32(tree, entry + 4, 0x80000000u | static_cast<uint32_t>(language_directory));
    Put16(tree, language_directory + 14, 1);
    Put32(tree, language_directory + 16, 0x409);
    Put32(tree, language_directory + 20, static_cast<uint32_t>(language_directory + 24));
    std::string block;
    for (const std::u16string& text : texts) {
      block.append(2, '\0');
      Put16(block, block.size() - 2, static_cast<uint16_t>(text.size()));
      block.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
    data_entries.emplace_back(language_directory + 24, block);
    entry += 8;
  }
  for (auto& [at, block] : data_entries) {
    Put32(tree, at, kSectionRva + static_cast<uint32_t>(tree.size()));
    Put32(tree, at + 4, static_cast<uint32_t>(block.size()));
    tree += block;
  }

  std::string image(kSectionOffset, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, 0x40);
  std::memcpy(&image[0x40], "PE\0\0", 4);
  const std::size_t coff = 0x44;
  Put16(image, coff, 0x14C);
  Put16(image, coff + 2, 1);
  Put16(image, coff + 16, 224);
  Put16(image, coff + 18, 0x2102);
  const std::size_t optional = coff + 20;
  Put16(image, optional, 0x10B);
  Put32(image, optional + 92, 16);
  Put32(image, optional + 96 + 16, kSectionRva);
  Put32(image, optional + 96 + 20, static_cast<uint32_t>(tree.size()));
  const std::size_t section = optional + 224;
  std::memcpy(&image[section], ".rsrc", 5);
  Put32(image, section + 8, static_cast<uint32_t>(tree.size()));
  Put32(image, section + 12, kSectionRva);
  Put32(image, section + 16, static_cast<uint32_t>(tree.size()));
  Put32(image, section + 20, kSectionOffset);
  return image + tree;
}

}  // namespace pe_fixture
