// The installer actions: what each logs and which primitives it calls.
#include <velinst/installer_actions.h>

#include <velinst/command_line.h>

#include <bvc/file_name.h>
#include <bvc/file_obj.h>
#include <bvc/reg_key.h>
#include <bvc/string_vector.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/windows_errors.h"
#include "platform/windows_files.h"

namespace velinst {
namespace {

// The names of the folder's entries that match the mask, files or folders.
std::vector<std::string> entries(const BVC::String& folder, const BVC::String& mask, bool directories) {
  std::vector<std::string> names;
  platform::WindowsFileSearch search;
  for (bool found = search.First(joinedPath(folder, mask).text()); found; found = search.Next()) {
    const platform::WindowsFindData& entry = search.Current();
    // A link to a folder is never followed: it goes with its parent.
    if ((entry.attributes & platform::kFileAttributeReparsePoint) != 0 && directories) continue;
    if (((entry.attributes & platform::kFileAttributeDirectory) != 0) == directories) names.push_back(entry.name);
  }
  return names;
}

const char* rootText(std::uint32_t root) {
  static thread_local BVC::String name;
  name = BVC::RegKey::rootName(root);
  return name.text();
}

// True when the folder is a symbolic link or is reached through one: a
// deletion never lists it, as the link may lead out of the Windows root.
bool leadsThroughLink(InfInstaller& runner, const BVC::String& folder) {
  if (!platform::WindowsPathCrossesLink(joinedPath(folder, "*").text())) return false;
  runner.log("    (Folder '%s' is a symbolic link or lies behind one, not followed!)\n", folder.text());
  return true;
}

}  // namespace

BVC::String joinedPath(const BVC::String& directory, const BVC::String& name) {
  return BVC::FileName(directory).append(name);
}

bool folderHasFileMatching(const BVC::String& folder, const BVC::String& mask) {
  return !entries(folder, mask, false).empty();
}

bool needsVersionCheck(const BVC::String& target) {
  const BVC::String lower = BVC::toLowerString(target);
  for (const char* extension : {".dll", ".sys", ".vxd", ".exe"}) {
    if (std::strstr(lower.text(), extension) != nullptr) return true;
  }
  return false;
}

ExtractCabAction::~ExtractCabAction() { BVC::Directory(BVC::FileName(targetDir_)).remove(true); }

bool ExtractCabAction::execute() {
  if (done_) return true;
  runner().log("\nExtracting file(s) from CAB file '%s':\n", cabinet_.text());
  const BVC::Directory target{BVC::FileName(targetDir_)};
  target.create(true);
  runner().extractCab(cabinet_, target.fullPath());
  done_ = true;
  runner().enqueue(this, 230);
  return false;
}

bool DelFileGroupAction::execute() {
  runner().log("\nDeleting file(s) with file mask '%s':\n", mask_.text());
  if (leadsThroughLink(runner(), directory_)) return true;
  for (const std::string& name : entries(directory_, mask_, false)) {
    const BVC::String path = joinedPath(directory_, name.c_str());
    runner().log("  %s\n", path.text());
    runner().deleteFile(path);
  }
  return true;
}

bool DelFileAction::execute() {
  if (isNewGroup(*this)) runner().log("\nDeleting file(s):\n");
  runner().log("  %s\n", path_.text());
  runner().deleteFile(path_);
  return true;
}

bool RenFileAction::execute() {
  if (isNewGroup(*this)) runner().log("\nRenaming file(s) to destination:\n");
  runner().log("  %s\n", newName_.text());
  runner().renameFile(path_, newName_);
  return true;
}

bool CleanDirAction::execute() {
  // Below rank 1 the rank space ends: the rest of the tree is erased at once.
  // A link in the directory's place is not expanded: clearDirectory removes it as a link.
  if (erase_ && !expanded_ && currentRank() > 1 && !leadsThroughLink(runner(), directory_)) {
    for (const std::string& name : entries(directory_, "*.*", true)) {
      runner().enqueue(new CleanDirAction(runner(), joinedPath(directory_, name.c_str()), true), currentRank() - 1);
    }
    expanded_ = true;
    runner().enqueue(this, currentRank());
    return false;
  }
  runner().log("\nCleaning directory '%s': %s.\n", directory_.text(), erase_ ? "ERASE" : "CLEAN");
  runner().clearDirectory(directory_, erase_);
  return true;
}

bool CopyFileGroupAction::execute() {
  runner().log("\nCopying file(s) with file mask '%s':\n", mask_.text());
  // A mask that matches nothing in the kit copies nothing: kits list
  // optional files by masks.
  for (const std::string& name : entries(sourceDir_, mask_, false)) {
    const BVC::String target = joinedPath(targetDir_, name.c_str());
    runner().log("  %s\n", target.text());
    runner().copyFile(target, joinedPath(sourceDir_, name.c_str()), needsVersionCheck(target));
  }
  return true;
}

bool CopyFileAction::execute() {
  if (isNewGroup(*this)) runner().log("\nCopying file(s) to destination:\n");
  runner().log("  %s\n", target_.text());
  runner().copyFile(target_, source_, needsVersionCheck(target_));
  return true;
}

bool AddLinkAction::execute() {
  if (isNewGroup(*this)) runner().log("\nCreating link(s) to file(s):\n");
  runner().log("  '%s' to:\n    %s\n", BVC::FileName(linkFile_).fileNamePart().text(), target_.text());
  runner().createLink(target_, description_, linkFile_, arguments_);
  return true;
}

bool DelRegAction::execute() {
  if (isNewGroup(*this)) runner().log("\nDeleting registry entry(s):\n");
  runner().log("  %s\\%s\n", rootText(root_), key_.text());
  if (!name_.isEmpty()) runner().log("    \"%s\"\n", name_.text());
  runner().deleteRegEntry(root_, key_, name_);
  return true;
}

bool CleanRegAction::execute() {
  runner().log("\nCleaning registry node '%s': %s.\n", key_.text(), erase_ ? "ERASE" : "CLEAN");
  runner().clearRegKey(root_, key_, erase_);
  return true;
}

bool AddRegAction::execute() {
  if (isNewGroup(*this)) runner().log("\nInserting registry entry(s):\n");
  runner().log("  %s\\%s\n", rootText(root_), key_.text());
  runner().log("    \"%s\"=\"%s\"\n", name_.text(), value_.text());
  runner().addRegValue(root_, key_, name_, value_);
  return true;
}

bool DelSvcAction::execute() {
  if (isNewGroup(*this)) runner().log("\nDeleting service(s):\n");
  runner().log("  \"%s\"\n", name_.text());
  runner().deleteService(name_, false);
  return true;
}

bool AddSvcAction::execute() {
  if (isNewGroup(*this)) runner().log("\nCreating service(s):\n");
  runner().log("  \"%s\" (%s)\n", name_.text(), displayName_.text());
  runner().log("    %s\n", binaryPath_.text());
  if (!dependencies_.empty()) runner().log("    after %s\n", BVC::joinStrings(dependencies_, ",").text());
  runner().createService(name_, displayName_, binaryPath_, types_, false, dependencies_);
  return true;
}

bool UserExecAction::execute() {
  // The program and its arguments are split as Windows splits a command line:
  // "setup.exe /q" runs setup.exe with the argument /q, and a quoted program
  // path keeps its blanks.
  const BVC::String& command = command_;
  runner().log("\nExecuting user program '%s':\n", command.text());
  const std::uint32_t process = startCommandLine(command.text());
  if (process != 0) {
    runner().log("  ...started,\n");
    if (waitForEnd(process)) {
      runner().log("  ...exit.\n");
    } else {
      runner().log("\n  Error during waiting for program '%s':\n", command.text());
    }
  } else {
    runner().log("  Cannot start program '%s':\n", command.text());
    // The program's work is not done: the run must not end as a success.
    runner().reportError(BVC::codeWithSystemError(BVERROR_FUNCTION_FAILED, platform::LastError()),
                         "Cannot start program '%s'.", command.text());
  }
  runner().log("\n");
  return true;
}

}  // namespace velinst
