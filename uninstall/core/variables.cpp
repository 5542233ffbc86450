// The variable list and the folders it is filled with.
#include "variables.h"

#include <algorithm>
#include <cstring>

#include "platform/registry.h"
#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "utf16_text.h"

namespace retrax {
namespace {

// Keeps named texts in a linked list behind one mutex, each node holding its value twice: as
// UTF-16 and as the narrowed copy. Setting a name finds its node or adds one, then rewrites both
// buffers under the lock; lookups take the same lock and cut names the same way. The fill step
// gathers directories, registry values and shell folders from the platform and stores them through
// the ordinary setter.
std::string_view cutName(std::string_view name) { return name.substr(0, kMaxVariableName); }

std::u16string withBackslash(std::string folder) {
  // An empty folder stays empty; a lone backslash would read as the root of a drive. "C:\" is not
  // given a second one.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return widenText(folder);
}

std::string registryString(std::string_view key, std::string_view name) {
  platform::RegValueData data;
  if (platform::GetRegistry().QueryValue(platform::RegHive::LocalMachine, key, name, data) != platform::RegResult::Ok) {
    return {};
  }
  // A value that has no string form ends like a failed query, as an empty text.
  return data.AsString().value_or(std::string());
}

struct ShellFolderVariable {
  const char* name;
  int csidl;
};

constexpr ShellFolderVariable kShellFolders[] = {
    {"COMMON_DESKTOPDIR", platform::kCsidlCommonDesktopDirectory},
    {"DESKTOPDIR", platform::kCsidlDesktopDirectory},
    {"FONTSDIR", platform::kCsidlFonts},
    {"COMMON_PROGRAMSDIR", platform::kCsidlCommonPrograms},
    {"PROGRAMSDIR", platform::kCsidlPrograms},
    {"COMMON_STARTMENUDIR", platform::kCsidlCommonStartMenu},
    {"STARTMENUDIR", platform::kCsidlStartMenu},
    {"COMMON_STARTUPDIR", platform::kCsidlCommonStartup},
    {"STARTUPDIR", platform::kCsidlStartup},
};

}  // namespace

template <typename Nodes>
auto* UninstallVariables::find(Nodes& nodes, std::string_view name) {
  // Stored names are cut to 29 characters, so the search has to cut too. Two names that share
  // their first 29 characters therefore share one node.
  const std::string_view cut = cutName(name);
  for (auto& node : nodes) {
    if (cut == node.name) return &node;
  }
  // The cast gives both returns the same pointer type, which the deduced return type requires.
  // decltype does not evaluate front(), so an empty list is fine.
  return static_cast<decltype(&nodes.front())>(nullptr);
}

int32_t UninstallVariables::setVariable(const char* name, const char16_t* value) {
  // Checked first because a string view must not be built from a null pointer.
  if (name == nullptr || value == nullptr) return 0;
  setVariable(std::string_view(name), std::u16string_view(value));
  return 1;
}

void UninstallVariables::setVariable(std::string_view name, std::u16string_view value) {
  const std::lock_guard lock(mutex_);
  Node* node = find(nodes_, name);
  if (node == nullptr) {
    // List nodes keep their address when others are added, which is what keeps the pointers from
    // lookupVariable valid.
    node = &nodes_.emplace_front();
    const std::string_view cut = cutName(name);
    // The node starts zeroed and the cut leaves at least one byte free, so the name is terminated.
    std::memcpy(node->name, cut.data(), cut.size());
  }
  value = value.substr(0, kMaxVariableValue);
  // Clearing the whole buffer removes the tail of a longer earlier value and supplies the
  // terminator, since at most 259 of the 260 places are filled.
  std::fill(std::begin(node->value), std::end(node->value), u'\0');
  std::memcpy(node->value, value.data(), value.size() * sizeof(char16_t));
  const std::string narrow = narrowText(value);
  std::fill(std::begin(node->narrow), std::end(node->narrow), '\0');
  std::memcpy(node->narrow, narrow.data(), std::min(narrow.size(), kMaxVariableValue));
}

const char16_t* UninstallVariables::lookupVariable(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  const Node* node = find(nodes_, name);
  return node != nullptr ? node->value : u"";
}

std::string UninstallVariables::lookupNarrow(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  const Node* node = find(nodes_, name);
  return node != nullptr ? std::string(node->narrow) : std::string();
}

void fillVariables(UninstallVariables& variables) {
  const std::string windows = platform::WindowsDirectory();
  variables.setVariable("WINDIR", withBackslash(windows));
  // Takes "C:" from "C:\Windows", without the backslash that the folder values get.
  variables.setVariable("WINDRIVE", widenText(windows.substr(0, 2)));
  variables.setVariable("WINSYSDIR", withBackslash(platform::SystemDirectory()));
  variables.setVariable("TEMPDIR", withBackslash(platform::TempPath()));
  variables.setVariable("PROGRAMFILESDIR", withBackslash(registryString(platform::kCurrentVersionKey, "ProgramFilesDir")));
  variables.setVariable("COMMONFILESDIR", withBackslash(registryString(platform::kCurrentVersionKey, "CommonFilesDir")));
  for (const ShellFolderVariable& folder : kShellFolders) {
    variables.setVariable(folder.name, withBackslash(platform::SpecialFolderPath(folder.csidl)));
  }
  // The first version with a path wins, so 9.0 is preferred when several are installed.
  for (const char* version : {"9.0", "8.0", "7.0"}) {
    const std::string office =
        registryString("Software\\Microsoft\\Office\\" + std::string(version) + "\\Common\\Installroot", "Path");
    if (!office.empty()) {
      variables.setVariable("MSOFFICEDIR", withBackslash(office));
      break;
    }
  }
}

}  // namespace retrax
