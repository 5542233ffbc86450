// RegKey: roots, opening, paths and counts.
#include <bvc/exceptions.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "registry/reg_store.h"

namespace BVC {
namespace {

struct RootInfo {
  std::uint32_t selector;
  platform::RegHive hive;
  const char* short_name;
};

constexpr RootInfo kRoots[] = {
    {RegKey::kClassesRoot, platform::RegHive::ClassesRoot, "HKCR"},
    {RegKey::kCurrentUser, platform::RegHive::CurrentUser, "HKCU"},
    {RegKey::kLocalMachine, platform::RegHive::LocalMachine, "HKLM"},
    {RegKey::kUsers, platform::RegHive::Users, "HKUS"},
};
constexpr const char* kMakerKeyPath = "SOFTWARE\\Brenvo";
constexpr const char* kMakerKeyName = "HKLM\\SOFTWARE\\Brenvo";

// Compares bits 4 to 7 alone. That lets locate() pass a root's whole flags byte, to which
// queryInfo() may have added kCountsKnown. Gives null for a selector that matches no entry.
const RootInfo* findRoot(std::uint32_t selector) {
  const auto* root = std::find_if(std::begin(kRoots), std::end(kRoots),
                                  [selector](const RootInfo& info) { return info.selector == (selector & 0xF0u); });
  return root == std::end(kRoots) ? nullptr : root;
}

// Declared in the order that lets the maker's key go before its parent.
struct RootKeys {
  std::unique_ptr<RegKey> roots[std::size(kRoots)];
  std::unique_ptr<RegKey> maker;
};

// The static is built on first use, so roots can be asked for during the start-up of other static
// objects.
RootKeys& rootKeys() {
  static RootKeys keys;
  return keys;
}

// Stops at 65535 instead of wrapping: a plain cast would turn 70000 sub-keys into 4464.
std::uint16_t saturatedCount(std::uint32_t count) { return static_cast<std::uint16_t>(std::min(count, 0xFFFFu)); }

}  // namespace

namespace reg_store {

// Climbs the parent pointers to the topmost key, which decides the hive, and takes the path
// without the root's name, since the hive already stands for it.
std::optional<KeyLocation> locate(const RegKey& key) {
  const RegKey* top = &key;
  while (top->parent() != nullptr) top = top->parent();
  const RootInfo* root = top->isRoot() ? findRoot(top->flags()) : nullptr;
  if (root == nullptr) return std::nullopt;
  return KeyLocation{root->hive, key.path(false).text()};
}

void fail(const char* message_format, const String& name, ErrorCode constant, platform::RegResult result) {
  throw XRegistry(formatString(message_format, name.text()).text(),
                  codeWithSystemError(constant, static_cast<std::uint32_t>(result)));
}

}  // namespace reg_store

// Keeps the bare parent pointer without owning it. locate(), path() and open() follow it later, so
// the parent must outlive this key.
RegKey::RegKey(RegKey* parent, const String& name) : parent_(parent), name_(name), flags_(0) {}

RegKey::RegKey(std::uint8_t root_selector, const char* short_name)
    : parent_(nullptr), name_(short_name), flags_(root_selector) {}

RegKey& RegKey::root(std::uint32_t selector) {
  RootKeys& keys = rootKeys();
  // Tested before findRoot() because the maker's key is no entry of kRoots: it is an ordinary key
  // whose parent is the local machine root, made by the nested call if needed.
  if (selector == kMakerKey) {
    if (!keys.maker) keys.maker = std::make_unique<RegKey>(&root(kLocalMachine), kMakerKeyPath);
    return *keys.maker;
  }
  const RootInfo* info = findRoot(selector);
  if (info == nullptr) throw XRegistry("bad key shortcut", 0x10135000);
  // The entry's position in kRoots is also its slot in roots, so both arrays must keep the same
  // order and length.
  auto& key = keys.roots[info - std::begin(kRoots)];
  if (!key) key.reset(new RegKey(static_cast<std::uint8_t>(info->selector), info->short_name));
  return *key;
}

String RegKey::rootName(std::uint32_t selector) {
  if (selector == kMakerKey) return kMakerKeyName;
  const RootInfo* info = findRoot(selector);
  return info != nullptr ? info->short_name : "";
}

// The maker's key goes first because it points to the local machine root. References obtained from
// root() end here; a later call to root() builds new keys.
void releaseRootKeys() {
  RootKeys& keys = rootKeys();
  keys.maker.reset();
  for (auto& key : keys.roots) key.reset();
}

RegKey RegKey::subKey(const String& name) { return RegKey(this, name); }

RegValue RegKey::value(const String& name) { return RegValue(*this, name); }

// Success is remembered in kOpen, so later calls return without asking the store until close()
// clears the bit. Without create, a missing key gives false; with create, failure throws.
bool RegKey::open(bool create) {
  if (isOpen() || isRoot()) return true;
  const auto location = reg_store::locate(*this);
  platform::Registry& registry = reg_store::store();
  if (!create) {
    // Opens the chain from the root downwards through recursion, so a missing parent ends the
    // attempt before the store is asked for this key.
    if (location == std::nullopt || (parent_ != nullptr && !parent_->open(false))) return false;
    if (registry.OpenKey(location->hive, location->path) != platform::RegResult::Ok) return false;
    flags_ = static_cast<std::uint8_t>((flags_ | kOpen) & ~kCreated);
    return true;
  }
  if (location == std::nullopt) {
    reg_store::fail("Cannot create registry key '%s'", name_, 0x10131000, platform::RegResult::NotFound);
  }
  // Creates missing parents first, each marking itself open. If one of them fails, its exception
  // leaves this key's flags untouched.
  if (parent_ != nullptr) parent_->open(true);
  bool created = false;
  platform::RegResult result = registry.CreateKey(location->hive, location->path, &created);
  // A store that may not be changed still serves keys that are there.
  if (result == platform::RegResult::AccessDenied) result = registry.OpenKey(location->hive, location->path);
  if (result != platform::RegResult::Ok) reg_store::fail("Cannot create registry key '%s'", name_, 0x10131000, result);
  // kCreated describes the latest opening, so the old bit is cleared before the store's answer is
  // recorded.
  flags_ = static_cast<std::uint8_t>((flags_ | kOpen) & ~kCreated);
  if (created) flags_ |= kCreated;
  return true;
}

// Clears the bit and makes no call to the store; the next open() checks the key again.
void RegKey::close() {
  if (!isRoot()) flags_ &= static_cast<std::uint8_t>(~kOpen);
}

// For a key "B" under "A" under the HKLM root, gives "HKLM\A\B" with the root and "A\B" without
// it.
String RegKey::path(bool with_root) const {
  if (isRoot()) return with_root ? name_ : String();
  const String above = parent_ != nullptr ? parent_->path(with_root) : String();
  // A root left out yields an empty text above, and testing for that avoids a leading backslash.
  return above.isEmpty() ? name_ : above + "\\" + name_;
}

RegCounts RegKey::counts() {
  // Forgets the earlier answer, so each call sees sub-keys and values added or removed since.
  // removeEmpty() depends on this while it deletes.
  flags_ &= static_cast<std::uint8_t>(~kCountsKnown);
  queryInfo(false);
  return counts_;
}

void RegKey::queryInfo(bool must_exist) {
  if (!must_exist && (flags_ & kCountsKnown) != 0) return;
  if (!open(false)) {
    if (must_exist) throw XRegistry(formatString("Key '%s' doesn't exist", name_.text()).text(), 0x10133000);
    // kCountsKnown stays unset here, so the zeros are not taken as an answer and a key created
    // later is counted.
    counts_ = {};
    return;
  }
  const auto location = reg_store::locate(*this);
  platform::RegKeyInfo info;
  const platform::RegResult result = reg_store::store().QueryKeyInfo(location->hive, location->path, info);
  if (result != platform::RegResult::Ok) reg_store::fail("Cannot query key info '%s'", name_, 0x10132000, result);
  counts_ = {saturatedCount(info.sub_key_count), saturatedCount(info.value_count)};
  flags_ |= kCountsKnown;
}

}  // namespace BVC
