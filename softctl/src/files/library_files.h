// The controller's own files (parameter file, its backup, the ramp file):
// they lie in the library's folder, the folder of libtvlink.so, found with
// the platform layer's case-insensitive lookup; new files get upper-case
// names. Whole files are read and replaced here, a replacement always going
// through a new file that is renamed over the old one only once it was
// written and flushed without error; every write, rename and delete goes
// through the platform's write gateway (platform/program_files.h), and each
// file is the library's own (platform::OpenOwnFile's rules): a link in its
// place is removed, never followed, read or renamed into place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tvlink {

// The folder of the library's files, with a trailing '/'.
std::string library_folder();
// Tests lay out a folder of their own; an empty path restores the library's.
void set_library_folder(const std::string& folder);

// The path of a file of that name in folder (a folder with a trailing '/'),
// resolved as the platform resolves every program file.
std::string library_file_path(const std::string& folder, std::string_view name);

// No file of the library's is longer than this by far (a parameter file
// holds a few kilobytes): a longer one is none of its files, and is never
// read into memory.
inline constexpr std::size_t kLongestLibraryFileBytes = std::size_t{16} << 20;

// Every byte of the library's file; nullopt when there is none, it cannot
// be read, or it is longer than kLongestLibraryFileBytes.
std::optional<std::string> read_library_file(const std::string& path);
bool library_file_exists(const std::string& path);
// Writes bytes to a new file beside path, checking every write and the
// flush, then renames it to path (platform::ReplaceFileBytes); a stale
// entry at temporary_path, the name the temporary once had, goes first. On
// failure the new file is removed and path is left as it was.
bool replace_library_file(const std::string& path, const std::string& temporary_path, std::string_view bytes);
// Deletes the library's file (or a link itself, never what it points to).
void delete_library_file(const std::string& path);
// Renames the library's file; a link at from is removed, never renamed.
bool rename_library_file(const std::string& from, const std::string& to);

}  // namespace tvlink
