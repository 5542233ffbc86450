// The library's folder and whole-file access to the files in it.
#include "files/library_files.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "platform/program_files.h"

namespace tvlink {
namespace {

std::mutex g_folder_mutex;
std::string g_folder_override;
// Any object of the library will do to ask which file it was loaded from.
const char g_location_marker = 0;

std::string with_trailing_slash(std::string folder) {
  if (folder.empty()) return "./";
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

// The folder of the shared object this code was linked into.
std::string own_object_folder() {
  Dl_info info{};
  if (dladdr(&g_location_marker, &info) == 0 || info.dli_fname == nullptr) {
    return "./";
  }
  const std::filesystem::path object = std::filesystem::absolute(info.dli_fname).lexically_normal();
  return with_trailing_slash(object.parent_path().string());
}

// Found while the library loads: a relative name the loader recorded still
// means the working folder of that moment.
const std::string g_object_folder = own_object_folder();

}  // namespace

std::string library_folder() {
  {
    std::lock_guard lock(g_folder_mutex);
    if (!g_folder_override.empty()) return g_folder_override;
  }
  return g_object_folder;
}

void set_library_folder(const std::string& folder) {
  std::lock_guard lock(g_folder_mutex);
  g_folder_override = folder.empty() ? std::string() : with_trailing_slash(folder);
}

std::string library_file_path(const std::string& folder, std::string_view name) {
  return platform::ResolveFileName(folder + std::string(name));
}

std::optional<std::string> read_library_file(const std::string& path) {
  return platform::ReadOwnFile(path, kLongestLibraryFileBytes);
}

bool library_file_exists(const std::string& path) { return platform::OwnFileExists(path); }

bool replace_library_file(const std::string& path, const std::string& temporary_path, std::string_view bytes) {
  return platform::ReplaceFileBytes(path, temporary_path, bytes);
}

void delete_library_file(const std::string& path) { platform::DeleteOwnFile(path); }

bool rename_library_file(const std::string& from, const std::string& to) { return platform::RenameOwnFile(from, to); }

}  // namespace tvlink
