// The walk of the suite's sources.
#include "support/suite_sources.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace torvik_test {
namespace {

namespace fs = std::filesystem;

// In lower case, because an ending is lowered before it is looked up.
constexpr std::array kSourceEndings = {".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp"};

bool LeftOutAtTop(const std::string& name) {
  // The prefix test is wide: a folder called "builder" is left out as well as "build" and
  // "build-debug".
  if (name.starts_with("build") || name.starts_with(".")) return true;
  return std::any_of(std::begin(kFoldersWithoutSuiteCode), std::end(kFoldersWithoutSuiteCode),
                     [&name](const LeftOutFolder& folder) { return name == folder.name; });
}

bool TestCode(const std::string& name) {
  return std::any_of(std::begin(kTestCodeFolders), std::end(kTestCodeFolders),
                     [&name](const LeftOutFolder& folder) { return name == folder.name; });
}

}  // namespace

std::vector<std::string> SuiteFolders(const fs::path& root) {
  std::vector<std::string> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && !LeftOutAtTop(name)) folders.push_back(name);
  }
  // A directory is listed in no fixed order; sorting makes the order of folders the same on every
  // machine. Within a folder, SuiteSources keeps the order of the walk.
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::vector<SuiteSource> SuiteSources(const fs::path& root) {
  std::vector<SuiteSource> sources;
  for (const std::string& folder : SuiteFolders(root)) {
    for (auto entry = fs::recursive_directory_iterator(root / folder); entry != fs::recursive_directory_iterator();
         ++entry) {
      if (entry->is_directory() && TestCode(entry->path().filename().string())) {
        // Has to be called before the loop's increment, which would otherwise enter the folder. It
        // holds for this one entry, so its siblings are still walked.
        entry.disable_recursion_pending();
        continue;
      }
      // Only the part from the last dot counts: "a.test.CPP" gives ".CPP", which becomes ".cpp"
      // and is read.
      std::string ending = entry->path().extension().string();
      // The unsigned char parameter matters, as tolower is undefined for the negative values a
      // plain char can hold.
      std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
      if (!entry->is_regular_file() ||
          std::find(kSourceEndings.begin(), kSourceEndings.end(), ending) == kSourceEndings.end()) {
        continue;
      }
      std::ifstream in(entry->path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // The relative path starts with the top-level folder's name, as it is taken from the root
      // and not from the folder walked.
      sources.push_back({entry->path(), fs::relative(entry->path(), root).generic_string(), text.str()});
    }
  }
  return sources;
}

}  // namespace torvik_test
