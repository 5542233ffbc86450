// The registry store's operations on the hive files, and the registry in use.
#include "platform/registry.h"

#include <atomic>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/windows_root.h"
#include "registry/registry_hive_file.h"
#include "registry/registry_tree.h"

namespace platform {

using registry_detail::RegTreeKey;
using registry_detail::RegTreeValue;
using registry_detail::SplitKeyPath;

namespace {

using KeyNames = std::vector<std::string_view>;

// The limits of the Windows registry, so that what works here works there.
constexpr std::size_t kMaxKeyNameBytes = 255;
// Names are counted in bytes and the limit itself is still allowed: a value name of 16383 bytes
// passes, one of 16384 gives InvalidName.
constexpr std::size_t kMaxValueNameBytes = 16383;

// The names of path, or nullopt when the hive is not one of the four or a
// name is too long.
std::optional<KeyNames> CheckedKeyNames(RegHive hive, std::string_view path) {
  // The hive later indexes hives_ in Hive(), which has no check of its own, so every public
  // operation must come through here first. A negative enum value turns into a huge size_t and is
  // refused too.
  if (static_cast<std::size_t>(hive) >= std::size(kAllRegHives)) return std::nullopt;
  KeyNames names = SplitKeyPath(path);
  for (const std::string_view name : names) {
    if (name.size() > kMaxKeyNameBytes) return std::nullopt;
  }
  return names;
}

// With no names the result is the root itself. Otherwise the walk stops at the first missing name
// and gives nullptr. The pointer leads into the hive's tree, so it is used only inside the Read or
// Change callback that supplied the root.
RegTreeKey* FindKey(RegTreeKey& root, const KeyNames& names) {
  RegTreeKey* key = &root;
  for (const std::string_view name : names) {
    key = key->FindSubKey(name);
    if (key == nullptr) break;
  }
  return key;
}

void LogToStandardError(const RegFileProblem& problem) {
  std::fprintf(stderr, "registry: %s:%d: %s, line skipped: %s\n", problem.file.c_str(),
               static_cast<int>(problem.line), problem.reason.c_str(), problem.text.c_str());
}

}  // namespace

// Opens no file: each hive is opened by its first use, in Hive(). Trailing slashes are dropped so
// that paths can be joined with one "/"; "/data//" becomes "/data", while "/" alone stays as it
// is.
RegistryStore::RegistryStore(std::string folder, RegProblemLog log)
    : folder_(std::move(folder)), log_(log ? std::move(log) : RegProblemLog(LogToStandardError)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

// Defined here, where HiveFile is a complete type, because destroying the hives needs its
// destructor.
RegistryStore::~RegistryStore() = default;

std::string RegistryStore::HiveFilePath(RegHive hive) const {
  return folder_ + "/" + std::string(RegHiveName(hive)) + ".txt";
}

// Gives the hive's file object, made on first use. The caller holds mutex_ and has had the hive
// checked by CheckedKeyNames.
RegistryStore::HiveFile& RegistryStore::Hive(RegHive hive) {
  auto& slot = hives_[static_cast<std::size_t>(hive)];
  if (!slot) {
    slot = std::make_unique<HiveFile>(folder_, hive, HiveFilePath(hive), log_);
    // A hive first used in the middle of a batch has missed BeginBatch. Without this its changes
    // would be written one by one instead of at the batch's end.
    if (batch_depth_ > 0) slot->BeginBatch();
  }
  return *slot;
}

RegistryStore::HiveFile& RegistryStore::HiveToChange(RegHive hive) {
  // A batch keeps every lock it takes to its end. Taken in the order of the
  // hives, always all those before the one changed, the locks a batch holds
  // are the first few of that order and it waits only for a later one, so
  // two batches never wait for each other. A hive before this one whose
  // lock cannot be had is left out: the batch cannot change it either.
  if (batch_depth_ > 0) {
    for (const RegHive earlier : kAllRegHives) {
      // The hive to change is not held here; its own Change takes that lock. Changing the third
      // hive thus holds the first and second, then locks the third.
      if (earlier == hive) break;
      (void)Hive(earlier).Hold();
    }
  }
  return Hive(hive);
}

void RegistryStore::BeginBatch() {
  const FaultReleasedLock lock(mutex_);
  // Nested batches only count. Just the step from 0 to 1 puts the open hives into batch mode;
  // those still unopened join in Hive().
  if (batch_depth_++ > 0) return;
  for (auto& hive : hives_) {
    if (hive) hive->BeginBatch();
  }
}

RegResult RegistryStore::EndBatch() {
  const FaultReleasedLock lock(mutex_);
  // An end without a begin does nothing and leaves the depth at 0. An inner end returns Ok before
  // anything is written, so a failed write shows only in the result of the outermost end.
  if (batch_depth_ == 0 || --batch_depth_ > 0) return RegResult::Ok;
  RegResult result = RegResult::Ok;
  for (auto& hive : hives_) {
    if (!hive) continue;
    // Every open hive is ended even after one has failed, since this is also what releases its
    // lock. The first failure is the one returned: Ok, WriteFailed, AccessDenied gives
    // WriteFailed. Hives already written stay written.
    const RegResult written = hive->EndBatch();
    if (result == RegResult::Ok) result = written;
  }
  return result;
}

RegResult RegistryStore::OpenKey(RegHive hive, std::string_view path) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  return Hive(hive).Read([&](RegTreeKey& root) {
    return FindKey(root, *names) != nullptr ? RegResult::Ok : RegResult::NotFound;
  });
}

// Creates missing parents along the way. Once one name on the path is new, all those below it are
// new as well, so is_new after the loop tells whether the last key was created.
RegResult RegistryStore::CreateKey(RegHive hive, std::string_view path, bool* created) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  bool is_new = false;
  const RegResult result = HiveToChange(hive).Change([&](RegTreeKey& root, bool& changed) {
    RegTreeKey* key = &root;
    for (const std::string_view name : *names) key = &key->SubKeyOrCreate(name, &is_new);
    // Opening a key that already exists leaves changed false, and the hive is not written.
    changed = is_new;
    return RegResult::Ok;
  });
  // A key whose write failed is not reported as created. Within a batch, Ok means only that the
  // batch's tree has the key; the write follows in EndBatch.
  if (created != nullptr) *created = result == RegResult::Ok && is_new;
  return result;
}

