// The error-text table and its look-up with fall-backs.
#include "driver/error_mgr.h"

#include <mutex>

namespace vemrel {
namespace {

// An operating-system code has no category bits: its category index is its
// severity (bits 30-31) and its index the system's number (bits 0-15).
bool isSystemCode(ErrorCode code) { return (code & 0x3F000000u) == 0; }
// For example, 0xC0000005 has no category bits and gives category 3 and index 5, while 0x100E0000
// gives category 0x10 and index 0x0E.
std::uint32_t categoryIndex(ErrorCode code) { return isSystemCode(code) ? code >> 30 : (code >> 24) & 0x3F; }
std::uint32_t codeIndex(ErrorCode code) { return isSystemCode(code) ? code & 0xFFFF : (code >> 16) & 0xFF; }

}  // namespace

ErrorMgr::ErrorMgr(Driver* driver) : ManagerInstance(driver) {
  for (std::uint32_t index = 0; index < kLibraryErrorCount; ++index) {
    addText(kLibraryErrorNames[index], libraryError(index), 0);
  }
}

bool ErrorMgr::addText(const char* text, ErrorCode code, std::uint32_t language) {
  if (language > kMaxLanguage) return false;
  const std::unique_lock lock(lock_);
  // Each level grows just far enough for the index asked for, and the slots passed over stay
  // empty: index 5 in a fresh category leaves five empty texts before it. Growing can move the
  // entries, which is why the lock is held exclusively from here to the end.
  if (texts_.size() <= language) texts_.resize(language + 1);
  auto& categories = texts_[language];
  const std::uint32_t category = categoryIndex(code);
  if (categories.size() <= category) categories.resize(category + 1);
  auto& texts = categories[category];
  const std::uint32_t index = codeIndex(code);
  if (texts.size() <= index) texts.resize(index + 1);
  texts[index] = BVC::String(text);
  return true;
}

// The caller must hold lock_ for as long as it uses the result: the pointer leads into texts_,
// which a later addText may move or overwrite.
const BVC::String* ErrorMgr::entryOf(ErrorCode code, std::uint32_t language, ErrorCode& fallback) const {
  if (language >= texts_.size() || texts_[language].empty()) {
    fallback = kUnknownErrorLanguage;
    return nullptr;
  }
  const auto& categories = texts_[language];
  const std::uint32_t category = categoryIndex(code);
  if (category >= categories.size() || categories[category].empty()) {
    fallback = kUnknownErrorCategory;
    return nullptr;
  }
  const auto& texts = categories[category];
  const std::uint32_t index = codeIndex(code);
  // An empty text counts as missing, whether the slot was skipped by growth or its text was set to
  // nothing.
  if (index >= texts.size() || texts[index].isEmpty()) {
    fallback = isSystemCode(code) ? kErrorCategoryOperatingSystem : kUnknownErrorCode;
    return nullptr;
  }
  return &texts[index];
}

BVC::String ErrorMgr::findText(ErrorCode code, std::uint32_t language) const {
  const std::shared_lock lock(lock_);
  ErrorCode fallback = 0;
  // Fresh copies: a String shares its block with plain counts, which must not
  // cross threads.
  if (const BVC::String* entry = entryOf(code, language, fallback)) return BVC::String(entry->text());
  ErrorCode unused = 0;
  if (const BVC::String* entry = entryOf(fallback, 0, unused)) return BVC::String(entry->text());
  // Indexing by the fall-back's code relies on the constructor's pairing of name and code under
  // one index.
  return BVC::String(kLibraryErrorNames[codeIndex(fallback)]);
}

}  // namespace vemrel
