// The keys and values of one hive in memory, with names that compare without
// regard to ASCII letter case.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace platform::registry_detail {

bool NamesEqual(std::string_view a, std::string_view b);

struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

struct RegTreeValue {
  std::string name;
  RegValueData data;
};

struct RegTreeKey {
  std::string name;
  // Sorted without regard to case: the enumeration order of sub-keys.
  std::map<std::string, std::unique_ptr<RegTreeKey>, NameLess> sub_keys;
  // In the order of creation: the enumeration order of values.
  std::vector<RegTreeValue> values;

  RegTreeKey* FindSubKey(std::string_view sub_name);
  RegTreeKey& SubKeyOrCreate(std::string_view sub_name, bool* created = nullptr);
  RegTreeValue* FindValue(std::string_view value_name);
  // Stores data under value_name; a new value goes to the end.
  void SetValue(std::string_view value_name, RegValueData data);
};

// The names of a key path, empty names skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path);

}  // namespace platform::registry_detail
