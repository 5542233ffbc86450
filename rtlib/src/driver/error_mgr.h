// ErrorMgr: the texts of the ErrorCodes by language. Language 0 holds the
// symbolic names, registered by each manager for its category; applications
// add other languages. The table is read and extended under a reader/writer
// lock, so look-ups and additions may run on any threads at once.
#pragma once

#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>
#include <shared_mutex>

#include "driver/manager.h"

namespace vemrel {

class ErrorMgr final : public ManagerInstance<ErrorMgr> {
 public:
  static constexpr const char* kName = "ErrorMgr";
  static constexpr ErrorCode kNumber = 0x08;
  // Languages 0 to this: each language's table costs memory up front.
  static constexpr std::uint32_t kMaxLanguage = 255;

  // Registers the names of category 0x10 in language 0.
  explicit ErrorMgr(Driver* driver);

  // Sets the text of the code in the language; false for a language above
  // kMaxLanguage. The sub-code bits 12-15 take no part.
  virtual bool addText(const char* text, ErrorCode code, std::uint32_t language);
  // A copy of the code's text; for a missing language, category or code the
  // language-0 text of the fall-back code (UNKNOWN_ERROR_LANGUAGE,
  // UNKNOWN_ERROR_CATEGORY, ERROR_CATEGORY_OPERATING_SYSTEM or
  // UNKNOWN_ERROR_CODE), and that code's built-in name when an application
  // has emptied its text: the fall-back is looked up once, never again.
  virtual BVC::String findText(ErrorCode code, std::uint32_t language) const;

 private:
  // The entry of the code, or null with the fall-back code set.
  const BVC::String* entryOf(ErrorCode code, std::uint32_t language, ErrorCode& fallback) const;

  mutable std::shared_mutex lock_;
  // Languages, each categories, each texts by code index; grow on demand.
  BVC::_Vector<BVC::_Vector<BVC::_Vector<BVC::String>>> texts_;
};

}  // namespace vemrel
