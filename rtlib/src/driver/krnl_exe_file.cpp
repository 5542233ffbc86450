// Loading, running and releasing the modules of RtxPlusMgr.
#include "driver/krnl_exe_file.h"

#include <bvc/exceptions.h>
#include <bvc/search_path.h>

#include <string>

#include "driver/rtx_plus_mgr.h"
#include "image/memory_mapped_file.h"
#include "platform/loaded_library.h"
#include "platform/windows_errors.h"

namespace vemrel {
namespace {

// Loads a module by one of two routes, registers it with its owner, and later looks up or runs its
// functions. The constructor settles flags_ and handle_, on which the later calls depend: a
// caller's flag 4 sends handle_ to the kernel in a request, otherwise flags_ choose between the
// image's own exports and the system library. Requests carry their arguments in the words from
// index 1 on.
constexpr const char* kConstructor = "KrnlExeFile::ctr";
constexpr std::uint32_t kAllStandardDirs = 63;
constexpr ErrorCode kCannotMapModule = BVERROR_CANNOT_LOAD_KERNEL | 0x1000;
constexpr ErrorCode kSystemLoadFailed = libraryError(0x0d);
// The 0x5000 and 0x6000 parts tell apart the same failure in exec and in getFunction.
constexpr ErrorCode kNotAKernelModule = kFunctionNotAvailable | 0x5000;
constexpr ErrorCode kNoKernelFunction = kFunctionNotAvailable | 0x6000;
constexpr ErrorCode kFunctionNotFound = libraryError(0x05) | 0x5000;
constexpr std::uint32_t kRequestLoadModule = 464;
constexpr std::uint32_t kRequestFreeModule = 465;
constexpr std::uint32_t kRequestExecModule = 466;
constexpr std::uint32_t kRequestModuleFunction = 467;

std::uintptr_t wordOf(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

void* findSystemFunction(const std::function<void*(const char*)>& entry, const char* name) {
  if (void* address = entry(name)) return address;
  void* address = nullptr;
  // These are the 32-bit stdcall decorations for one to five 4-byte arguments: "Foo" is tried as
  // "_Foo@4", then "_Foo@8", and so on until a hit.
  for (int bytes = 4; bytes <= 20 && address == nullptr; bytes += 4) {
    address = entry(("_" + std::string(name) + "@" + std::to_string(bytes)).c_str());
  }
  return address;
}

// A kernel module is also read from its file, so flag 4 alone becomes 0x84; tests of kFromFile
// therefore hold for kernel modules too.
KrnlExeFile::KrnlExeFile(RtxPlusMgr& owner, const char* name, std::uint32_t flags)
    : owner_(owner), name_(name), flags_((flags & kKernelModule) != 0 ? flags | kFromFile : flags) {
  if ((flags_ & kFromFile) != 0) {
    loadFromFile();
  } else {
    loadBySystem();
  }
  // Comes last, since a throw from loading skips the destructor and would leave a dangling entry
  // in the owner's list.
  owner_.addModule(this);
}

KrnlExeFile::~KrnlExeFile() {
  owner_.removeModule(this);
  if (isKernelModule()) {
    KernelRequest request;
    request.words[1] = handle_;
    // The status is dropped, because the throwing variant must not be used in a destructor.
    owner_.devIoControl(request, kRequestFreeModule);
  }
}

void KrnlExeFile::loadFromFile() {
  BVC::SearchPath path;
  path.addStandardDirs(kAllStandardDirs);
  MemoryMappedFile file(path.find(name_.text()));
  if (!file.open(0)) throw BVC::XError(kConstructor, kCannotMapModule);
  if (load(file.view(), file.viewSize()) == 0) throw BVC::XError(kConstructor, BVERROR_CANNOT_RELOCATE_KERNEL);
  if (isKernelModule()) {
    // The kernel loads a copy of its own from the view while the request
    // runs; the view's size keeps it inside the file.
    KernelRequest request;
    request.words[1] = wordOf(name_.text());
    request.words[2] = wordOf(file.view());
    request.words[3] = flags_;
    request.words[4] = file.viewSize();
    owner_.devIoControlThrow(request, kRequestLoadModule);
    // Word 1 took the name's address in and now brings back the kernel's handle.
    handle_ = request.words[1];
  } else {
    handle_ = wordOf(this);
  }
}

void KrnlExeFile::loadBySystem() {
  library_ = platform::LoadedLibrary::LoadByName(name_.text());
  // Keeps the system error's low 16 bits and top two bits and merges them into the library's code.
  if (library_ == nullptr) throw BVC::XError(kConstructor, (platform::LastError() & 0xC000FFFF) | kSystemLoadFailed);
  handle_ = wordOf(library_.get());
}

std::uint32_t KrnlExeFile::resolveImport(const char* module, const char* function, std::uint16_t ordinal) {
  // The copy's import table has 32-bit entries: an address above them
  // cannot be bound (the copy's code cannot run here in any case).
  const std::uintptr_t address = owner_.getFunction(module, function != nullptr ? function : "", ordinal);
  return address <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(address) : 0;
}

ErrorCode KrnlExeFile::exec(const char* name, void* pArgs, void* pContext, std::uint32_t flags) {
  if ((flags & kKernelModule) != 0) {
    if (!isKernelModule()) return kNotAKernelModule;
    KernelRequest request;
    request.words[1] = handle_;
    request.words[2] = wordOf(name);
    request.words[3] = wordOf(pArgs);
    request.words[4] = wordOf(pContext);
    request.words[5] = flags;
    return owner_.devIoControl(request, kRequestExecModule);
  }
  // Flag 4 is clear here, so this is a user-mode lookup. It runs before the image check: in an
  // image module a missing name gives kFunctionNotFound, and a found one the refusal to execute.
  const std::uintptr_t address = getFunction(name, flags);
  if (address == 0) return kFunctionNotFound;
  if ((flags_ & kFromFile) != 0) return BVERROR_CANNOT_EXECUTE_RTX_CALL;
  if ((flags & kArgsOnly) != 0) return reinterpret_cast<std::uint32_t (*)(void*)>(address)(pArgs);
  return reinterpret_cast<std::uint32_t (*)(void*, void*)>(address)(pArgs, pContext);
}

std::uintptr_t KrnlExeFile::getFunction(const char* name, std::uint32_t flags) {
  if ((flags & kKernelModule) != 0) {
    if (!isKernelModule()) throw BVC::XError("KrnlExeFile::getFunction; not avail", kNoKernelFunction);
    KernelRequest request;
    request.words[1] = handle_;
    request.words[2] = wordOf(name);
    request.words[3] = flags;
    owner_.devIoControlThrow(request, kRequestModuleFunction);
    return request.words[1];
  }
  if ((flags_ & kFromFile) != 0) return findExport(name);
  return wordOf(findSystemFunction([this](const char* entry) { return library_->Entry(entry); }, name));
}

}  // namespace vemrel
