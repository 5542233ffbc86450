// The language files (.UDB) that the outside installer leaves beside the
// install log: keyed UTF-16 texts after a fixed 904-byte head.
//
//   0    128  8-bit text, read and dropped
//   128  128  8-bit text, NUL-padded      } kept, not interpreted
//   256  128  8-bit text                  }
//   384  256  UTF-16 text (128 units)     }
//   640  256  UTF-16 text                 }
//   896    4  number of entries N
//   900    4  a word, kept, not interpreted
//   904  ...  N entries: key length K, K bytes of key, text length L (in
//             characters), L UTF-16 characters; no NULs
//
// A file shorter than its head and entries say reads its missing parts as
// empty; N, K and L never reach beyond the bytes that are there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace retrax {

struct LanguageEntry {
  std::string key;  // 8-bit
  std::u16string text;
};

struct LanguageTable {
  std::string name;        // offset 128
  std::string description; // offset 256
  std::u16string wideName; // offset 384
  std::u16string wideDescription; // offset 640
  uint32_t word = 0;       // offset 900
  std::vector<LanguageEntry> entries;  // in file order
};

inline constexpr std::size_t kLanguageFileHeadSize = 904;

LanguageTable parseLanguageFile(std::string_view bytes);
// Reads the file at a Windows path into table; false when it cannot be opened.
bool loadLanguageFile(LanguageTable& table, std::string_view path);

}  // namespace retrax
