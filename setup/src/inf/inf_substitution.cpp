// InfProfile: the directory numbers and the "%name%" references of "Strings".
#include <velinst/inf_profile.h>
#include <velinst/number_text.h>
#include <velinst/setup_errors.h>

#include <bvc/error_report.h>
#include <bvc/reg_exp.h>

#include <algorithm>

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

  static const BVC::RegExp kReference("%[a-zA-Z0-9_]+%");
  String result = substitute(text, true, false);
  for (int round = 0;; ++round) {
    const BVC::RegExpMatch match = kReference.search(result.text());
    if (!match.found()) break;
    if (round == kMaxSubstitutionRounds) {
      BVC::reportError(BVERROR_BAD_PARAM,
                       BVC::formatString("\"Strings\" refer to themselves: substitution of '%s' stopped after %d rounds",
                                         text.text(), kMaxSubstitutionRounds)
                           .text(),
                       __FILE__, __LINE__);
      if (std::find(unresolved_.begin(), unresolved_.end(), text.text()) == unresolved_.end()) {
        unresolved_.emplace_back(text.text());
      }
      break;
    }
    const String name = BVC::subString(result, match.offset + 1, static_cast<std::int32_t>(match.length - 2));
    result = BVC::subString(result, 0, static_cast<std::int32_t>(match.offset)) + substitute(name, true, true) +
             BVC::subString(result, match.offset + match.length);
  }
  return unquote(result);
}

std::vector<std::string> InfProfile::takeUnresolvedTexts() {
  std::vector<std::string> texts;
  texts.swap(unresolved_);
  return texts;
}

}  // namespace velinst
