// The in-memory hive: lookup by name without regard to ASCII letter case.
#include "registry/registry_tree.h"

#include "base/ascii_case.h"

namespace platform::registry_detail {
namespace {

// Compares names with ASCII letters folded and builds the in-memory hive on that rule. Sub-keys
// are found through the map ordered by NameLess, values by a linear scan with NamesEqual, so the
// two must agree on which names are equal. Creating and setting look for an existing entry first,
// which keeps two spellings of one name from becoming two entries; the spelling stored first
// stays.
unsigned char FoldCase(char c) { return static_cast<unsigned char>(base::AsciiUpper(c)); }

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) { return base::EqualsIgnoringAsciiCase(a, b); }

bool NameLess::operator()(std::string_view a, std::string_view b) const {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    // Folding to upper case decides where punctuation lands: '_' (0x5F) comes after 'B' (0x42), so
    // "a_" sorts after "AB".
    const unsigned char left = FoldCase(a[i]);
    const unsigned char right = FoldCase(b[i]);
    if (left != right) return left < right;
  }
  return a.size() < b.size();
}

RegTreeKey* RegTreeKey::FindSubKey(std::string_view sub_name) {
  const auto found = sub_keys.find(sub_name);
  return found == sub_keys.end() ? nullptr : found->second.get();
}

RegTreeKey& RegTreeKey::SubKeyOrCreate(std::string_view sub_name, bool* created) {
  if (RegTreeKey* existing = FindSubKey(sub_name)) {
    if (created != nullptr) *created = false;
    return *existing;
  }
  auto key = std::make_unique<RegTreeKey>();
  key->name = std::string(sub_name);
  // This reference outlives the move below, because only the pointer goes into the map and the key
  // object stays where it is.
  RegTreeKey& added = *key;
  sub_keys.emplace(added.name, std::move(key));
  if (created != nullptr) *created = true;
  return added;
}

RegTreeValue* RegTreeKey::FindValue(std::string_view value_name) {
  for (RegTreeValue& value : values) {
    if (NamesEqual(value.name, value_name)) return &value;
  }
  return nullptr;
}

void RegTreeKey::SetValue(std::string_view value_name, RegValueData data) {
  if (RegTreeValue* existing = FindValue(value_name)) {
    existing->data = std::move(data);
    return;
  }
  values.push_back({std::string(value_name), std::move(data)});
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t separator = path.find('\\');
    // The names are views into the caller's text, which must outlive them. When no separator is
    // left, npos makes substr take the whole rest.
    const std::string_view name = path.substr(0, separator);
    if (!name.empty()) names.push_back(name);
    if (separator == std::string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
  return names;
}

}  // namespace platform::registry_detail
