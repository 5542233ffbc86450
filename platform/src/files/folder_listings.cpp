// FolderListingRun: folder listings kept for one run of file operations.
#include "platform/folder_listings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <unordered_map>

#include "base/ascii_case.h"

namespace platform {
namespace {

// Per folder: each name in lower case with its spelling on the disk (of
// several spellings the byte-wise smallest, as a full read chooses), or the
// spelling a caller asked for when it was new.
struct Entry {
  std::string name;
  bool listed;  // read from the disk, not presumed
};
using Listing = std::unordered_map<std::string, Entry>;

struct Listings {
  std::map<std::string, Listing> folders;
};

thread_local Listings* t_listings = nullptr;

std::string Lower(std::string text) {
  for (char& c : text) c = base::AsciiLower(c);
  return text;
}

Listing Read(const std::string& folder) {
  Listing listing;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return listing;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    auto [at, added] = listing.emplace(Lower(name), Entry{name, true});
    if (!added && name < at->second.name) at->second.name = name;
  }
  closedir(dir);
  return listing;
}

bool Exists(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

FolderListingRun::FolderListingRun() : owner_(t_listings == nullptr) {
  if (owner_) t_listings = new Listings;
}

FolderListingRun::~FolderListingRun() {
  if (!owner_) return;
  delete t_listings;
  t_listings = nullptr;
}

std::optional<std::string> FindInFolderListing(const std::string& folder, const std::string& name) {
  if (t_listings == nullptr) return std::nullopt;
  const std::string key = Lower(name);
  auto known = t_listings->folders.find(folder);
  if (known == t_listings->folders.end()) known = t_listings->folders.emplace(folder, Read(folder)).first;
  for (int pass = 0; pass < 2; ++pass) {
    Listing& listing = known->second;
    const auto found = listing.find(key);
    if (found == listing.end()) {
      listing.emplace(key, Entry{name, false});  // a new name, created in this spelling
      return std::string();
    }
    if (Exists(folder + found->second.name)) return found->second.name;
    // A new name not made yet is still new; one listed (or asked for in
    // another spelling) that is gone makes the folder be read again.
    if (!found->second.listed && found->second.name == name) return std::string();
    listing = Read(folder);
  }
  return std::string();
}

}  // namespace platform
