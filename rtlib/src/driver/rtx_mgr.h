// RtxMgr ("RtxMgr"), the manager of kernel execution: the table of
// kernel-callable functions and the preparation of a caller's routine as
// kernel code. Routines of this build are native x86-64 code, which the
// IA-32 code relocator cannot rewrite: a prepared routine is a block of
// kernel code that names the native routine, and the kernel runs it where
// it is. IA-32 code, which only a module loaded from its file holds, goes
// through the relocator for the checks and the listings; this kernel cannot
// run it.
#pragma once

#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>

#include "driver/manager.h"
#include "image/kernel_address_table.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestAllocKernelCode = 384;
inline constexpr std::uint32_t kRequestLoadKernelCode = 385;
inline constexpr std::uint32_t kRequestFreeKernelCode = 386;
inline constexpr std::uint32_t kRequestTestKernelCode = 388;
inline constexpr std::uint32_t kRequestKernelAddress = 389;
inline constexpr std::uint32_t kKernelCodePageBytes = 4096;

// A kernel-callable function; addresses as wide as the process's pointers.
struct KernelFunctionAddress {
  BVC::String name;  // "BV_setEvent"; a private copy
  std::uintptr_t userAddress = 0;
  std::uintptr_t kernelAddress = 0;
};

class RtxMgr final : public ManagerInstance<RtxMgr> {
 public:
  static constexpr const char* kName = "RtxMgr";
  static constexpr ErrorCode kNumber = 0x0a;
  static constexpr ErrorCode kErrorCategory = kKernelCodeCategory;
  static constexpr const char* kErrorNames[] = {
      "BVERROR_RTX_TOO_MANY_FUNCTIONS", "BVERROR_CANNOT_EXECUTE_RTX_CALL", "BVERROR_CANNOT_PREPARE_RTX",
      "BVERROR_RTX_BAD_SYSTEM_CALL",    "BVERROR_CANNOT_LOAD_KERNEL",      "BVERROR_CANNOT_RELOCATE_KERNEL",
      nullptr};
  // With this flag a preparation only checks the routine: nothing is loaded.
  static constexpr std::uint32_t kTestOnly = 0x10000;
  // With this flag a failed relocation is ignored.
  static constexpr std::uint32_t kIgnoreRelocationFailure = 0x40000;

  explicit RtxMgr(Driver* driver) : ManagerInstance(driver) {}

  // Registers the quiet section, synchronous execution and the memory copy
  // as kernel-callable.
  void activate(bool on) override;

  // kernelAddress 0 asks the driver (XError 0x100a1000 when it knows no such
  // function); a known name gets both addresses replaced. Returns the kernel address.
  virtual std::uintptr_t registerRtxAddress(const BVC::String& name, std::uintptr_t userAddress,
                                            std::uintptr_t kernelAddress);
  // 0 when the name is unknown.
  virtual std::uintptr_t getKernelAddress(const BVC::String& name) const;
  virtual std::uintptr_t getUserAddress(const BVC::String& name) const;
  // The kernel address of the loaded block; 0 with kTestOnly. A routine
  // that lies in no loaded code of the process throws 0x10061000.
  virtual std::uintptr_t prepareKernelExec(void* routine, std::uint32_t flags);
  virtual void endKernelExec(std::uintptr_t kernelAddress);
  virtual void testKernelExec(std::uintptr_t kernelAddress, void* arguments);

  const BVC::_Vector<KernelFunctionAddress>& kernelAddresses() const { return addresses_; }

 private:
  const KernelFunctionAddress* find(const BVC::String& name) const;
  // The table as the relocator takes it: the entries whose addresses fit in 32 bits.
  KernelAddressTable relocatorTable() const;
  // The relocator's checks of an IA-32 routine, with the listing the
  // setting "GenerateListing" and the test-only flag ask for.
  void checkIa32Routine(std::uint32_t routine, std::uint32_t flags);

  BVC::_Vector<KernelFunctionAddress> addresses_;
};

}  // namespace vemrel
