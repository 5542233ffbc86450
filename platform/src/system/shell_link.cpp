// Shell links as small text files, replaced atomically.
#include <string>

#include "base/posix_file.h"
#include "files/host_path_leaves_root.h"
#include "platform/shell.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

void AppendLine(std::string& text, std::string_view key, std::string_view value) {
  text += key;
  text += '=';
  for (const char c : value) text += c == '\r' || c == '\n' ? ' ' : c;
  text += "\r\n";
}

}  // namespace

bool SaveShellLink(std::string_view link_path, const ShellLink& link) {
  const std::string host = HostPathOf(link_path);
  if (host.empty() || files::RefuseOutsideRoot(host, true)) return false;
  std::string text = "[Shell Link]\r\n";
  AppendLine(text, "Target", link.target);
  AppendLine(text, "Arguments", link.arguments);
  AppendLine(text, "Description", link.description);
  if (const int error_number = posix_file::WriteFileAtomically(host, text); error_number != 0) {
    SetLastErrorFromErrno(error_number);
    return false;
  }
  return true;
}

}  // namespace platform
