// Whether another open holds a lock on a host file: the check behind the
// sharing violations of the file calls.
#pragma once

#include <string>

#include "files/root_walk.h"

namespace platform::files {

// Tries the lock without waiting on an open of its own; a file that cannot
// be opened (missing, unreadable, a link, a folder) counts as not in use.
bool HostFileInUse(const std::string& host_path);
// The same for the entry of a place the walk found (the entry itself).
bool EntryInUse(const Place& place);

}  // namespace platform::files
