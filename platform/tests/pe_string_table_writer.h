// Builds a small Windows image (PE32 DLL) whose only section holds resources:
// a string table (what a language library looks like to a reader of its
// resources) or a version resource (a driver with its maker's name).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pe_fixture {

inline void Put16(std::string& bytes, std::size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); }
inline void Put32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

// The image whose resources of one type are the given bytes at their ids
// (language 0x409).
inline std::string ImageWithResources(uint32_t type, const std::map<uint32_t, std::string>& resources) {
  constexpr uint32_t kSectionRva = 0x1000;
  constexpr uint32_t kSectionOffset = 0x200;
  // The tree: root (1 type), type directory (one entry per id), per id a
  // language directory and a data entry, then the resources' bytes.
  std::string tree(16 + 8 + 16 + 8 * resources.size(), '\0');
  Put16(tree, 14, 1);
  Put32(tree, 16, type);
  Put32(tree, 20, 0x80000000u | 24);
  Put16(tree, 24 + 14, static_cast<uint16_t>(resources.size()));
  std::size_t entry = 40;
  std::vector<std::pair<std::size_t, std::string>> data_entries;
  for (const auto& [id, bytes] : resources) {
    const std::size_t language_directory = tree.size();
    tree.resize(tree.size() + 16 + 8 + 16);
    Put32(tree, entry, id);
    Put32(tree, entry + 4, 0x80000000u | static_cast<uint32_t>(language_directory));
    Put16(tree, language_directory + 14, 1);
    Put32(tree, language_directory + 16, 0x409);
    Put32(tree, language_directory + 20, static_cast<uint32_t>(language_directory + 24));
    data_entries.emplace_back(language_directory + 24, bytes);
    entry += 8;
  }
  for (auto& [at, bytes] : data_entries) {
    Put32(tree, at, kSectionRva + static_cast<uint32_t>(tree.size()));
    Put32(tree, at + 4, static_cast<uint32_t>(bytes.size()));
    tree += bytes;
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

// The image with each string at its id (blocks of 16, language 0x409).
inline std::string ImageWithStrings(const std::map<uint32_t, std::u16string>& strings) {
  std::map<uint32_t, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : strings) {
    std::vector<std::u16string>& block = blocks[id / 16 + 1];
    block.resize(16);
    block[id % 16] = text;
  }
  std::map<uint32_t, std::string> resources;
  for (const auto& [block_id, texts] : blocks) {
    std::string& block = resources[block_id];
    for (const std::u16string& text : texts) {
      block.append(2, '\0');
      Put16(block, block.size() - 2, static_cast<uint16_t>(text.size()));
      block.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
  }
  return ImageWithResources(6, resources);
}

// One block of a version resource: its words, its UTF-16 key, its value and
// its children, each on a 4-byte boundary.
inline std::string VersionBlock(std::u16string_view key, const std::string& value, uint16_t value_length, uint16_t type,
                                const std::vector<std::string>& children) {
  std::string block(6, '\0');
  block.append(reinterpret_cast<const char*>(key.data()), key.size() * 2);
  block.append(2, '\0');
  block.resize((block.size() + 3) / 4 * 4, '\0');
  block += value;
  for (const std::string& child : children) {
    block.resize((block.size() + 3) / 4 * 4, '\0');
    block += child;
  }
  const uint16_t words[3] = {static_cast<uint16_t>(block.size()), value_length, type};
  std::memcpy(block.data(), words, 6);
  return block;
}

// A text value of a version block: UTF-16 with its terminating zero.
inline std::string TextValue(std::u16string_view text) {
  std::string value(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return value.append(2, '\0');
}

// An image whose version resource has one text of the string information
// (language 040904B0), such as the maker's name of a driver.
inline std::string ImageWithVersionText(std::u16string_view key, std::u16string_view text) {
  const std::string strings = VersionBlock(
      u"StringFileInfo", "", 0, 1,
      {VersionBlock(u"040904B0", "", 0, 1,
                    {VersionBlock(key, TextValue(text), static_cast<uint16_t>(text.size() + 1), 1, {})})});
  return ImageWithResources(16, {{1, VersionBlock(u"VS_VERSION_INFO", std::string(52, '\0'), 52, 0, {strings})}});
}

}  // namespace pe_fixture
