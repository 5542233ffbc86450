// Placing the files of a cabinet below a Windows folder: each is written to
// a new file beside its place and renamed there only once it is complete.
#include <velinst/cabinet.h>

#include <bvc/file_name.h>
#include <bvc/file_obj.h>

#include <algorithm>

#include "platform/windows_files.h"

namespace velinst {

// A handle still open means that begin was not followed by finish: the partial file is closed and
// removed.
FolderCabinetSink::~FolderCabinetSink() {
  if (handle_ == platform::kNoFile) return;
  platform::CloseWindowsFile(handle_);
  platform::DeleteWindowsFile(partial_);
}

// Creates the missing folders and the temporary file in the target's own folder, so finish only
// has to rename it. On failure nothing stays open.
bool FolderCabinetSink::begin(const CabinetFileInfo& file) {
  std::string name = file.name;
  std::replace(name.begin(), name.end(), '/', '\\');
  BVC::FileName target(folder_.c_str());
  target.append(name.c_str());
  BVC::FileName directory(target);
  directory.popLastComponent();
  if (!BVC::Directory(directory).create(true)) return false;
  target_ = target.text();
  if (platform::CreateTempWindowsFile(directory.text(), "BV_", partial_) == 0) return false;
  handle_ = platform::OpenWindowsFile(partial_, true, platform::FileCreation::kCreateAlways);
  if (handle_ != platform::kNoFile) return true;
  // finish will not run after a failed begin, so the temporary file has to go here.
  platform::DeleteWindowsFile(partial_);
  return false;
}

// Writes pieces of at most 1 MB and advances by what was really written. A result of 0 counts as
// failure, as the loop would otherwise never end.
bool FolderCabinetSink::write(const char* bytes, std::size_t count) {
  while (count > 0) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(count, 1u << 20));
    const std::int64_t written = platform::WriteWindowsFile(handle_, bytes, piece);
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool FolderCabinetSink::finish(bool complete) {
  platform::CloseWindowsFile(handle_);
  // Tells the destructor that nothing is pending.
  handle_ = platform::kNoFile;
  // The rename needs the handle closed first; an incomplete file never reaches its target name.
  if (complete && platform::MoveWindowsFile(partial_, target_, true)) return true;
  platform::DeleteWindowsFile(partial_);
  return false;
}

}  // namespace velinst
