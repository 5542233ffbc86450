// The folder a program was started in: the host's working folder, which is
// the program's current Windows directory when it lies on a drive of the
// Windows root.
#pragma once

#include <string>

namespace platform {

// Where a host folder lies against the Windows root.
enum class StartPlace {
  kOnDrive,       // on a drive folder of the root ("<root>/c/..."): it has a Windows path
  kInRootOffDrive,  // the root's own folder or one beside the drives (the hives): in the root, yet no Windows path
  kOutsideRoot,
};

struct StartFolder {
  std::string host_path;     // the host's working folder
  std::string windows_path;  // its Windows form ("C:\Kits\A"), empty off the root's drives
  StartPlace place = StartPlace::kOutsideRoot;
};

// Where the host folder lies against the root folder, both with their links
// resolved: only the drive folders ("<root>/c", ...) hold Windows paths.
StartFolder PlaceOfFolder(const std::string& host_folder, const std::string& root);

// The folder the process was started in. When it lies on a drive of the
// Windows root it becomes the current Windows directory (a program started
// by another one of the suite gets its working directory so); elsewhere the
// current directory stays as it was ("C:\" at start).
StartFolder AdoptStartFolder();

}  // namespace platform
