// A run of file operations that remembers the folders it has listed, so that
// finding a name without regard to case (FindFileNoCase) does not read the
// whole folder again for every new file: an install that copies n files into
// one folder reads it once, not n times.
#pragma once

#include <optional>
#include <string>

namespace platform {

// While one lives, FindFileNoCase on its thread answers from the listings it
// took. A name found there is checked on the disk before it is used (a stale
// one makes the folder be read again); a name not found is taken as new and
// remembered in the spelling first asked for, as the caller creates it so. A
// name that another process gives a folder meanwhile in another case is not
// seen until the run ends, as it would not be a moment later without one.
// Runs do not nest: an inner one leaves the outer in place.
class FolderListingRun {
 public:
  FolderListingRun();
  ~FolderListingRun();
  FolderListingRun(const FolderListingRun&) = delete;
  FolderListingRun& operator=(const FolderListingRun&) = delete;

 private:
  bool owner_;
};

// For FindFileNoCase: the entry of folder (with its trailing '/') whose name
// equals name without regard to case, answered by the thread's run; nullopt
// when no run is active (the caller reads the folder itself). An empty
// string: no such entry.
std::optional<std::string> FindInFolderListing(const std::string& folder, const std::string& name);

}  // namespace platform
