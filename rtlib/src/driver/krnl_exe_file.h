// KrnlExeFile: a DLL loaded as a module of RtxPlusMgr, in one of three ways
// by its load flags: a kernel module that the kernel loads from the file's
// mapped view (4), an image loaded from its file by the PE reader and kept
// in user memory (0x80), or a library of the system loader (neither). The
// handle names the module to the exports: the kernel's module handle, the
// object itself, or the system loader's handle.
#pragma once

#include <bvc/string.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/error_codes.h"
#include "image/pe_file.h"
#include "image/rtx_errors.h"

namespace platform {
class LoadedLibrary;
}

namespace vemrel {

class RtxPlusMgr;

class KrnlExeFile : public PeExeFile {
 public:
  static constexpr std::uint32_t kKernelModule = 0x4;
  static constexpr std::uint32_t kFromFile = 0x80;
  // exec: the function takes pArgs alone.
  static constexpr std::uint32_t kArgsOnly = 0x8000;

  // Loads the module and appends it to the owner's module list; failures
  // throw XError "KrnlExeFile::ctr".
  KrnlExeFile(RtxPlusMgr& owner, const char* name, std::uint32_t flags);
  // Takes the module out of the list and releases it.
  ~KrnlExeFile() override;

  std::uint32_t resolveImport(const char* module, const char* function, std::uint16_t ordinal) override;
  const char* getName() const { return name_.text(); }
  std::uint32_t flags() const { return flags_; }
  std::uintptr_t handle() const { return handle_; }
  bool isKernelModule() const { return (flags_ & kKernelModule) != 0; }
  // The module's code is IA-32 code in memory of this process.
  bool isImageModule() const { return (flags_ & kFromFile) != 0 && !isKernelModule(); }

  ErrorCode exec(const char* name, void* pArgs, void* pContext, std::uint32_t flags);
  // Flag 4 asks the kernel for the kernel address (XError 0x100a6000 for
  // a module that is no kernel module).
  std::uintptr_t getFunction(const char* name, std::uint32_t flags);

 private:
  void loadFromFile();
  void loadBySystem();

  RtxPlusMgr& owner_;
  BVC::String name_;
  std::uint32_t flags_;
  std::uintptr_t handle_ = 0;
  std::unique_ptr<platform::LoadedLibrary> library_;
};

// The system loader's address of a function: the plain name, then the
// decorated names "_name@4" to "_name@20"; the last try's result as it is.
void* findSystemFunction(const std::function<void*(const char*)>& entry, const char* name);

}  // namespace vemrel
