// InstallFile: the legacy path's copy, rename and removal of a file.
#include <velinst/install_file.h>

#include "platform/file_in_use.h"
#include "platform/pending_file_operations.h"
#include "platform/windows_files.h"

namespace velinst {
namespace {

// Whether the file can be opened for writing now: no other program holds it.
bool writable(const std::string& path) { return legacyFileExists(path) && !platform::WindowsFileInUse(path); }

}  // namespace

InstallFile::InstallFile(LegacyState& state, const std::string& path)
    : BVC::File(BVC::FileName(path.c_str())), state_(state) {
  // Creating the object already changes the file on disk: a read-only mark would make later
  // writing, moving or deletion fail. this-> is needed because the parameter hides the method
  // path().
  if (legacyFileExists(this->path())) platform::SetWindowsFileReadOnly(this->path(), false);
}

bool InstallFile::copy(const BVC::FileName& target, bool overwrite) {
  const std::string source = path();
  if (!legacyFileExists(source)) return false;
  if (state_.driverVerTime) setTime(*state_.driverVerTime);
  const std::string to = target.text();
  // An older source is refused; an equal version is copied. The temporary InstallFile also clears
  // the target's read-only mark, so the tests and the copy below meet a writable file.
  if (legacyFileExists(to) && version() < InstallFile(state_, to).version()) {
    legacyAsk(state_, false, state_.showMessages, 4616, source.c_str());
    return false;
  }
  if (!legacyFileExists(to) || writable(to)) {
    // The copy is repeated for as long as legacyAsk answers true. Without overwrite, an existing
    // target makes it fail.
    while (!platform::CopyWindowsFile(source, to, !overwrite)) {
      if (!legacyAsk(state_, true, state_.showMessages, 4865, source.c_str(), to.c_str())) return false;
    }
    return true;
  }
  // The target is in use, so the new file waits beside it until the restart, with its last letter
  // replaced: "driver.sys" waits as "driver.sy~". True then means queued, not yet replaced.
  const std::string waiting = to.substr(0, to.size() - 1) + "~";
  if (!platform::CopyWindowsFile(source, waiting, false)) return false;
  platform::MoveWindowsFileAtRestart(waiting, to, overwrite);
  state_.rebootNeeded = true;
  legacyAsk(state_, false, state_.showMessages, 4612, source.c_str());
  return true;
}

bool InstallFile::rename(const BVC::FileName& newName, bool replace) {
  const std::string from = path();
  if (!legacyFileExists(from)) return false;
  std::string to = newName.text();
  // A bare name stays in the file's own folder: "new.sys" for "C:\a\old.sys" becomes
  // "C:\a\new.sys".
  if (to.find_first_of("\\/:") == std::string::npos) to = std::string(BVC::FileName(from.c_str()).parentPart().text()) + "\\" + to;
  if (writable(from) && (!legacyFileExists(to) || writable(to))) {
    while (!platform::MoveWindowsFile(from, to, replace)) {
      if (!legacyAsk(state_, true, state_.showMessages, 4867, from.c_str(), to.c_str())) return false;
    }
    // The object follows the file after a move done now. When the move waits for the restart it
    // keeps the old name, where the file still stands.
    setName(BVC::FileName(to.c_str()));
    return true;
  }
  platform::MoveWindowsFileAtRestart(from, to, replace);
  state_.rebootNeeded = true;
  legacyAsk(state_, false, state_.showMessages, 4614, from.c_str());
  return true;
}

bool InstallFile::remove() {
  const std::string file = path();
  if (!legacyFileExists(file)) return false;
  if (writable(file)) {
    while (!platform::DeleteWindowsFile(file)) {
      if (!legacyAsk(state_, true, state_.showMessages, 4866, file.c_str(), "")) return false;
    }
    return true;
  }
  // A file in use is queued for deletion, and true is returned as if it were gone.
  platform::MoveWindowsFileAtRestart(file, "", false);
  state_.rebootNeeded = true;
  legacyAsk(state_, false, state_.showMessages, 4613, file.c_str());
  return true;
}

}  // namespace velinst
