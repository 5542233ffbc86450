// StringCounter and the reference counts of the installed products.
#include <velinst/string_counter.h>

#include <velinst/setup_errors.h>

#include <bvc/exceptions.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <algorithm>

namespace velinst {
namespace {

std::vector<std::string> registryList(const std::string& keyPath, const char* valueName) {
  BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kMakerKey), keyPath.c_str());
  if (!key.exists()) return {};
  BVC::RegValue value(key, valueName);
  const char* text = value.getString();
  if (text == nullptr || *text == '\0') return {};
  return splitText(text, ',');
}

// The keys on the way from the product to the key being counted: a record
// that names a key on its own way (a package named "Products" listing
// itself) would lead round for ever.
using KeyChain = std::vector<std::string>;

void countKey(const std::string& keyPath, LegacyCounters& counters, KeyChain& chain) {
  for (const std::string& earlier : chain) {
    if (equalsNoCase(earlier, keyPath)) {
      const std::string message = "The product record " + keyPath + " refers back to itself.";
      throw BVC::XError(message.c_str(), BVERROR_REGISTRY_FAILURE);
    }
  }
  chain.push_back(keyPath);
  for (const std::string& file : registryList(keyPath, "Files")) counters.files.add(file);
  if (containsNoCase(keyPath, "Products")) {
    for (const std::string& package : registryList(keyPath, "Packages")) {
      counters.packages.add(package);
      countKey("Installation\\Packages\\" + package, counters, chain);
    }
  } else if (containsNoCase(keyPath, "Packages")) {
    for (const std::string& driver : registryList(keyPath, "Drivers")) {
      counters.drivers.add(driver);
      countKey("Installation\\Drivers\\" + driver, counters, chain);
    }
  }
  chain.pop_back();
}

// Takes the item out when another product still uses the name; the count
// goes down in either case. True when it was taken out.
bool releaseShared(StringCounter& counter, const std::string& name) {
  const std::uint32_t count = counter.count(name);
  if (count == 0) return false;
  counter.release(name);
  return count > 1;
}

}  // namespace

std::size_t StringCounter::add(std::string_view name) {
  for (StringCounterItem& item : items_) {
    if (equalsNoCase(item.name, name)) {
      ++item.count;
      return items_.size();
    }
  }
  items_.push_back({1, std::string(name)});
  return items_.size();
}

void StringCounter::release(std::string_view name) {
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const StringCounterItem& item) { return equalsNoCase(item.name, name); });
  if (found == items_.end()) return;
  if (found->count > 1) {
    --found->count;
  } else {
    items_.erase(found);
  }
}

std::uint32_t StringCounter::count(std::string_view name) const {
  for (const StringCounterItem& item : items_) {
    if (equalsNoCase(item.name, name)) return item.count;
  }
  return 0;
}

void countInstalledProducts(LegacyCounters& counters) {
  const BVC::_Vector<BVC::String> products = BVC::RegKey::subKeyNames("Installation\\Products");
  for (const BVC::String& product : products) {
    KeyChain chain;
    countKey(std::string("Installation\\Products\\") + product.text(), counters, chain);
  }
}

void protectSharedRegistry(ObsProf& profile, std::string_view section, LegacyCounters& counters) {
  countInstalledProducts(counters);
  const ObsProfSection* start = profile.section(section);
  if (start == nullptr) return;
  for (const auto& entry : start->items()) {
    if (entry->key() != "DelReg") continue;
    for (const std::string& name : splitText(entry->valueText(), ',')) {
      ObsProfSection* delReg = profile.section(name);
      if (delReg == nullptr) continue;
      std::vector<const ObsProfItem*> shared;
      for (const auto& item : delReg->items()) {
        const std::string text = item->valueText();
        const std::size_t slash = text.rfind('\\');
        const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
        bool keep = false;
        if (containsNoCase(text, "Packages")) keep = releaseShared(counters.packages, last) || keep;
        if (containsNoCase(text, "Drivers")) keep = releaseShared(counters.drivers, last) || keep;
        if (keep) shared.push_back(item.get());
      }
      for (const ObsProfItem* item : shared) delReg->remove(item);
    }
  }
}

}  // namespace velinst
