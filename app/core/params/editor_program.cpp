// The external editor's checks, shared by the parameter file reader and the
// parameter dialog.
#include "core/params/editor_program.h"

#include <filesystem>
#include <string>
#include <system_error>

bool IsExecutableFile(std::string_view path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(std::string(path), error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  using std::filesystem::perms;
  return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
         perms::none;
}

bool IsEditorProgram(std::string_view path) { return path.ends_with("exe") || IsExecutableFile(path); }
