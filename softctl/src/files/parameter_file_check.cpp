// Validity check, restore and backup of the parameter file.
#include "files/parameter_file_check.h"

#include <algorithm>
#include <optional>

#include "files/library_files.h"
#include "files/parameter_file.h"

namespace tvlink {
namespace {

bool is_control_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 && c != '\n' && c != '\r';
}

bool file_valid(const std::string& path) {
  const std::optional<std::string> bytes = read_library_file(path);
  return bytes && parameter_file_bytes_valid(*bytes);
}

}  // namespace

bool parameter_file_bytes_valid(std::string_view bytes) {
  return bytes.size() >= kMinimumParameterFileBytes && std::none_of(bytes.begin(), bytes.end(), is_control_byte);
}

bool check_parameter_files(const std::string& folder) {
  auto path = [&folder](const char* name) { return library_file_path(folder, name); };
  // A write that stopped before its rename left TVLINK.SY: it is the file
  // only where no TVLINK.SYS exists. A link at the temporary's name is
  // removed here, never renamed into place nor read.
  if (library_file_exists(path(kParameterFileName))) {
    delete_library_file(path(kParameterFileTemporaryName));
  } else {
    rename_library_file(path(kParameterFileTemporaryName), path(kParameterFileName));
  }
  // The backup's temporary is never a file to recover.
  delete_library_file(path(kParameterBackupTemporaryName));

  bool file_ok = file_valid(path(kParameterFileName));
  const bool backup_ok = file_valid(path(kParameterBackupName));
  if (!file_ok && backup_ok) {
    // A valid backup holds no byte the copy would have to leave out.
    const std::optional<std::string> backup = read_library_file(path(kParameterBackupName));
    file_ok = backup && replace_library_file(path(kParameterFileName), path(kParameterFileTemporaryName), *backup);
  }
  if (file_ok) {
    const std::optional<std::string> bytes = read_library_file(path(kParameterFileName));
    if (bytes) replace_library_file(path(kParameterBackupName), path(kParameterBackupTemporaryName), *bytes);
  }
  return file_ok;
}

}  // namespace tvlink
