// The shared-memory blocks and their manager.
#include "driver/shared_mem_mgr.h"

#include <bvc/exceptions.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "driver/driver.h"
#include "driver/link_lists.h"
#include "driver/rtx_plus_mgr.h"
#include "driver/thread_mgr.h"
#include "platform/named_objects.h"
#include "platform/process.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr ErrorCode kCannotMapSharedMem = 0x17051000;

std::atomic<std::uint32_t> g_block_names{0};

std::uintptr_t viewBase(const BVC::SharedMem& memory) {
  return reinterpret_cast<std::uintptr_t>(memory.data()) - 8;
}

// The blocks of closes that abandoned a routine: kept for good, and held
// here so that what the process keeps on purpose is never lost track of.
void keepForGood(const BVC::_List<BVC::_Link<KrnlSharedMem>>& blocks) {
  static std::mutex lock;
  static auto& kept = *new std::vector<KrnlSharedMem*>;  // never destroyed: an abandoned routine runs on
  const std::lock_guard held(lock);
  for (const BVC::_Link<KrnlSharedMem>& block : blocks) kept.push_back(block.get());
}

}  // namespace

// A block asked for without a name starts zero-filled: a name that a
// living process still holds a block under (one that opened it by the name,
// or a process before this one with the same id) is passed over. A name
// whose holders all ended is free (platform/named_objects.h).
BVC::String defaultObjectName(const char* prefix, std::atomic<std::uint32_t>& counter) {
  constexpr int kNamesTried = 64;
  const SharedMemMgr* manager = SharedMemMgr::instanceOrNull();
  const Driver* driver = manager != nullptr ? manager->getDriver() : nullptr;
  char text[128];
  for (int tried = 0; tried < kNamesTried; ++tried) {
    std::snprintf(text, sizeof text, "%s-%s-%x.%u", prefix, driver != nullptr ? driver->getName() : "",
                  platform::CurrentProcessId(), counter.fetch_add(1));
    if (platform::FileMapping::Open(text) == nullptr) break;
  }
  return BVC::String(text);
}

KrnlSharedMem::KrnlSharedMem(const char* name) {
  if (name == nullptr || *name == '\0') {
    const BVC::String made = defaultObjectName("KrnlSharedMem", g_block_names);
    std::snprintf(name_, sizeof name_, "%s", made.text());
    return;
  }
  if (std::strlen(name) > kMaxName) throw BVC::XError("KrnlSharedMem::ctr", badParam(1));
  std::strcpy(name_, name);
}

KrnlSharedMem::~KrnlSharedMem() {
  try {
    if (SharedMemMgr* manager = SharedMemMgr::instanceOrNull()) {
      manager->remove(this);
      KernelRequest request;
      request.words[1] = kernelData();
      manager->devIoControl(request, kRequestUnmapSharedMem);
    }
  } catch (const BVC::XError&) {
    // The block goes in any case; its kernel view goes with the device.
  }
}

std::uint32_t KrnlSharedMem::allocate(std::uint32_t size) {
  if (kernel_base_ != 0) return 0;
  if (size == 0) throw BVC::XError("KrnlSharedMem::allocate", badParam(2));
  if (!open(name_, size) || data() == nullptr) throw BVC::XError("KrnlSharedMem::allocate", kCannotMapSharedMem);
  SharedMemMgr& manager = SharedMemMgr::_getInstance();
  KernelRequest request;
  request.words[1] = reinterpret_cast<std::uintptr_t>(name_);
  request.words[2] = std::uintptr_t{size} + 8;
  request.words[3] = viewBase(*this);
  manager.devIoControlThrow(request, kRequestMapSharedMem);
  kernel_base_ = request.words[1];
  manager.add(this);
  return 0;
}

SharedMemMgr::~SharedMemMgr() {
  for (const BVC::_Link<KrnlSharedMem>& block : blocks_) delete block.get();
}

void SharedMemMgr::activate(bool on) {
  if (on == isActive()) return;
  if (!on) {
    BVC::_List<BVC::_Link<KrnlSharedMem>> left;
    {
      const BVC::CritSectLock lock(lock_);
      std::swap(left, blocks_);
    }
    // A routine the close abandoned may still use them: they stay mapped.
    const ThreadMgr* threads = ThreadMgr::instanceOrNull();
    if (threads == nullptr || !threads->routinesAbandoned()) {
      for (const BVC::_Link<KrnlSharedMem>& block : left) delete block.get();
    } else {
      keepForGood(left);
    }
  } else {
    registerKernelCallables(*getDriver(), {{"BV_getSharedMem", reinterpret_cast<void*>(&BV_getSharedMem), 24}});
  }
  Manager::activate(on);
}

KrnlSharedMem* SharedMemMgr::create(const char* name, std::uint32_t size) {
  auto* block = new KrnlSharedMem(name);
  try {
    block->allocate(size);
  } catch (...) {
    delete block;
    throw;
  }
  return block;
}

void SharedMemMgr::destroy(KrnlSharedMem* block) { delete block; }

void SharedMemMgr::add(KrnlSharedMem* block) {
  const BVC::CritSectLock lock(lock_);
  blocks_.pushFront(block);
}

void SharedMemMgr::remove(KrnlSharedMem* block) {
  const BVC::CritSectLock lock(lock_);
  eraseLinks(blocks_, block);
}

KrnlSharedMem* SharedMemMgr::find(std::uintptr_t address) {
  const BVC::CritSectLock lock(lock_);
  for (const BVC::_Link<KrnlSharedMem>& block : blocks_) {
    if (block->userData() == address || block->kernelData() == address) return block.get();
  }
  return nullptr;
}

std::uintptr_t SharedMemMgr::findByName(const char* name) {
  const BVC::CritSectLock lock(lock_);
  const char* wanted = name != nullptr ? name : "";
  for (const BVC::_Link<KrnlSharedMem>& block : blocks_) {
    if (std::strcmp(block->getName(), wanted) == 0) return block->userData();
  }
  return 0;
}

bool SharedMemMgr::translate(std::uintptr_t* user, std::uintptr_t* kernel) {
  if (user == nullptr || kernel == nullptr || (*user == 0 && *kernel == 0)) return false;
  const BVC::CritSectLock lock(lock_);
  for (const BVC::_Link<KrnlSharedMem>& block : blocks_) {
    const std::uintptr_t u = block->userData();
    const std::uintptr_t k = block->kernelData();
    const std::uintptr_t n = block->size();
    if (u <= *user && *user <= u + n) {
      *kernel = *user - u + k;
      return true;
    }
    // One variable for both asks for the kernel address: a kernel address
    // given there stays as it is.
    if (user != kernel && k != 0 && k <= *kernel && *kernel <= k + n) {
      *user = *kernel - k + u;
      return true;
    }
  }
  return false;
}

}  // namespace vemrel
