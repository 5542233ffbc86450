// Fuzz target of the reader of the system's list of locks (/proc/locks):
// any text gives holders without a fault, each a process id above 0 and
// none twice.
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/lock_waits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  const std::vector<pid_t> holders = platform::FlockHoldersInListing(listing, makedev(0x08, 0x1f), 5678);
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (holders[i] <= 0 || std::count(holders.begin(), holders.end(), holders[i]) != 1) std::abort();
  }
  return 0;
}
