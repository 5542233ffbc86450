// The registration of the library's kernel-callable functions.
#include "driver/rtx_plus_mgr.h"

#include <bvc/text_functions.h>

#include <algorithm>
#include <string>

#include "driver/driver.h"
#include "driver/krnl_exe_file.h"
#include "driver/rtx_mgr.h"

namespace vemrel {

// A template so that registerIn gets an iterator it can write through and the const lookups get a
// const one from the same search.
template <class Records>
auto RtxPlusMgr::findLibrary(Records& records, const char* library) {
  return std::find_if(records.begin(), records.end(), [&](const LibraryFunctions& known) {
    return BVC::strCompareNoCase(known.library.text(), library) == 0;
  });
}

std::uintptr_t RtxPlusMgr::registerFunction(const char* library, const char* name, void* user_address,
                                            std::uint16_t ordinal) {
  // The member pointer is all that separates this from registerNumberedFunction: it picks the
  // vector that the number indexes, while the kernel request and the name table are shared.
  return registerIn(&LibraryFunctions::by_ordinal, library, name, user_address, ordinal);
}

std::uintptr_t RtxPlusMgr::registerNumberedFunction(const char* library, const char* name, void* user_address,
                                                    std::uint16_t number) {
  return registerIn(&LibraryFunctions::by_number, library, name, user_address, number);
}

std::uintptr_t RtxPlusMgr::registerIn(Table table, const char* library, const char* name, void* user_address,
                                      std::uint16_t number) {
  KernelRequest request;
  request.words[1] = reinterpret_cast<std::uintptr_t>(library);
  request.words[2] = reinterpret_cast<std::uintptr_t>(name);
  request.words[3] = reinterpret_cast<std::uintptr_t>(user_address);
  // The number is sign-extended from 16 bits: 131 is sent as 131, but 0x8001 as
  // 0xFFFFFFFFFFFF8001.
  request.words[4] = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<std::int16_t>(number)));
  devIoControlThrow(request, kRequestRegisterFunction);
  // words[1] works both ways: it takes the library name in and brings the kernel address back.
  const std::uintptr_t kernel_address = request.words[1];
  if (kernel_address == 0) {
    const std::string text = std::string("Kernel function not available: ") + (library != nullptr ? library : "") +
                             "/" + (name != nullptr ? name : "");
    // The number sits in the low bits of the code: 131 (0x83) gives 0x100a2083. Nothing has been
    // recorded yet, so a refused function leaves no trace in the tables.
    throw BVC::XError(text.c_str(), kKernelFunctionNotAvailable | number);
  }
  auto record = findLibrary(functions_, library);
  // insert may move the whole vector, so the iterator it returns must replace the old one.
  if (record == functions_.end()) record = functions_.insert(functions_.end(), LibraryFunctions{library, {}, {}});
  // Number 0 means "no number": such a function is kept by name only, through RtxMgr below.
  if (number != 0) {
    std::vector<std::uintptr_t>& addresses = (*record).*table;
    // The vector is indexed directly by number. A first registration of 131 makes 132 slots, and
    // slots 0 to 130 hold 0, which lookUpIn returns as "not registered".
    if (addresses.size() <= number) addresses.resize(number + 1u, 0);
    addresses[number] = reinterpret_cast<std::uintptr_t>(user_address);
  }
  // Relocated code that calls the export is bound to the counterpart.
  if (auto* rtx = dynamic_cast<RtxMgr*>(findManager(RtxMgr::kName))) {
    // The kernel address is known and non-zero here, so RtxMgr stores it without asking the driver
    // again.
    rtx->registerRtxAddress(name, reinterpret_cast<std::uintptr_t>(user_address), kernel_address);
  }
  return kernel_address;
}