RegResult RegistryStore::DeleteKey(RegHive hive, std::string_view path, bool recursive) {
  auto names = CheckedKeyNames(hive, path);
  // A path without names means the root, which has no parent to be removed from.
  if (!names || names->empty()) return RegResult::InvalidName;
  // Copied before pop_back removes the element. The view refers to text outside the vector, so it
  // stays usable.
  const std::string_view name = names->back();
  names->pop_back();
  const FaultReleasedLock lock(mutex_);
  return HiveToChange(hive).Change([&](RegTreeKey& root, bool& changed) {
    RegTreeKey* parent = FindKey(root, *names);
    if (parent == nullptr) return RegResult::NotFound;
    const auto found = parent->sub_keys.find(name);
    if (found == parent->sub_keys.end()) return RegResult::NotFound;
    // Only sub-keys stand in the way of a plain delete; values go with their key. The test comes
    // before the erase because a change that fails must leave the tree untouched.
    if (!recursive && !found->second->sub_keys.empty()) return RegResult::AccessDenied;
    parent->sub_keys.erase(found);
    changed = true;
    return RegResult::Ok;
  });
}

// Counts direct children only, not the whole subtree. On any result but Ok, info keeps its old
// contents.
RegResult RegistryStore::QueryKeyInfo(RegHive hive, std::string_view path, RegKeyInfo& info) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  return Hive(hive).Read([&](RegTreeKey& root) {
    const RegTreeKey* key = FindKey(root, *names);
    if (key == nullptr) return RegResult::NotFound;
    info.sub_key_count = static_cast<uint32_t>(key->sub_keys.size());
    info.value_count = static_cast<uint32_t>(key->values.size());
    return RegResult::Ok;
  });
}

// The index is a position in the hive as it is at this call, and nothing is kept between calls. If
// a caller reads index 0 of A, B, C, deletes A and goes on with index 1, it gets C and misses B.
RegResult RegistryStore::EnumSubKey(RegHive hive, std::string_view path, uint32_t index,
                                    std::string& name) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  return Hive(hive).Read([&](RegTreeKey& root) {
    const RegTreeKey* key = FindKey(root, *names);
    if (key == nullptr) return RegResult::NotFound;
    // Must precede std::next, which may not step past the end.
    if (index >= key->sub_keys.size()) return RegResult::NoMoreItems;
    name = std::next(key->sub_keys.begin(), index)->second->name;
    return RegResult::Ok;
  });
}

