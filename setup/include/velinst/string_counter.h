// StringCounter: how many installed products still use a file, package or
// driver, counted from the product records in the registry before an
// uninstallation, so that shared things stay.
#pragma once

#include <velinst/obs_prof.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velinst {

struct StringCounterItem {
  std::uint32_t count = 0;
  std::string name;
};

// Names in insertion order, compared without regard to case.
class StringCounter {
 public:
  // Raises the count, or appends the name with 1; returns the number of names.
  std::size_t add(std::string_view name);
  // Lowers a count above 1, or removes a name with 1; unknown names are ignored.
  void release(std::string_view name);
  std::uint32_t count(std::string_view name) const;
  const std::vector<StringCounterItem>& items() const { return items_; }

 private:
  std::vector<StringCounterItem> items_;
};

struct LegacyCounters {
  StringCounter files;
  StringCounter packages;
  StringCounter drivers;
};

// Counts the files, packages and drivers of every product record under
// "Installation\Products" of the maker's key, following each product's
// packages and each package's drivers. A record that leads back to a key
// on its own way throws XError (BVERROR_REGISTRY_FAILURE) naming that key.
void countInstalledProducts(LegacyCounters& counters);

// Before an uninstallation: counts the installed products, then takes out
// of the DelReg sections named by the section the package and driver keys
// that another installed product still uses, so the INF engine keeps them.
void protectSharedRegistry(ObsProf& profile, std::string_view section, LegacyCounters& counters);

}  // namespace velinst
