// Reading a .UDB language file, bounded by the bytes it has.
#include "language_file.h"

#include <algorithm>
#include <cstring>

#include "file_bytes.h"

namespace retrax {
namespace {

// The installer's language files hold a few hundred texts.
constexpr uint64_t kMaxLanguageFileBytes = 16 << 20;

// Reads that give what is there and zeros (empty) for what is missing.
class BoundedBytes {
 public:
  explicit BoundedBytes(std::string_view bytes) : bytes_(bytes) {}

  std::string_view take(std::size_t at, std::size_t count) const {
    if (at >= bytes_.size()) return {};
    return bytes_.substr(at, std::min(count, bytes_.size() - at));
  }
  uint32_t u32(std::size_t at) const {
    uint32_t value = 0;
    const std::string_view piece = take(at, 4);
    if (!piece.empty()) std::memcpy(&value, piece.data(), piece.size());
    return value;
  }
  std::size_t remaining(std::size_t at) const { return at >= bytes_.size() ? 0 : bytes_.size() - at; }

 private:
  std::string_view bytes_;
};

std::u16string wideText(std::string_view bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

// A fixed field up to its first NUL.
std::string fieldText(std::string_view field) { return std::string(field.substr(0, field.find('\0'))); }
std::u16string wideFieldText(std::string_view field) {
  std::u16string text = wideText(field);
  return text.substr(0, text.find(u'\0'));
}

}  // namespace

LanguageTable parseLanguageFile(std::string_view bytes) {
  const BoundedBytes file(bytes);
  LanguageTable table;
  table.name = fieldText(file.take(128, 128));
  table.description = fieldText(file.take(256, 128));
  table.wideName = wideFieldText(file.take(384, 256));
  table.wideDescription = wideFieldText(file.take(640, 256));
  table.word = file.u32(900);
  const uint32_t count = file.u32(896);
  std::size_t at = kLanguageFileHeadSize;
  // Each entry takes at least its key length word, so the loop ends with the bytes.
  for (uint32_t i = 0; i < count && file.remaining(at) > 0; ++i) {
    const std::size_t keyLength = std::min<std::size_t>(file.u32(at), file.remaining(at + 4));
    at += 4;
    LanguageEntry entry;
    entry.key = std::string(file.take(at, keyLength));
    at += keyLength;
    const std::size_t textLength = std::min<std::size_t>(file.u32(at), file.remaining(at + 4) / 2);
    at += 4;
    entry.text = wideText(file.take(at, textLength * 2));
    at += textLength * 2;
    table.entries.push_back(std::move(entry));
  }
  return table;
}

bool loadLanguageFile(LanguageTable& table, std::string_view path) {
  const std::optional<std::string> bytes = readFileBytes(path, kMaxLanguageFileBytes);
  if (!bytes) return false;
  table = parseLanguageFile(*bytes);
  return true;
}

}  // namespace retrax
