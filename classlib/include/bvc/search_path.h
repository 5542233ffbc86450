// SearchPath: directories in which a file is looked for, in order, and a
// default directory for a name found in none.
#pragma once

#include <bvc/file_name.h>
#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>

namespace BVC {

class SearchPath {
 public:
  // Flags of addStandardDirs.
  static constexpr std::uint32_t kCurrentDirectory = 0x01;
  static constexpr std::uint32_t kProgramDirectory = 0x02;
  static constexpr std::uint32_t kDriversDirectory = 0x04;
  static constexpr std::uint32_t kSystemDirectory = 0x08;
  static constexpr std::uint32_t kWindowsDirectory = 0x10;
  static constexpr std::uint32_t kPathVariable = 0x20;
  static constexpr std::uint32_t kInfDirectory = 0x40;

  explicit SearchPath(const _Vector<String>& directories = {}) : directories_(directories) {}
  // The list text split at any of the delimiters.
  SearchPath(const String& list, const char* delimiters);

  // Appends current, program, Windows, system, drivers, the entries of
  // "PATH" (split at ';') and inf, as flagged and in that order, then drops
  // adjacent duplicates. A directory the program cannot name (outside the
  // Windows folders) is left out.
  void addStandardDirs(std::uint32_t flags);
  // The first directory joined with name where that exists; else name in
  // the default directory, or "" without one.
  FileName find(const char* name) const;

  const _Vector<String>& directories() const { return directories_; }
  void setDefaultDirectory(const String& directory) { default_directory_ = directory; }

 private:
  _Vector<String> directories_;
  String default_directory_;
};

}  // namespace BVC
