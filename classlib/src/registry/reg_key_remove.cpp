// RegKey: deleting keys, and clearing out empty ones from the bottom up.
#include <bvc/reg_key.h>

#include <string>

#include "registry/reg_store.h"

namespace BVC {

bool RegKey::remove(bool recursive) {
  if (isRoot() || !open(false)) return false;
  close();
  flags_ &= static_cast<std::uint8_t>(~kCountsKnown);
  const auto location = reg_store::locate(*this);
  return reg_store::store().DeleteKey(location->hive, location->path, recursive) == platform::RegResult::Ok;
}

bool RegKey::removeEmpty() {
  RegCounts known = counts();
  // A sub-key that removes itself lets the next one move up to its index.
  for (std::uint32_t index = 0; index < known.sub_keys; known = counts()) {
    const auto location = reg_store::locate(*this);
    std::string name;
    if (reg_store::store().EnumSubKey(location->hive, location->path, index, name) != platform::RegResult::Ok) break;
    RegKey sub_key(this, name.c_str());
    if (!sub_key.removeEmpty()) ++index;
  }
  return known.sub_keys == 0 && known.values == 0 && remove(false);
}

}  // namespace BVC
