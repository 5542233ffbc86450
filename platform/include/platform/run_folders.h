// Folders a run makes in TEMP for its own use ("BV_%04X") and removes at its
// end. A killed run leaves its folders behind; each therefore carries a
// claim beside it, "<folder>.lock", locked while its run lives, so that a
// later run can tell a dead run's folder from a live one's and remove it.
#pragma once

#include <string>

namespace platform {

// The claim of one folder name, held until the object goes. Taken before
// the folder is made, so that no moment shows the folder without a live
// claim; dropped after the owner removed the folder.
class RunFolderClaim {
 public:
  RunFolderClaim() = default;
  ~RunFolderClaim();
  RunFolderClaim(const RunFolderClaim&) = delete;
  RunFolderClaim& operator=(const RunFolderClaim&) = delete;

  // Claims the folder (a Windows path in TEMP); false when a live run
  // claims it already, or the claim cannot be written.
  bool Take(const std::string& windows_folder);
  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
  std::string claim_path_;
};

// Removes from TEMP every "BV_" folder whose claim says its run is gone: a
// claim nobody holds, written in full. A folder whose claim a run holds, and
// every folder without a claim (made by another program, or one that waits
// for the next start of Windows), stays. Nothing is removed when TEMP lies
// behind a symbolic link. Returns how many folders went.
int RemoveFoldersOfDeadRuns();

}  // namespace platform
