// BvDllInterface: binds an older product library by name. Its entry points
// ("BV_" functions) are looked up in groups called managers; each slot calls
// the library, or answers an error code when the entry point is missing.
// BvGroupDllInterface joins several libraries into one interface.
#pragma once

#include <velinst/setup_errors.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class LoadedLibrary;
}

namespace velinst {

inline constexpr ErrorCode BVERROR_CANNOT_FIND_LIBRARY = 0x10040000;
inline constexpr ErrorCode BVERROR_CANNOT_FIND_ADDRESS = 0x10050000;
inline constexpr ErrorCode BVERROR_FUNCTION_NOT_AVAILABLE = 0x100a0000;

inline constexpr std::uint32_t kBvEntryCount = 79;
inline constexpr std::uint32_t kBvErrorMgr = 0x1;

// What a library's _attach(0) returns. Only its eighth operation is used:
// it answers 0 when the library has no manager of that name.
class BvAttachObject {
 public:
  virtual std::int32_t reserved0() = 0;
  virtual std::int32_t reserved1() = 0;
  virtual std::int32_t reserved2() = 0;
  virtual std::int32_t reserved3() = 0;
  virtual std::int32_t reserved4() = 0;
  virtual std::int32_t reserved5() = 0;
  virtual std::int32_t reserved6() = 0;
  virtual std::int32_t queryManager(const char* name) = 0;

 protected:
  ~BvAttachObject() = default;
};

struct BvEntry {
  void* function = nullptr;
  ErrorCode unboundResult = BVERROR_FUNCTION_NOT_AVAILABLE;
  std::uint32_t index = 0;
  const char* name = "";
};

// The entry's name and the number of its arguments.
struct BvEntryInfo {
  const char* name;
  std::uint8_t argumentCount;
};
extern const std::array<BvEntryInfo, kBvEntryCount> kBvEntries;

class BvDllInterface {
 public:
  // No library.
  BvDllInterface();
  // Loads the library; only when it exports _attach is the attach object
  // taken and the manager "ErrorMgr" bound.
  explicit BvDllInterface(const std::string& name);
  BvDllInterface(const BvDllInterface&) = delete;
  BvDllInterface& operator=(const BvDllInterface&) = delete;
  virtual ~BvDllInterface();

  // The operation of slot 1 to 78 with its arguments (pointers as numbers):
  // the library's result, BVERROR_CANNOT_FIND_LIBRARY without a library,
  // else the entry's unbound result. Slot 4 (BV_openDriver) then binds all
  // managers.
  virtual ErrorCode call(std::uint32_t slot, std::initializer_list<std::uintptr_t> arguments = {});
  ErrorCode startKernel() { return call(1); }
  ErrorCode stopKernel() { return call(2); }
  ErrorCode openDriver(std::uintptr_t flags) { return call(4, {flags}); }

  virtual bool isLoaded() const;
  // This interface when its library name contains the text (case ignored).
  virtual BvDllInterface* byName(std::string_view name);
  // This interface when all bits of the mask are in its manager flags.
  virtual BvDllInterface* withManagers(std::uint32_t mask);
  virtual bool bind(std::uint32_t index);
  virtual void unload();

  // Binds the entries first to last unless the attach object says the
  // library has no such manager; sets the bit when all were found.
  bool bindManager(const char* name, std::uint32_t bit, std::uint32_t first, std::uint32_t last);
  void bindAllManagers();

  const std::string& libraryName() const { return name_; }
  const BvEntry& entry(std::uint32_t index) const { return entries_[index]; }
  std::uint32_t managerFlags() const { return managerFlags_; }
  BvAttachObject* attachObject() const { return attach_; }

  // The entry a slot calls (slots and entries differ in a few places).
  static std::uint32_t entryOfSlot(std::uint32_t slot);

 protected:
  std::string name_;
  BvAttachObject* attach_ = nullptr;
  std::array<BvEntry, kBvEntryCount> entries_;
  std::uint32_t managerFlags_ = 0;
  std::unique_ptr<platform::LoadedLibrary> library_;
};

class BvGroupDllInterface : public BvDllInterface {
 public:
  BvGroupDllInterface() = default;
  explicit BvGroupDllInterface(std::string_view list) { add(list); }

  bool isLoaded() const override { return !members_.empty(); }
  BvDllInterface* byName(std::string_view name) override;
  bool bind(std::uint32_t index) override;
  void unload() override;
  // Loads each library of the list (cut at "," or ";"); the loaded ones
  // become members, then "ErrorMgr" is bound for the group.
  virtual void add(std::string_view list);
  // The member found by byName; XError 0x100a0000 when none.
  BvDllInterface& operator[](std::string_view name);

  const std::vector<std::unique_ptr<BvDllInterface>>& members() const { return members_; }

 protected:
  void appendMember(std::unique_ptr<BvDllInterface> member, const std::string& name);

  std::vector<std::unique_ptr<BvDllInterface>> members_;
};

// Several groups (one per installed product's library list) as one
// interface: the kernel and driver calls go to every group.
class BvMultiDllInterface : public BvGroupDllInterface {
 public:
  BvMultiDllInterface() = default;

  // Slots 1 and 2 go to the groups in order until one fails with a code
  // other than a missing entry; slots 3 to 5 go to every group; slots 6 to 8
  // to the first group that has the entry. Other slots as one interface.
  ErrorCode call(std::uint32_t slot, std::initializer_list<std::uintptr_t> arguments = {}) override;
  // Mask 1: the multi interface; otherwise the first group that answers.
  BvDllInterface* withManagers(std::uint32_t mask) override;
  // The entry of the first group that has it bound.
  bool bind(std::uint32_t index) override;
  // One group built from the list; kept when it has members.
  void add(std::string_view list) override;
  void addAll(const std::vector<std::string>& lists);
};

// What hands out a bound interface: the legacy path's handle on an older
// product's libraries. The interface is not owned; the flag word is the
// holder's own.
class BvBasePackage {
 public:
  explicit BvBasePackage(BvDllInterface* dll = nullptr, std::uint32_t flags = 0) : dll_(dll), flags_(flags) {}
  virtual ~BvBasePackage() = default;

  // The interface; XError 0x100a0000 "BvPackage::dll" when there is none.
  BvDllInterface& dll() const;
  // The interface's library name; empty without interface.
  std::string libraryName() const { return dll_ != nullptr ? dll_->libraryName() : std::string(); }
  std::uint32_t flags() const { return flags_; }

 protected:
  BvDllInterface* dll_;
  std::uint32_t flags_;
};

class BvPackage : public BvBasePackage {
 public:
  using BvBasePackage::BvBasePackage;
};

// The library lists of the installed products (all under "Products" of the
// maker's key when none are named): the lists that contain "BVBAS" joined
// into one sorted list without duplicates, which comes first, then each
// other list as it stands.
std::vector<std::string> productLibraryLists(const std::vector<std::string>& products = {});
// A multi interface with one group per list (an empty argument: every installed product's).
std::unique_ptr<BvMultiDllInterface> createProductInterface(const std::vector<std::string>& lists = {});

}  // namespace velinst
