// InfProfile: the directory numbers and the "%name%" references of "Strings".
#include <velinst/inf_profile.h>
#include <velinst/number_text.h>
#include <velinst/setup_errors.h>

#include <bvc/error_report.h>
#include <bvc/reg_exp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velinst {

using BVC::String;

namespace {

const BVC::RegExp& referencePattern() {
  static const BVC::RegExp kReference("%[a-zA-Z0-9_]+%");
  return kReference;
}

}  // namespace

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
  String result = substitute(text, true, false);
  std::vector<int> depths(result.length(), 0);
  for (int round = 0;; ++round) {
    // A reference starts with a percent sign: most texts have none, and a
    // search costs more than the look for one.
    if (std::strchr(result.text(), '%') == nullptr) break;
    const BVC::RegExpMatch match = referencePattern().search(result.text());
    if (!match.found()) break;
    const auto first = depths.begin() + static_cast<std::ptrdiff_t>(match.offset);
    const int depth = *std::max_element(first, first + static_cast<std::ptrdiff_t>(match.length)) + 1;
    const String name = BVC::subString(result, match.offset + 1, static_cast<std::int32_t>(match.length - 2));
    const String replacement = depth <= kMaxSubstitutionDepth ? substitute(name, true, true) : String();
    const std::size_t length = result.length() - match.length + replacement.length();
    std::string reason;
    if (depth > kMaxSubstitutionDepth) {
      reason = depthReason(name);
    } else if (round == kMaxSubstitutionRounds) {
      reason = "\"Strings\" expand to more than " + std::to_string(kMaxSubstitutionRounds) + " references";
    } else if (length > kMaxSubstitutedLength) {
      reason = "\"Strings\" expand to more than " + std::to_string(kMaxSubstitutedLength) + " characters";
    }
    if (!reason.empty()) {
      BVC::reportError(BVERROR_BAD_PARAM,
                       BVC::formatString("%s: substitution of '%s' stopped after %d rounds at depth %d", reason.c_str(),
                                         text.text(), round, depth)
                           .text(),
                       __FILE__, __LINE__);
      ++stoppedSubstitutions_;
      const auto known = [&text](const UnresolvedText& entry) { return entry.text == text.text(); };
      if (std::none_of(unresolved_.begin(), unresolved_.end(), known)) unresolved_.push_back({text.text(), reason});
      break;
    }
    result = BVC::subString(result, 0, static_cast<std::int32_t>(match.offset)) + replacement +
             BVC::subString(result, match.offset + match.length);
    depths.erase(first, first + static_cast<std::ptrdiff_t>(match.length));
    depths.insert(depths.begin() + static_cast<std::ptrdiff_t>(match.offset), replacement.length(), depth);
  }
  return unquote(result);
}

std::string InfProfile::depthReason(const String& name) const {
  // Depth-first through the names each value refers to: a name met again on
  // the path in hand closes a cycle. Each name is left once, so this stays
  // linear in the "Strings" the reference reaches.
  enum class Visit { kOnPath, kDone };
  std::map<std::string, Visit> visits;
  std::vector<std::pair<std::string, std::string>> path;  // a name and the part of its value not yet looked at
  const auto enter = [&](const std::string& next) {
    visits[next] = Visit::kOnPath;
    path.emplace_back(next, substitute(next.c_str(), true, true).text());
  };
  enter(name.text());
  while (!path.empty()) {
    std::string& rest = path.back().second;
    const BVC::RegExpMatch match = referencePattern().search(rest.c_str());
    if (!match.found()) {
      visits[path.back().first] = Visit::kDone;
      path.pop_back();
      continue;
    }
    const std::string next = rest.substr(match.offset + 1, match.length - 2);
    rest.erase(0, match.offset + match.length);
    const auto seen = visits.find(next);
    if (seen == visits.end()) {
      enter(next);
    } else if (seen->second == Visit::kOnPath) {
      return "\"Strings\" refer to themselves";
    }
  }
  return "\"Strings\" nest deeper than " + std::to_string(kMaxSubstitutionDepth) + " levels";
}

std::vector<InfProfile::UnresolvedText> InfProfile::takeUnresolvedTexts() {
  std::vector<UnresolvedText> texts;
  texts.swap(unresolved_);
  return texts;
}

}  // namespace velinst
