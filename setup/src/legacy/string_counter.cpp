// StringCounter and the reference counts of the installed products.
#include <velinst/string_counter.h>

#include <velinst/setup_errors.h>

#include <bvc/exceptions.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <algorithm>
#include <cctype>
#include <set>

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

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One product's walk through its records: the keys on the way from the
// product to the key being counted, and every key counted so far. A record
// that names a key on its own way (a package named "Products" listing
// itself) would lead round for ever; one that names the same keys again and
// again (each package listing the next ones several times) would be walked
// once per path, exponentially often. Each key of a product counts once.
struct ProductWalk {
  std::vector<std::string> chain;
  std::set<std::string> counted;  // lower case
};

void countKey(const std::string& keyPath, LegacyCounters& counters, ProductWalk& walk) {
  for (const std::string& earlier : walk.chain) {
    if (equalsNoCase(earlier, keyPath)) {
      const std::string message = "The product record " + keyPath + " refers back to itself.";
      throw BVC::XError(message.c_str(), BVERROR_REGISTRY_FAILURE);
    }
  }
  if (!walk.counted.insert(lowerCase(keyPath)).second) return;
  walk.chain.push_back(keyPath);
  for (const std::string& file : registryList(keyPath, "Files")) counters.files.add(file);
  if (containsNoCase(keyPath, "Products")) {
    for (const std::string& package : registryList(keyPath, "Packages")) {
      counters.packages.add(package);
      countKey("Installation\\Packages\\" + package, counters, walk);
    }
  } else if (containsNoCase(keyPath, "Packages")) {
    for (const std::string& driver : registryList(keyPath, "Drivers")) {
      counters.drivers.add(driver);
      countKey("Installation\\Drivers\\" + driver, counters, walk);
    }
  }
  walk.chain.pop_back();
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
    ProductWalk walk;
    countKey(std::string("Installation\\Products\\") + product.text(), counters, walk);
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