std::uintptr_t RtxPlusMgr::getFunction(const char* library, const char* name, std::uint16_t ordinal) const {
  const auto record = findLibrary(functions_, library);
  if (record == functions_.end()) return 0;
  if (ordinal != 0 && ordinal < record->by_ordinal.size()) return record->by_ordinal[ordinal];
  const auto* rtx = dynamic_cast<const RtxMgr*>(findManager(RtxMgr::kName));
  // RtxMgr's name table is not divided by library; the record found above only ensures that this
  // library has registered something. A null name or a missing RtxMgr gives 0.
  return rtx != nullptr && name != nullptr ? rtx->getUserAddress(name) : 0;
}

std::uintptr_t RtxPlusMgr::getNumberedFunction(const char* library, std::uint16_t number) const {
  return lookUpIn(&LibraryFunctions::by_number, library, number);
}

// The result 0 covers an unknown library, number 0, a number past the end and an unused slot
// alike; callers cannot tell them apart.
std::uintptr_t RtxPlusMgr::lookUpIn(Table table, const char* library, std::uint16_t number) const {
  const auto record = findLibrary(functions_, library);
  if (record == functions_.end() || number == 0) return 0;
  const std::vector<std::uintptr_t>& addresses = (*record).*table;
  return number < addresses.size() ? addresses[number] : 0;
}

// Deletes the modules still loaded when the manager goes, newest first. The loop ends only because
// each deletion shrinks modules_ through removeModule, which is also why it must not walk the
// vector with iterators.
RtxPlusMgr::~RtxPlusMgr() {
  while (!modules_.empty()) delete modules_.back();
}

void RtxPlusMgr::activate(bool on) {
  if (on == isActive()) return;
  // Each module's destructor takes it out of the list and releases it.
  if (!on) {
    while (!modules_.empty()) delete modules_.back();
  }
  // Runs after the modules are gone, so their destructors still find the base class active.
  // functions_ is kept: a later activation finds the library's record again and overwrites its
  // slots.
  Manager::activate(on);
}

KrnlExeFile& RtxPlusMgr::findExeFile(std::uintptr_t handle) const {
  for (KrnlExeFile* module : modules_) {
    if (module->handle() == handle) return *module;
  }
  throw BVC::XError("RtxPlusMgr::findExeFile", kInvalidHandle);
}

const KrnlExeFile* RtxPlusMgr::imageModuleAt(std::uintptr_t address) const {
  for (const KrnlExeFile* module : modules_) {
    // The lower bound is tested first so that the subtraction cannot wrap, and comparing the
    // offset avoids overflow in start plus size. With an image at 0x400000 of size 0x1000,
    // 0x400FFF is inside (offset 0xFFF) and 0x401000 is not.
    if (module->isImageModule() && module->imageSize() != 0 && address >= module->imageAddress() &&
        address - module->imageAddress() < module->imageSize()) {
      return module;
    }
  }
  return nullptr;
}

// Only pointer values are compared, so a module may call this from its own destructor; a pointer
// that is not listed changes nothing.
void RtxPlusMgr::removeModule(KrnlExeFile* module) { std::erase(modules_, module); }

namespace {

template <class Register>
void registerEach(Driver& driver, std::initializer_list<KernelCallable> functions, Register how) {
  auto* registry = dynamic_cast<RtxPlusMgr*>(driver.findManager(RtxPlusMgr::kName));
  if (registry == nullptr) return;
  const char* library = driver.libraryName().text();
  // An XError from one function ends the loop: those before it stay registered, those after it are
  // not tried.
  for (const KernelCallable& function : functions) {
    (registry->*how)(library, function.name, function.address, function.ordinal);
  }
}

}  // namespace

void registerKernelCallables(Driver& driver, std::initializer_list<KernelCallable> functions) {
  // These ordinals fill the table that getFunction reads, so they must be the real export
  // ordinals; other numbers belong in the function below.
  registerEach(driver, functions, &RtxPlusMgr::registerFunction);
}

void registerNumberedKernelCallables(Driver& driver, std::initializer_list<KernelCallable> functions) {
  registerEach(driver, functions, &RtxPlusMgr::registerNumberedFunction);
}

}  // namespace vemrel
