// InfProfile: the directory numbers and the "%name%" references of "Strings".
#include <velinst/inf_profile.h>
#include <velinst/number_text.h>
#include <velinst/setup_errors.h>

#include <bvc/error_report.h>
#include <bvc/reg_exp.h>

#include <algorithm>
#include <vector>

namespace velinst {

using BVC::String;

std::optional<String> InfProfile::directoryOf(std::int32_t number) const {
  const BVC::FileSystemInfo& folders = *fileSystem_;
  switch (number) {
    case 10: return folders[BVC::FileSystemInfo::kWindows];
    case 11: return folders[BVC::FileSystemInfo::kSystem];
    case 12: return folders[BVC::FileSystemInfo::kDrivers];
    case 17: return folders[BVC::FileSystemInfo::kInf];
    case 44: return override44_.isEmpty() ? folders[BVC::FileSystemInfo::kProgramFiles] : override44_;
    case 47: return override47_.isEmpty() ? folders[BVC::FileSystemInfo::kCommonPrograms] : override47_;
    default: return std::nullopt;
  }
}

String InfProfile::substitute(const String& text, bool tokenMode, bool useStrings) const {
  if (tokenMode) {
    if (isNumberText(text.text())) {
      if (auto directory = directoryOf(readNumber(text.text()))) return *directory;
    }
    if (useStrings) {
      if (const ProfileItem* named = findItem("Strings", text, false)) return unquote(named->valueText());
    }
    return unquote(text);
  }

  // Every character carries the depth of the reference it came from, so a
  // value made of many references to plain strings resolves however many it
  // has, while a string that refers to itself is stopped at the depth cap.
  // The rounds and the length are bounded too: references that double at
  // every level stay below the depth cap but would grow exponentially.
  static const BVC::RegExp kReference("%[a-zA-Z0-9_]+%");
  String result = substitute(text, true, false);
  std::vector<int> depths(result.length(), 0);
  for (int round = 0;; ++round) {
    const BVC::RegExpMatch match = kReference.search(result.text());
    if (!match.found()) break;
    const auto first = depths.begin() + static_cast<std::ptrdiff_t>(match.offset);
    const int depth = *std::max_element(first, first + static_cast<std::ptrdiff_t>(match.length)) + 1;
    const String name = BVC::subString(result, match.offset + 1, static_cast<std::int32_t>(match.length - 2));
    const String replacement = depth <= kMaxSubstitutionDepth ? substitute(name, true, true) : String();
    const std::size_t length = result.length() - match.length + replacement.length();
    if (depth > kMaxSubstitutionDepth || round == kMaxSubstitutionRounds || length > kMaxSubstitutedLength) {
      BVC::reportError(BVERROR_BAD_PARAM,
                       BVC::formatString("\"Strings\" refer to themselves: substitution of '%s' stopped after %d rounds "
                                         "at depth %d",
                                         text.text(), round, depth)
                           .text(),
                       __FILE__, __LINE__);
      if (std::find(unresolved_.begin(), unresolved_.end(), text.text()) == unresolved_.end()) {
        unresolved_.emplace_back(text.text());
      }
      break;
    }
    result = BVC::subString(result, 0, static_cast<std::int32_t>(match.offset)) + replacement +
             BVC::subString(result, match.offset + match.length);
    depths.erase(first, first + static_cast<std::ptrdiff_t>(match.length));
    depths.insert(depths.begin() + static_cast<std::ptrdiff_t>(match.offset), replacement.length(), depth);
  }
  return unquote(result);
}

std::vector<std::string> InfProfile::takeUnresolvedTexts() {
  std::vector<std::string> texts;
  texts.swap(unresolved_);
  return texts;
}

}  // namespace velinst