RegResult RegistryStore::EnumValue(RegHive hive, std::string_view path, uint32_t index,
                                   std::string& name, RegValueData* data) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  return Hive(hive).Read([&](RegTreeKey& root) {
    const RegTreeKey* key = FindKey(root, *names);
    if (key == nullptr) return RegResult::NotFound;
    if (index >= key->values.size()) return RegResult::NoMoreItems;
    const RegTreeValue& value = key->values[index];
    name = value.name;
    // A caller that wants only the names passes a null data.
    if (data != nullptr) *data = value.data;
    return RegResult::Ok;
  });
}

RegResult RegistryStore::QueryValue(RegHive hive, std::string_view path, std::string_view name,
                                    RegValueData& data) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names || name.size() > kMaxValueNameBytes) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  return Hive(hive).Read([&](RegTreeKey& root) {
    RegTreeKey* key = FindKey(root, *names);
    const RegTreeValue* value = key != nullptr ? key->FindValue(name) : nullptr;
    // A missing key and a missing value give the same NotFound, and data is left as it was.
    if (value == nullptr) return RegResult::NotFound;
    data = value->data;
    return RegResult::Ok;
  });
}

RegResult RegistryStore::SetValue(RegHive hive, std::string_view path, std::string_view name,
                                  const RegValueData& data) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names || name.size() > kMaxValueNameBytes) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  return HiveToChange(hive).Change([&](RegTreeKey& root, bool& changed) {
    RegTreeKey* key = &root;
    // Missing keys are created before the value is looked up. The early Ok below cannot lose them:
    // a value that already exists means its key did too, so nothing was created in this call.
    for (const std::string_view key_name : *names) key = &key->SubKeyOrCreate(key_name);
    const RegTreeValue* existing = key->FindValue(name);
    // Writing what is already there costs a disk flush and tells nobody anything.
    if (existing != nullptr && existing->data == data) return RegResult::Ok;
    key->SetValue(name, data);
    changed = true;
    return RegResult::Ok;
  });
}

RegResult RegistryStore::DeleteValue(RegHive hive, std::string_view path, std::string_view name) {
  const auto names = CheckedKeyNames(hive, path);
  if (!names || name.size() > kMaxValueNameBytes) return RegResult::InvalidName;
  const FaultReleasedLock lock(mutex_);
  return HiveToChange(hive).Change([&](RegTreeKey& root, bool& changed) {
    RegTreeKey* key = FindKey(root, *names);
    if (key == nullptr) return RegResult::NotFound;
    for (auto value = key->values.begin(); value != key->values.end(); ++value) {
      if (registry_detail::NamesEqual(value->name, name)) {
        // The erase invalidates the iterator, so the loop is left at once. The key itself stays
        // even when this was its last value.
        key->values.erase(value);
        changed = true;
        return RegResult::Ok;
      }
    }
    return RegResult::NotFound;
  });
}

RegBatch::RegBatch(Registry& registry) : registry_(&registry) { registry_->BeginBatch(); }

// The result of the final write is lost here; a caller that needs to know whether its changes
// reached the file calls End() itself.
RegBatch::~RegBatch() { End(); }

RegResult RegBatch::End() {
  if (registry_ == nullptr) return RegResult::Ok;
  // Cleared before the call, so that a second End(), or the destructor after End(), does nothing.
  // Ending twice would lower the depth of an enclosing batch and write it too early.
  Registry* registry = std::exchange(registry_, nullptr);
  return registry->EndBatch();
}

namespace {

std::atomic<Registry*> g_installed_registry{nullptr};

// Built on the first call that finds no installed registry, so the root folder is asked for once
// and then kept.
Registry& DefaultRegistry() {
  static RegistryStore store(WindowsRootDir());
  return store;
}

}  // namespace

Registry& GetRegistry() {
  Registry* installed = g_installed_registry.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : DefaultRegistry();
}

// Takes no ownership: the registry must outlive its use, and nullptr brings back the default one.
// The release store pairs with the acquire load in GetRegistry, so a thread that sees the pointer
// also sees the finished object. A RegBatch already begun keeps the registry it started with.
void SetRegistry(Registry* registry) { g_installed_registry.store(registry, std::memory_order_release); }

}  // namespace platform
