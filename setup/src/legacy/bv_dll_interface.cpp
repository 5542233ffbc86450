// BvDllInterface and BvGroupDllInterface: the entry table, the managers and
// the calls into an older product library.
#include <velinst/bv_dll_interface.h>

#include <velinst/obs_prof.h>

#include <bvc/exceptions.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <algorithm>
#include <set>

#include "platform/loaded_library.h"
#include "platform/windows_path.h"

namespace velinst {

// The position in this table is the entry number that kManagers, entryOfSlot and the fixed numbers
// in the code rely on, such as 0 for "_attach" and 4 for "BV_openDriver", so rows must not be
// moved or inserted. The second field is the number of arguments callFunction passes.
const std::array<BvEntryInfo, kBvEntryCount> kBvEntries = {{
    {"_attach", 1},           {"BV_startKernel", 0},        {"BV_stopKernel", 0},         {"BV_resetKernel", 1},
    {"BV_openDriver", 1},     {"BV_closeDriver", 0},        {"BV_getDriverVersion", 1},   {"BV_getErrorString", 3},
    {"BV_getErrorStringEx", 3}, {"BV_enableIoRange", 3},    {"BV_readIoPort", 3},         {"BV_writeIoPort", 3},
    {"BV_enterQuietSection", 1}, {"BV_releaseQuietSection", 1}, {"BV_getBusData", 4},    {"BV_setBusData", 4},
    {"BV_mapPhysMem", 5},     {"BV_unmapPhysMem", 1},       {"BV_allocPhysMem", 5},       {"BV_freePhysMem", 1},
    {"BV_getPhysAddr", 2},    {"BV_readMem", 3},            {"BV_writeMem", 3},           {"BV_calibrateMachineTime", 2},
    {"BV_getSystemTicks", 1}, {"BV_getSystemTime", 1},      {"BV_getMachineTime", 1},     {"BV_getAbsTime", 1},
    {"BV_setThreadPrio", 1},  {"BV_getThreadPrio", 1},      {"BV_createSharedMem", 5},    {"BV_freeSharedMem", 1},
    {"BV_getSharedMem", 2},   {"BV_createEvent", 3},        {"BV_closeEvent", 1},         {"BV_setEvent", 1},
    {"BV_resetEvent", 1},     {"BV_pulseEvent", 1},         {"BV_waitForEvent", 3},       {"BV_getEventState", 2},
    {"BV_postMessage", 4},    {"BV_createThread", 3},       {"BV_createThreadEx", 3},     {"BV_removeThread", 0},
    {"BV_createCallBack", 5}, {"BV_removeCallBack", 1},     {"BV_execCallBack", 3},       {"BV_getCallState", 2},
    {"BV_prepareKernelExec", 3}, {"BV_endKernelExec", 1},   {"BV_testKernelExec", 2},     {"BV_registerRtxAddress", 4},
    {"BV_execSyncFunction", 4}, {"BV_createKeyHandler", 3}, {"BV_removeKeyHandler", 1},   {"BV_simulateKeyStroke", 1},
    {"BV_createInterrupt", 4}, {"BV_removeInterrupt", 1},   {"BV_disableInterrupt", 1},   {"BV_enableInterrupt", 1},
    {"BV_getInterruptState", 2}, {"BV_simulateInterrupt", 1}, {"BV_createTimer", 4},      {"BV_removeTimer", 1},
    {"BV_disableTimer", 1},   {"BV_enableTimer", 1},        {"BV_getTimerState", 2},      {"BV_cancelTimer", 1},
    {"BV_startTimer", 3},     {"BV_stopTimer", 1},          {"BV_openPort", 4},           {"BV_closePort", 1},
    {"BV_getPortState", 3},   {"BV_setPortState", 3},       {"BV_recvPort", 6},           {"BV_xmitPort", 6},
    {"BV_installPortHandler", 4}, {"BV_removePortHandler", 2}, {"BV_execPortCommand", 4},
}};

namespace {

// A group of entries that is bound together: the name asked of the library's attach object, the
// flag set in managerFlags_, and the first and last entry number, both included.
struct Manager {
  const char* name;
  std::uint32_t bit;
  std::uint32_t first;
  std::uint32_t last;
};

// The ranges may overlap: ThreadMgr, 28 to 43, contains those of SharedMemMgr, 30 to 32, and
// EventMgr, 33 to 40. Its flag is therefore set only when their entries are found as well.
constexpr Manager kManagers[] = {
    {"ErrorMgr", 0x1, 1, 8},        {"IoPortMgr", 0x2, 9, 15},     {"MemoryMgr", 0x4, 16, 22},
    {"ClockMgr", 0x8, 23, 27},      {"ThreadMgr", 0x10, 28, 43},   {"SharedMemMgr", 0x20, 30, 32},
    {"EventMgr", 0x40, 33, 40},     {"CallBackMgr", 0x80, 44, 47}, {"RtxMgr", 0x1000, 48, 51},
    {"KeyboardMgr", 0x100, 53, 55}, {"InterruptMgr", 0x200, 56, 61}, {"TimerMgr", 0x400, 62, 69},
    {"PortMgr", 0x800, 70, 78},
};

using Word = std::uintptr_t;

// Calls through a signature with exactly as many machine words as the table states for the entry.
// The array must hold six words, since the default case reads a[0] to a[5] whatever the count.
ErrorCode callFunction(void* function, std::uint32_t argumentCount, const Word* a) {
  switch (argumentCount) {
    case 0: return reinterpret_cast<ErrorCode (*)()>(function)();
    case 1: return reinterpret_cast<ErrorCode (*)(Word)>(function)(a[0]);
    case 2: return reinterpret_cast<ErrorCode (*)(Word, Word)>(function)(a[0], a[1]);
    case 3: return reinterpret_cast<ErrorCode (*)(Word, Word, Word)>(function)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<ErrorCode (*)(Word, Word, Word, Word)>(function)(a[0], a[1], a[2], a[3]);
    case 5:
      return reinterpret_cast<ErrorCode (*)(Word, Word, Word, Word, Word)>(function)(a[0], a[1], a[2], a[3], a[4]);
    default:
      return reinterpret_cast<ErrorCode (*)(Word, Word, Word, Word, Word, Word)>(function)(a[0], a[1], a[2], a[3],
                                                                                         a[4], a[5]);
  }
}

// A bare library name is looked for in the system directory first, as
// Windows loads it, then in the current directory.
std::unique_ptr<platform::LoadedLibrary> loadLibrary(const std::string& name) {
  // A slash, backslash or colon marks a path, which is loaded as given without a try in the system
  // directory.
  if (name.find_first_of("\\/:") == std::string::npos) {
    if (auto library = platform::LoadedLibrary::Load(platform::SystemDirectory() + "\\" + name)) return library;
  }
  return platform::LoadedLibrary::Load(name);
}

}  // namespace

BvDllInterface::BvDllInterface() {
  for (std::uint32_t index = 0; index < kBvEntryCount; ++index) {
    // The entry carries its own number because groups copy entries from their members, and call()
    // uses that number to look up the argument count.
    entries_[index].index = index;
    entries_[index].name = kBvEntries[index].name;
  }
}

// A library that does not load leaves an object whose isLoaded() is false, which callers test.
// "_attach" is bound and called first because bindManager asks the object it returns. Just the
// error manager, entries 1 to 8, is bound here; the others follow once slot 4 is called.
BvDllInterface::BvDllInterface(const std::string& name) : BvDllInterface() {
  name_ = name;
  library_ = loadLibrary(name);
  if (library_ == nullptr || !bind(0)) return;
  attach_ = reinterpret_cast<BvAttachObject* (*)(Word)>(entries_[0].function)(0);
  bindManager("ErrorMgr", kBvErrorMgr, 1, 8);
}

BvDllInterface::~BvDllInterface() = default;

// Translates the slot number a caller uses into a position in kBvEntries, where the two orders
// differ. Slot 34 gives entry 35, "BV_setEvent", and slot 37 gives entry 34, "BV_closeEvent". Each
// small table rearranges its own range, so no entry is reached twice or lost; other slots keep
// their number.
std::uint32_t BvDllInterface::entryOfSlot(std::uint32_t slot) {
  static constexpr std::uint8_t k34[] = {35, 36, 37, 34};
  static constexpr std::uint8_t k60[] = {61, 60};
  static constexpr std::uint8_t k64[] = {67, 64, 65, 68, 69, 66};
  static constexpr std::uint8_t k72[] = {74, 75, 76, 77, 72, 73};
  if (slot >= 34 && slot <= 37) return k34[slot - 34];
  if (slot >= 60 && slot <= 61) return k60[slot - 60];
  if (slot >= 64 && slot <= 69) return k64[slot - 64];
  if (slot >= 72 && slot <= 77) return k72[slot - 72];
  return slot;
}

ErrorCode BvDllInterface::call(std::uint32_t slot, std::initializer_list<std::uintptr_t> arguments) {
  // Slot 0 is "_attach", which the constructor calls itself, so it is refused here.
  if (slot == 0 || slot >= kBvEntryCount) return BVERROR_FUNCTION_NOT_AVAILABLE;
  const BvEntry& target = entries_[entryOfSlot(slot)];
  // With a library loaded, the code left by the last bind tells why the entry has no function;
  // without one, the library itself is reported missing.
  if (target.function == nullptr) return isLoaded() ? target.unboundResult : BVERROR_CANNOT_FIND_LIBRARY;
  Word words[6] = {};
  // Arguments the caller leaves out are passed as zero and those beyond six are dropped. The
  // table, not the caller, sets how many reach the function.
  std::copy_n(arguments.begin(), std::min<std::size_t>(arguments.size(), 6), words);
  const ErrorCode result = callFunction(target.function, kBvEntries[target.index].argumentCount, words);
  // Slot 4 opens the driver, and the remaining managers are bound after it, whatever it returned.
  // Until then their slots report an unbound entry.
  if (slot == 4) bindAllManagers();
  return result;
}

bool BvDllInterface::isLoaded() const { return library_ != nullptr; }

BvDllInterface* BvDllInterface::byName(std::string_view name) {
  // Part of the library name is enough, in upper or lower case.
  return containsNoCase(name_, name) ? this : nullptr;
}

BvDllInterface* BvDllInterface::withManagers(std::uint32_t mask) {
  // All bits of the mask must be set: with flags 0x3, a mask of 0x6 leaves 0x2 and gives null. An
  // empty mask matches.
  return (managerFlags_ & mask) == mask ? this : nullptr;
}

// May be repeated: an entry already bound is kept. A failed lookup is recorded in the entry, and
// call() later returns that code.
bool BvDllInterface::bind(std::uint32_t index) {
  if (index >= kBvEntryCount) return false;
  BvEntry& target = entries_[index];
  if (target.function != nullptr) return true;
  target.function = library_ != nullptr ? library_->Entry(target.name) : nullptr;
  target.unboundResult = target.function != nullptr ? kErrorSuccess : BVERROR_CANNOT_FIND_ADDRESS;
  return target.function != nullptr;
}

void BvDllInterface::unload() {
  library_.reset();
  attach_ = nullptr;
  managerFlags_ = 0;
  // The function pointers lead into the library just released, so they are cleared with it. Number
  // and name stay, so the table keeps its order.
  for (BvEntry& target : entries_) target = BvEntry{nullptr, BVERROR_FUNCTION_NOT_AVAILABLE, target.index, target.name};
}

bool BvDllInterface::bindManager(const char* name, std::uint32_t bit, std::uint32_t first, std::uint32_t last) {
  // When the attach object answers 0, nothing is bound and the flag stays clear, yet the result is
  // true. Without an attach object the entries are looked up directly.
  if (attach_ != nullptr && attach_->queryManager(name) == 0) return true;
  bool all = true;
  // bind stands before && so that the rest of the range is still tried after a miss. Entries that
  // were found can then be called although the manager's flag is not set.
  for (std::uint32_t index = first; index <= last; ++index) all = bind(index) && all;
  if (all) managerFlags_ |= bit;
  return all;
}

void BvDllInterface::bindAllManagers() {
  for (const Manager& manager : kManagers) bindManager(manager.name, manager.bit, manager.first, manager.last);
}

BvDllInterface* BvGroupDllInterface::byName(std::string_view name) {
  // The first match in the order of loading wins.
  for (const auto& member : members_) {
    if (BvDllInterface* found = member->byName(name)) return found;
  }
  return nullptr;
}

bool BvGroupDllInterface::bind(std::uint32_t index) {
  if (index >= kBvEntryCount) return false;
  if (entries_[index].function != nullptr) return true;
  for (const auto& member : members_) {
    if (member->bind(index)) {
      // The copy brings the member's function pointer, entry number and name. It stays usable only
      // while that member keeps its library loaded, so members and entries are cleared together in
      // unload().
      entries_[index] = member->entry(index);
      return true;
    }
  }
  return false;
}

void BvGroupDllInterface::unload() {
  // Releasing the members frees their libraries; the base call then clears the copied pointers
  // that led into them.
  members_.clear();
  BvDllInterface::unload();
}

void BvGroupDllInterface::add(std::string_view list) {
  std::string names(list);
  for (char& c : names) {
    // Lists may separate names by semicolon or comma, so both are brought to the comma that
    // splitText is given.
    if (c == ';') c = ',';
  }
  for (const std::string& name : splitText(names, ',')) {
    if (name.empty()) continue;
    auto member = std::make_unique<BvDllInterface>(name);
    // A library that does not load is left out without an error, so a list may name libraries that
    // are not installed.
    if (member->isLoaded()) appendMember(std::move(member), name);
  }
  // Comes after the loop, so that an entry one member lacks can be supplied by the next.
  bindManager("ErrorMgr", kBvErrorMgr, 1, 8);
}

void BvGroupDllInterface::appendMember(std::unique_ptr<BvDllInterface> member, const std::string& name) {
  name_ += name_.empty() ? name : "," + name;
  // The first member with an attach object supplies it for the whole group; later ones do not
  // replace it.
  if (attach_ == nullptr) attach_ = member->attachObject();
  members_.push_back(std::move(member));
}

// Slots 1 to 8, the error manager's range, are passed to the groups under three different rules.
// Other slots use the entries this object has bound itself, so those above 8 work after slot 4 has
// bound the managers.
ErrorCode BvMultiDllInterface::call(std::uint32_t slot, std::initializer_list<std::uintptr_t> arguments) {
  if (slot == 0 || slot > 8) return BvDllInterface::call(slot, arguments);
  if (members_.empty()) return BVERROR_CANNOT_FIND_LIBRARY;
  const auto missing = [](ErrorCode code) {
    return code == BVERROR_CANNOT_FIND_ADDRESS || code == BVERROR_FUNCTION_NOT_AVAILABLE;
  };
  // Starting and stopping the kernel goes through the groups in order and ends at the first real
  // failure. A group without the function is passed over, so success is returned even if none has
  // it.
  if (slot <= 2) {
    for (const auto& group : members_) {
      const ErrorCode result = group->call(slot, arguments);
      if (result != kErrorSuccess && !missing(result)) return result;
    }
    return kErrorSuccess;
  }
  // Slots 3 to 5 are called in every group, whatever the earlier ones returned, and one success is
  // enough. With failure A, success, failure B, combined goes from A to success and stays there.
  if (slot <= 5) {
    ErrorCode combined = members_.front()->call(slot, arguments);
    for (std::size_t index = 1; index < members_.size(); ++index) {
      const ErrorCode result = members_[index]->call(slot, arguments);
      // A group that lacks the address does not overwrite the failure code of one that was really
      // called.
      if (combined != kErrorSuccess && result != BVERROR_CANNOT_FIND_ADDRESS) combined = result;
    }
    // Must follow the calls above: bind() here copies entries the groups have bound, and they bind
    // theirs during their own slot 4 call.
    if (slot == 4) bindAllManagers();
    return combined;
  }
  ErrorCode result = kErrorSuccess;
  // The first group that has the function answers, even with a failure. If none has it, the code
  // of the last group is returned.
  for (const auto& group : members_) {
    result = group->call(slot, arguments);
    if (!missing(result)) break;
  }
  return result;
}

BvDllInterface* BvMultiDllInterface::withManagers(std::uint32_t mask) {
  // The error manager's slots are spread over all groups by call(), so this object itself answers
  // for them. Another mask needs one group that has all its managers; bits divided between two
  // groups give null.
  if (mask == kBvErrorMgr) return this;
  for (const auto& group : members_) {
    if (BvDllInterface* found = group->withManagers(mask)) return found;
  }
  return nullptr;
}

bool BvMultiDllInterface::bind(std::uint32_t index) {
  if (index >= kBvEntryCount) return false;
  for (const auto& group : members_) {
    // Takes over what a group has already bound and does not ask the group to look the entry up.
    if (group->entry(index).function != nullptr) {
      entries_[index] = group->entry(index);
      return true;
    }
  }
  return false;
}

void BvMultiDllInterface::add(std::string_view list) {
  auto group = std::make_unique<BvGroupDllInterface>(list);
  if (group->isLoaded()) {
    // The name is read before the move, because group may be empty once it is handed over.
    const std::string name = group->libraryName();
    appendMember(std::move(group), name);
  }
}

void BvMultiDllInterface::addAll(const std::vector<std::string>& lists) {
  for (const std::string& list : lists) add(list);
}

// Gives one library list per group to load. Products whose list contains "BVBAS" share one merged
// list, sorted and without repeats: "BVBAS.DLL,A.DLL" and "BVBAS.DLL,B.DLL" become
// "A.DLL,B.DLL,BVBAS.DLL". Other products keep their own. Without given products, the registered
// ones are used; a product without key or value is skipped.
std::vector<std::string> productLibraryLists(const std::vector<std::string>& products) {
  std::vector<std::string> names = products;
  if (names.empty()) {
    for (const BVC::String& product : BVC::RegKey::subKeyNames("Products")) names.emplace_back(product.text());
  }
  std::set<std::string> common;
  std::vector<std::string> lists;
  for (const std::string& product : names) {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kMakerKey), ("Products\\" + product).c_str());
    if (!key.exists()) continue;
    BVC::RegValue value(key, "Libraries");
    const char* text = value.getString();
    if (text == nullptr) continue;
    if (containsNoCase(text, "BVBAS")) {
      for (const std::string& name : splitText(text, ',')) common.insert(name);
    } else {
      lists.emplace_back(text);
    }
  }
  if (!common.empty()) {
    std::string joined;
    for (const std::string& name : common) joined += (joined.empty() ? "" : ",") + name;
    // The shared list goes first because the order counts later: the first group with the function
    // answers slots 6 to 8.
    lists.insert(lists.begin(), joined);
  }
  return lists;
}

std::unique_ptr<BvMultiDllInterface> createProductInterface(const std::vector<std::string>& lists) {
  auto multi = std::make_unique<BvMultiDllInterface>();
  multi->addAll(lists.empty() ? productLibraryLists() : lists);
  return multi;
}

BvDllInterface& BvGroupDllInterface::operator[](std::string_view name) {
  BvDllInterface* found = byName(name);
  // A reference cannot stand for "not found" as the null from byName does, so a missing library is
  // thrown.
  if (found == nullptr) throw BVC::XError("BvGroupDllInterface::operator []", BVERROR_FUNCTION_NOT_AVAILABLE);
  return *found;
}

BvDllInterface& BvBasePackage::dll() const {
  if (dll_ == nullptr) throw BVC::XError("BvPackage::dll", BVERROR_FUNCTION_NOT_AVAILABLE);
  return *dll_;
}

}  // namespace velinst
