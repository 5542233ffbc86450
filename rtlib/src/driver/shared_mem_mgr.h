// SharedMemMgr and KrnlSharedMem: memory blocks mapped into the process and,
// through the kernel, into kernel space at once. The process uses a block's
// user data address, kernel-mode routines its kernel data address; both name
// the same bytes. The manager keeps the blocks newest first and translates
// addresses between the two views.
#pragma once

#include <bvc/list.h>
#include <bvc/vector.h>
#include <bvc/shared_mem.h>
#include <bvc/sync_objects.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "driver/manager.h"

namespace vemrel {

// Requests of shared memory.
inline constexpr std::uint32_t kRequestMapSharedMem = 402;
inline constexpr std::uint32_t kRequestUnmapSharedMem = 403;
inline constexpr std::uint32_t kRequestAllocKernelBlock = 405;
inline constexpr std::uint32_t kRequestFreeKernelBlock = 406;

// The number of slots for kernel-allocated blocks.
inline constexpr std::uint32_t kKernelBlockSlots = 32;

class KrnlSharedMem : public BVC::SharedMem {
 public:
  static constexpr std::size_t kMaxName = 63;

  // A null or empty name becomes "KrnlSharedMem-<driver>-<pid>.<n>"; a
  // longer name than kMaxName throws XError 0x10061000 "KrnlSharedMem::ctr".
  explicit KrnlSharedMem(const char* name);
  // Out of the manager's list, unmapped from kernel space, then unmapped here.
  virtual ~KrnlSharedMem();

  virtual const char* getName() const { return name_; }
  // Maps size data bytes here and in kernel space and lists the block; does
  // nothing when already allocated. Size 0 throws 0x10062000, a mapping that
  // cannot be made 0x17051000 ("KrnlSharedMem::allocate").
  std::uint32_t allocate(std::uint32_t size);

  std::uintptr_t userData() const { return reinterpret_cast<std::uintptr_t>(data()); }
  // Kernel base + 8, 0 while not allocated.
  std::uintptr_t kernelData() const { return kernel_base_ != 0 ? kernel_base_ + 8 : 0; }

 private:
  std::uintptr_t kernel_base_ = 0;
  char name_[kMaxName + 1] = {};
};

class SharedMemMgr final : public ManagerInstance<SharedMemMgr> {
 public:
  static constexpr const char* kName = "SharedMemMgr";
  static constexpr ErrorCode kNumber = 0x0c;
  // The block name whose user address is the trace channel's debug data.
  static constexpr const char* kDebugDataName = "BvlogDebugData";

  explicit SharedMemMgr(Driver* driver) : ManagerInstance(driver) {}
  ~SharedMemMgr() override;

  void activate(bool on) override;

  virtual KrnlSharedMem* create(const char* name, std::uint32_t size);
  virtual void destroy(KrnlSharedMem* block);
  virtual void add(KrnlSharedMem* block);
  virtual void remove(KrnlSharedMem* block);
  // The newest block whose user or kernel data address is address, or null.
  virtual KrnlSharedMem* find(std::uintptr_t address);
  // The user data address of the newest block of that name, 0 when none.
  virtual std::uintptr_t findByName(const char* name);
  // A user address inside a block (ends included) gives *kernel, else a
  // kernel address inside one gives *user; false when neither matches.
  // With user == kernel only a user address is translated.
  virtual bool translate(std::uintptr_t* user, std::uintptr_t* kernel);

  // The user addresses of kernel-allocated blocks by slot, 0 = free.
  std::array<std::atomic<std::uintptr_t>, kKernelBlockSlots>& kernelBlocks() { return kernel_blocks_; }
  std::atomic<std::uintptr_t>& debugDataAddress() { return debug_data_; }

 private:
  BVC::_List<BVC::_Link<KrnlSharedMem>> blocks_;
  BVC::QuickMutex lock_;
  std::array<std::atomic<std::uintptr_t>, kKernelBlockSlots> kernel_blocks_{};
  std::atomic<std::uintptr_t> debug_data_{0};
};

// "<prefix>-<driver name>-<pid in hex>.<counter>" with the counter's next
// value that no living process holds a block under.
BVC::String defaultObjectName(const char* prefix, std::atomic<std::uint32_t>& counter);

}  // namespace vemrel
