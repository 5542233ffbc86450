// Finding and removing a stale uninstall entry and its Start Menu folder.
#include "stale_entry.h"

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "removal.h"

namespace retrax {
namespace {

// Looks through the machine's uninstall keys for the first whose command contains the log
// argument, and handles that one alone. When the log named in the command can be opened, the entry
// is left as it is; otherwise a yes from the user leads to removeEntry. That deletes a fixed list
// of values, then the key if nothing is left in it, and then offers the Start Menu folder. The
// folder's name comes from the registry, so it must pass staysBelow and a link test before files
// are deleted.
constexpr std::size_t kMaxUninstallString = 259;

constexpr const char* kEntryValues[] = {"Contact",   "DisplayName", "DisplayVersion",  "ProductId",    "Publisher",
                                        "Readme",    "RegOwner",    "UninstallString", "URLInfoAbout", "URLUpdateInfo"};

// A missing value and one that is not a string both come back empty, so callers test for empty
// only. The cut also keeps a folder name short enough for the question buffer in removeEntry.
std::string stringValue(const std::string& key, const char* name) {
  platform::RegValueData data;
  if (platform::GetRegistry().QueryValue(platform::RegHive::LocalMachine, key, name, data) != platform::RegResult::Ok) {
    return {};
  }
  return data.AsString().value_or(std::string()).substr(0, kMaxUninstallString);
}

bool ask(const std::string& text) {
  return platform::ShowMessageBox({"Question", text, platform::MbIcon::Question, platform::MbButtons::YesNo, true}) ==
         platform::MbResult::Yes;
}

// "Retrax <log path>": the text after the first blank that follows "Retrax".
std::string logPathNamedIn(const std::string& uninstallString) {
  // "C:\Tools\Retrax.exe C:\My App\setup.log" gives "C:\My App\setup.log": the rest of the command
  // is taken whole, so blanks in the path survive.
  const std::size_t retrax = uninstallString.find("Retrax");
  if (retrax == std::string::npos) return {};
  const std::size_t blank = uninstallString.find(' ', retrax);
  return blank == std::string::npos ? std::string() : uninstallString.substr(blank + 1);
}

bool readable(const std::string& path) {
  // Opening with kOpenExisting makes this a pure test: a missing log is not created by asking for
  // it.
  const platform::FileHandle file = platform::OpenWindowsFile(path, false, platform::FileCreation::kOpenExisting);
  platform::CloseWindowsFile(file);
  return file != platform::kNoFile;
}

// A folder name from the registry must stay below the programs folder.
bool staysBelow(const std::string& name) {
  if (name.empty() || name.find(':') != std::string::npos || name.starts_with('\\') || name.starts_with('/')) {
    return false;
  }
  std::size_t start = 0;
  // Checks the name piece by piece: "Games\..\.." fails at its second piece, while "a..b" is one
  // piece and passes. A trailing separator leaves one empty last piece, which start <= size still
  // allows for.
  for (std::size_t end; start <= name.size(); start = end + 1) {
    end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
  }
  return true;
}

// Deletes the files directly in the folder (sub-folders stay), then the folder when empty.
void emptyStartMenuFolder(const std::string& folder) {
  // The link test gets a made-up child name, so that the folder itself is among the parents of the
  // tested path.
  if (platform::WindowsPathCrossesLink(folder + "\\x")) return;
  platform::WindowsFileSearch search;
  for (bool found = search.First(folder + "\\*.*"); found; found = search.Next()) {
    if ((search.Current().attributes & platform::kFileAttributeDirectory) == 0) {
      platform::DeleteWindowsFile(folder + "\\" + search.Current().name);
    }
  }
  platform::RemoveWindowsDirectory(folder);
}

void removeEntry(const std::string& key, const UninstallVariables& variables) {
  // Read before anything is deleted, because the key may be gone a few lines further down.
  const std::string startMenu = stringValue(key, "StartMenuFolder");
  platform::Registry& registry = platform::GetRegistry();
  for (const char* name : kEntryValues) registry.DeleteValue(platform::RegHive::LocalMachine, key, name);
  platform::RegKeyInfo info;
  // A sub-key or a value outside kEntryValues keeps the key in place.
  if (registry.QueryKeyInfo(platform::RegHive::LocalMachine, key, info) == platform::RegResult::Ok &&
      info.sub_key_count == 0 && info.value_count == 0) {
    registry.DeleteKey(platform::RegHive::LocalMachine, key, false);
  }
  if (startMenu.empty()) return;
  char question[600];
  std::snprintf(question, sizeof question, "Do you want to delete the Start Menu folder \"%s\" as well ?",
                startMenu.c_str());
  if (!ask(question) || !staysBelow(startMenu)) return;
  for (const char* programs : {"COMMON_PROGRAMSDIR", "PROGRAMSDIR"}) {
    const std::string base = variables.lookupNarrow(programs);
    // An unset variable is skipped; with an empty base the bare name would be taken as a relative
    // path.
    if (!base.empty()) emptyStartMenuFolder(base + startMenu);
  }
}

}  // namespace

bool removeStaleUninstallEntry(std::string_view logArgument, const UninstallVariables& variables) {
  platform::Registry& registry = platform::GetRegistry();
  std::string name;
  for (uint32_t i = 0; registry.EnumSubKey(platform::RegHive::LocalMachine, kUninstallKey, i, name) ==
                       platform::RegResult::Ok;
       ++i) {
    const std::string key = std::string(kUninstallKey) + "\\" + name;
    const std::string uninstallString = stringValue(key, "UninstallString");
    // The match is case-sensitive and an empty argument would match any command; openLogFile calls
    // only with an argument that contains "Uninstall".
    if (uninstallString.find(logArgument) == std::string::npos) continue;
    const std::string namedLog = logPathNamedIn(uninstallString);
    if (!namedLog.empty()) std::fprintf(stderr, "%s\r\n", namedLog.c_str());  // the debugger output
    if (readable(namedLog)) return true;
    char question[600];
    std::snprintf(question, sizeof question,
                  "The uninstall file for \"%s\" is missing. The application might have been deleted already. "
                  "Do you want to remove the Uninstall link now ?",
                  name.c_str());
    if (ask(question)) removeEntry(key, variables);
    // Also reached after a no, so that the caller does not add its own warning about the log.
    // Returning here also means the enumeration never goes on with indexes shifted by a deleted
    // key.
    return true;
  }
  return false;
}

}  // namespace retrax
