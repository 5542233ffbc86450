// Whether a write to a host path would land outside the Windows root through
// a symbolic link: the check in front of every call that writes.
#pragma once

#include <string>

namespace platform::files {

// True when the links on the way to the host path lead out of the Windows
// root; with follow_last the last component counts too (an open or a chmod
// follows it; an unlink, rename or mkdir works on the entry itself). A link
// that leads nowhere counts as leading out: where a write through it would
// land cannot be told. Links that stay inside the root are fine.
bool HostPathLeavesRoot(const std::string& host_path, bool follow_last);

// HostPathLeavesRoot, with access denied as the last error when it is true.
bool RefuseOutsideRoot(const std::string& host_path, bool follow_last);

}  // namespace platform::files
