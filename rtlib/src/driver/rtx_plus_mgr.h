// RtxPlusMgr: tells the kernel which functions of this library have
// kernel-mode counterparts (request 468) as the managers activate, and
// keeps them per library by export ordinal, so that modules loaded from
// their file can be bound to them; and keeps the loaded modules
// (KrnlExeFile) until they are freed or the manager deactivates.
#pragma once

#include <bvc/string.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "driver/manager.h"

namespace vemrel {

class KrnlExeFile;

inline constexpr std::uint32_t kRequestRegisterFunction = 468;
// Or-ed with the ordinal when the kernel has no counterpart.
inline constexpr ErrorCode kKernelFunctionNotAvailable = kFunctionNotAvailable | 0x2000;

// A kernel-callable export: its name, its address in this library, its ordinal.
struct KernelCallable {
  const char* name;
  void* address;
  std::uint16_t ordinal;
};

class RtxPlusMgr final : public ManagerInstance<RtxPlusMgr> {
 public:
  static constexpr const char* kName = "RtxPlusMgr";
  static constexpr ErrorCode kNumber = 0x0b;

  explicit RtxPlusMgr(Driver* driver) : ManagerInstance(driver) {}
  ~RtxPlusMgr() override;

  // Deactivation deletes every loaded module.
  void activate(bool on) override;

  // The kernel address of the function's counterpart; none throws XError
  // 0x100a2000 | ordinal "Kernel function not available: <library>/<name>".
  std::uintptr_t registerFunction(const char* library, const char* name, void* user_address,
                                  std::uint16_t ordinal);
  // The registered user address of the library's (case-insensitive) export
  // of that ordinal, else the user address RtxMgr holds for the name; 0
  // for a library that registered nothing.
  std::uintptr_t getFunction(const char* library, const char* name, std::uint16_t ordinal) const;
  // The same for a function that is no export (the port functions): its
  // kernel-callable number repeats other exports' ordinals, so it is kept in
  // a table of its own and imports by ordinal never bind to it.
  std::uintptr_t registerNumberedFunction(const char* library, const char* name, void* user_address,
                                          std::uint16_t number);
  std::uintptr_t getNumberedFunction(const char* library, std::uint16_t number) const;

  // The loaded module of that handle; none throws XError 0x10110000
  // "RtxPlusMgr::findExeFile".
  KrnlExeFile& findExeFile(std::uintptr_t handle) const;
  // The module loaded from its file into this process (IA-32 code) whose
  // image holds `address`, or null.
  const KrnlExeFile* imageModuleAt(std::uintptr_t address) const;
  // Kept by each module itself as it is made and deleted.
  void addModule(KrnlExeFile* module) { modules_.push_back(module); }
  void removeModule(KrnlExeFile* module);

 private:
  struct LibraryFunctions {
    BVC::String library;
    std::vector<std::uintptr_t> by_ordinal;
    std::vector<std::uintptr_t> by_number;
  };
  using Table = std::vector<std::uintptr_t> LibraryFunctions::*;
  std::uintptr_t registerIn(Table table, const char* library, const char* name, void* user_address,
                            std::uint16_t number);
  std::uintptr_t lookUpIn(Table table, const char* library, std::uint16_t number) const;
  // The record of the library (case-insensitive), or end.
  template <class Records>
  static auto findLibrary(Records& records, const char* library);

  // Filled during activation, which the driver runs one at a time.
  std::vector<LibraryFunctions> functions_;
  std::vector<KrnlExeFile*> modules_;  // newest last
};

// From a manager's activation: registers the functions under the driver's
// library name when the driver has an RtxPlusMgr, in the given order.
void registerKernelCallables(Driver& driver, std::initializer_list<KernelCallable> functions);
// The same for functions that are no exports, by their kernel-callable numbers.
void registerNumberedKernelCallables(Driver& driver, std::initializer_list<KernelCallable> functions);

}  // namespace vemrel
