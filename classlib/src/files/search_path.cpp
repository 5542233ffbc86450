// SearchPath: the standard directories and the lookup along them.
#include <bvc/file_obj.h>
#include <bvc/search_path.h>
#include <bvc/string_vector.h>

#include <cstdlib>

#include "platform/program_files.h"
#include "platform/windows_path.h"

namespace BVC {

// Keeps a list of directories and looks a name up along it. The list starts from a delimited text,
// addStandardDirs() appends the directories its flag bits choose, and find() returns the first
// candidate that exists, so the order of the list decides which file wins.
SearchPath::SearchPath(const String& list, const char* delimiters) : directories_(splitString(list, delimiters)) {}

void SearchPath::addStandardDirs(std::uint32_t flags) {
  const auto add = [this](const std::string& directory) {
    // Kept in the list, an empty entry would make find() look for ".\name", in the current
    // directory.
    if (!directory.empty()) directories_.pushBack(String(directory.c_str()));
  };
  if ((flags & kCurrentDirectory) != 0) add(platform::CurrentWindowsDirectory());
  if ((flags & kProgramDirectory) != 0) add(platform::WindowsPathOf(platform::ProgramDir()));
  if ((flags & kWindowsDirectory) != 0) add(platform::WindowsDirectory());
  if ((flags & kSystemDirectory) != 0) add(platform::SystemDirectory());
  if ((flags & kDriversDirectory) != 0) add(FileName(platform::SystemDirectory().c_str()).append("drivers").text());
  if ((flags & kPathVariable) != 0) {
    const char* path = std::getenv("PATH");
    for (const String& entry : splitString(String(path != nullptr ? path : ""), ";")) add(entry.text());
  }
  if ((flags & kInfDirectory) != 0) add(FileName(platform::WindowsDirectory().c_str()).append("inf").text());
  directories_.unique();
}

FileName SearchPath::find(const char* name) const {
  for (const String& directory : directories_) {
    const FileName candidate(directory.text(), name);
    if (FileObj(candidate).exists()) return candidate;
  }
  // This fallback is not tested for existence, so a non-empty result does not prove that the file
  // is there.
  return default_directory_.isEmpty() ? FileName() : FileName(default_directory_.text(), name);
}

}  // namespace BVC
