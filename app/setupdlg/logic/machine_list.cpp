// Reading the machine list's lines and turning set-up file lines into
// controller configuration lines.
#include "setupdlg/logic/machine_list.h"

#include <array>
#include <cctype>
#include <string_view>

namespace {

// Fields gets this plus one as its limit, to leave room for the key. The fifth value is used by
// the R keys.
constexpr std::size_t kMaxValues = 5;

// Fields split at any of the separators; runs of them count as one.
std::vector<std::string> Fields(const std::string& line, std::string_view separators, std::size_t limit) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < limit) {
    // Skipping leading separators is what drops empty fields: "a,,b" at "," gives "a" and "b".
    // Once the limit is reached, the rest of the line is ignored.
    at = line.find_first_not_of(separators, at);
    if (at == std::string::npos) break;
    const std::size_t end = line.find_first_of(separators, at);
    fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // After the last field this is npos; the next search from there finds nothing and ends the
    // loop.
    at = end;
  }
  return fields;
}

std::string Upper(std::string text) {
  // std::toupper is undefined for negative values other than EOF, which a plain char above 127 can
  // be, hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Keys that send value 1 as one line.
struct TSingleKey {
  const char* key;
  const char* prefix;
};
// Each prefix already ends in its comma, so only the value and the "\r" are appended.
constexpr TSingleKey kSingleKeys[] = {
    {"RZ1", "#RX,"}, {"RZ2", "#RY,"}, {"RZ3", "#RZ,"}, {"RZ4", "#RU,"},
    {"MG1", "#MX,"}, {"MG2", "#MY,"}, {"MG3", "#MZ,"}, {"MG4", "#MU,"},
    {"SG1", "#SX,"}, {"SG2", "#SY,"}, {"SG3", "#SZ,"}, {"SG4", "#SU,"},
    {"RES4", "#C495,"}, {"RES5", "#C496,"}, {"RES6", "#C497,"}, {"RES8", "#C492,"},
    {"RES9", "#C486,"}, {"RES10", "#C487,"}, {"RES12", "#C489,"}, {"RES13", "#C490,"},
    {"RES14", "#C491,"}, {"TINV", "#C45,"}, {"TZ", "#C23,"}, {"DP", "#C30,"},
    {"MKBD", "#C36,"}, {"SIGEA", "#C40,"}, {"KF", "#C41,"}, {"PZEIT", "#C46,"},
    {"KBSIG", "#C47,"}, {"ESRAMP", "#C49,"}, {"RES16", "#C484,"}, {"RES19", "#C481,"},
    {"RES20", "#C480,"}, {"RES21", "#C479,"}, {"RES22", "#C478,"},
};

// The position is the digit in the A and R keys: A0 is X, R3 is U.
constexpr std::array<char, 4> kAxisLetters = {'X', 'Y', 'Z', 'U'};

}  // namespace

TMachineEntry ParseMachineLine(const std::string& line) {
  const std::vector<std::string> fields = Fields(line, ",", 3);
  TMachineEntry entry;
  if (fields.empty()) return entry;
  entry.name = fields[0];
  // The name keeps its case, while file names are upper-cased first so that the content search
  // matches any case. Content outranks position: "M1,b.tpi,a.sys" gives setupFile "A.SYS" and
  // paramFile "B.TPI".
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::string file = Upper(fields[i]);
    std::string& other = i == 1 ? entry.setupFile : entry.paramFile;
    if (file.find("SYS") != std::string::npos) {
      entry.setupFile = file;
    } else if (file.find("TPI") != std::string::npos) {
      entry.paramFile = file;
    } else {
      other.clear();
    }
  }
  return entry;
}

std::vector<std::string> SetupLinesOf(const std::string& line) {
  const std::vector<std::string> fields = Fields(line, "=,", kMaxValues + 1);
  std::vector<std::string> lines;
  // A key without a value yields no lines; the code below relies on values[0] existing.
  if (fields.size() < 2) return lines;
  const std::string& key = fields[0];
  const std::vector<std::string> values(fields.begin() + 1, fields.end());
  for (const TSingleKey& single : kSingleKeys) {
    if (key == single.key) lines.push_back(single.prefix + values[0] + "\r");
  }
  for (std::size_t axis = 0; axis < kAxisLetters.size(); ++axis) {
    const char letter = kAxisLetters[axis];
    if (key == "A" + std::to_string(axis)) {
      const char* const prefixes[] = {"#Z", "#N", "#U", "#Y"};
      // One line per value present, at most four: "A0=1,2" yields "#ZX,1\r" and "#NX,2\r".
      for (std::size_t v = 0; v < 4 && v < values.size(); ++v) lines.push_back(std::string(prefixes[v]) + letter + "," + values[v] + "\r");
    }
    if (key == "R" + std::to_string(axis)) {
      // The first three values of an R key send nothing: "R2=1,2,3,4,5" yields "#D0Z,4\r" and
      // "#OZ,5\r".
      if (values.size() > 3) lines.push_back(std::string("#D0") + letter + "," + values[3] + "\r");
      if (values.size() > 4) lines.push_back(std::string("#O") + letter + "," + values[4] + "\r");
    }
  }
  const bool signal = key.size() > 1 && (key[0] == 'I' || key[0] == 'Q') && std::isdigit(static_cast<unsigned char>(key[1]));
  if (signal && values.size() >= 3) lines.push_back("#" + key + "," + values[0] + "," + values[1] + "," + values[2] + "\r");
  return lines;
}
