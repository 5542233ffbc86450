// Shell links as small text files, replaced atomically.
#include <string>

#include "files/root_walk.h"
#include "files/write_gateway.h"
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
  if (host.empty()) return false;
  std::string text = "[Shell Link]\r\n";
  AppendLine(text, "Target", link.target);
  AppendLine(text, "Arguments", link.arguments);
  AppendLine(text, "Description", link.description);
  // Through a link that leads out of the root: refused, as every write.
  const files::Place place = files::Locate(host, files::LastLink::kFollow);
  if (const int error_number = files::ReplaceWithBytes(place, text, {}); error_number != 0) {
    SetLastError(files::WindowsErrorOfWrite(error_number));
    return false;
  }
  return true;
}

}  // namespace platform
