// File hand-over between instances and the outside program's transfer file.
#include "core/program/file_hand_over.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/program/job_file_load.h"
#include "core/seams/main_view.h"
#include "platform/program_files.h"

// Starting at 0, which differs from nearly any real stamp, makes a transfer file already present
// at start load on the first poll with the program active.
int32_t gLastTransferAge = 0;

namespace {

constexpr const char* kTransferNote = "Quarn file";

// The editor's state as last set by the transfer-file poll; the window
// starts with it enabled.
bool gEditorEnabled = true;

// The poll calls this on every idle tick, so only a change of state is passed on to the two
// controls.
void SetEditorEnabled(bool enabled) {
  if (enabled == gEditorEnabled) return;
  gEditorEnabled = enabled;
  SetMainEnabled("Editor1", enabled);
  SetMainEnabled("EditBtn", enabled);
}

// Normalizing works on the text alone: "/a/b/../c.nc" becomes "/a/c.nc". If the working folder
// cannot be determined, the path goes out as it was given.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace

void HandOverJobFile(const std::string& jobFile) {
  gOtherInstance = 1;
  const std::string handed = jobFile.empty() ? std::string(kNoHandOver) : AbsolutePath(jobFile);
  WriteSetting(setting::NewFile, 0, 0, handed.c_str());
}

void ClearHandOverMailbox() {
  // The other instance must not clear the mailbox, or it would wipe out the path it has just left
  // there.
  if (!gOtherInstance) WriteSetting(setting::NewFile, 0, 0, kNoHandOver);
}

void PollFileHandOver() {
  // While the program is in the background the mailbox is not read, so a waiting file stays there
  // until the window is active again.
  if (!MainView().IsApplicationActive()) return;
  char handed[kSettingTextSize] = {};
  if (!ReadSetting(setting::NewFile, nullptr, nullptr, handed)) return;
  if (std::strcmp(handed, kNoHandOver) == 0) return;
  // Emptied before the file is checked or loaded, so the next tick does not take the same entry
  // again, even when the file is missing.
  WriteSetting(setting::NewFile, 0, 0, kNoHandOver);
  if (!FileExists(handed)) {
    gJobFile.clear();
    return;
  }
  ProtocolNote(handed);
  LoadJobFile(handed, "New file transfer");
}

int32_t FileAgeStamp(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return -1;
  // Seconds and milliseconds folded into 32 bits: only compared for change.
  const auto stamp = static_cast<uint32_t>(static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000u +
                                           static_cast<uint64_t>(info.st_mtim.tv_nsec) / 1000000u);
  const auto age = static_cast<int32_t>(stamp);
  // -1 is reserved for "no file", so a stamp whose 32 bits happen to be all ones is reported as 0.
  return age == -1 ? 0 : age;
}

void PollTransferFile() {
  const auto found = platform::FindFileNoCase(gTmpFile);
  const std::string transferFile = found ? *found : gTmpFile;
  // An empty transfer file name counts as no file, without asking the file system.
  const int32_t age = gTmpFile.empty() ? -1 : FileAgeStamp(transferFile);
  if (age != -1 && age != gLastTransferAge && MainView().IsApplicationActive()) {
    if (FileExists(transferFile)) {
      ProtocolNote(kTransferNote);
      LoadJobFile(transferFile, kTransferNote);
    } else {
      gJobFile.clear();
    }
    // Stored only after an attempt made while active: a change that arrives in the background is
    // still picked up later, and a file already tried is left alone until it is rewritten.
    gLastTransferAge = age;
  }
  // Evaluated after a possible load, so it sees the new job name, and also while inactive. The
  // editor comes back once the transfer file disappears or another job is loaded.
  SetEditorEnabled(!(age != -1 && NamesTransferFile(gJobFile)));
}

void ResetFileHandOver() {
  gLastTransferAge = 0;
  // Only the remembered state changes; the controls themselves are not touched.
  gEditorEnabled = true;
}
