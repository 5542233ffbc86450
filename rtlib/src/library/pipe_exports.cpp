// The kernel-pipe exports. BV_getPipe and BV_putPipe are kernel-callable:
// kernel code names the block by its kernel address, user code by the
// handle its process created or opened.
#include <bvc/formatter.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <cstring>
#include <string>

#include "base/api_frame.h"
#include "base/kernel_mode.h"
#include "driver/pipe_mgr.h"
#include "library/bvcust_driver.h"
#include "platform/process.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KrnlPipeBase;
using vemrel::PipeMgr;

namespace {

// Creates named pipes in shared memory blocks, moves data through them and removes them. The
// block's kernel address is the handle; PipeMgr maps it to the user address in PipeMap and, for
// pipes created here, to a name and a reference count in Creations. Creating a known name again
// raises the count, and BV_removePipe frees the block once the count reaches zero. Get and put
// share one checked path, which in kernel mode runs without guard, trace or map lookup.
constexpr const char* kSource = "pipemgr";
// These bits concern the shared memory: they go to BV_createSharedMem and are kept out of the
// flags stored in the block.
constexpr std::uint32_t kSharedMemFlags = 0x230000;
constexpr std::uint32_t kNoTraceFlag = 0x400000;
// Counted without the terminator: 63 characters pass, 64 are bad parameter 2. Generated names do
// not go through this check.
constexpr std::size_t kLongestName = 63;

// The process id keeps processes apart and the counter the calls within one. With the driver name
// X and process 0x1a2c, the third call gives BV_PIPE-X-1a2c.2, because fetch_add returns the value
// before the increment.
std::string generatedName() {
  static std::atomic<int> counter{0};
  char name[128];
  BVC::strFormatN(name, sizeof(name), "BV_PIPE-%s-%x.%d", vemrel::BvcustDriver::instance().getName(),
                  platform::CurrentProcessId(), counter.fetch_add(1));
  return name;
}

void initialise(KrnlPipeBase& block, std::uintptr_t kernel, std::int32_t itemSize, std::int32_t itemCount,
                void* hNotify, std::uint32_t flags) {
  block.flags = (flags & ~kSharedMemFlags) | vemrel::kPipeInitialised;
  // The handle and the kernel address are one value, stored in 32-bit fields.
  block.handle = static_cast<std::uint32_t>(kernel);
  block.kernel_address = static_cast<std::uint32_t>(kernel);
  block.notify = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hNotify));
  block.last_access = 0;
  // The block itself is asked for its kind, so its flags have to be stored before this point.
  if (block.isMessagePipe()) {
    block.messageRing().init(static_cast<std::uint32_t>(itemSize), static_cast<std::uint32_t>(itemCount));
  } else {
    block.dataRing().init(static_cast<std::uint32_t>(itemSize), static_cast<std::uint32_t>(itemCount));
  }
}

// The user block of a handle: the handle itself in kernel mode, else the
// process's map entry; null for a handle the process does not know.
KrnlPipeBase* blockOf(void* hPipe) {
  // Nothing is looked up in kernel mode, so null is the only wrong handle that transfer can detect
  // there.
  if (vemrel::inKernelMode()) return static_cast<KrnlPipeBase*>(hPipe);
  const auto& pipes = PipeMgr::_getInstance().PipeMap;
  const auto found = pipes.find(reinterpret_cast<std::uintptr_t>(hPipe));
  return found != pipes.end() ? found->second : nullptr;
}

// The common path of get and put. Buffer is void* for reading and const void* for writing, and
// move is vemrel::getPipe or vemrel::putPipe, called only after the handle has been turned into a
// block.
template <class Buffer, class Transfer>
ErrorCode transfer(void* hPipe, Buffer pBuffer, std::uint32_t length, std::uint32_t* pLength, std::uint32_t flags,
                   Transfer move) {
  if (hPipe == nullptr) return vemrel::badParam(1);
  // A null buffer is accepted together with length 0; that call still reaches move.
  if (length != 0 && pBuffer == nullptr) return vemrel::badParam(2);
  // Cleared before the handle is resolved, so an unknown handle reports 0 bytes along with its
  // error.
  if (pLength != nullptr) *pLength = 0;
  KrnlPipeBase* block = blockOf(hPipe);
  if (block == nullptr) return vemrel::kInvalidHandle;
  return move(*block, pBuffer, length, pLength, flags);
}

}  // namespace

extern "C" {

BvErrorCode BV_createPipe(void** phPipe, const char* pName, int32_t itemSize, int32_t itemCount, void* hNotify,
                          uint32_t flags) {
  return vemrel::guardedCall("BV_createPipe", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_createPipe(phPipe=%p, pName=%s, itemSize=%d, itemCount=%d, hNotify=%p, flags=%08X)",
                      phPipe, pName != nullptr ? pName : "", itemSize, itemCount, hNotify, flags);
    if (phPipe == nullptr) return vemrel::badParam(1);
    *phPipe = nullptr;
    if (pName != nullptr && std::strlen(pName) > kLongestName) return vemrel::badParam(2);
    if (itemSize < 1) return vemrel::badParam(3);
    if (itemCount < 1) return vemrel::badParam(4);
    // A block of more bytes than a shared block can have would be made of
    // its size wrapped to 32 bits, far too small for the ring.
    const std::uint64_t bytes = vemrel::pipeBlockBytes(static_cast<std::uint32_t>(itemSize),
                                                       static_cast<std::uint32_t>(itemCount),
                                                       (flags & vemrel::kMessagePipeFlag) != 0);
    // The size is worked out in 64 bits because a product such as 65536 * 65536 is 4294967296,
    // whose low 32 bits are 0. The limit of 2147483647 also keeps the cast to int32_t for
    // BV_createSharedMem exact.
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return vemrel::badParam(4);
    PipeMgr& manager = PipeMgr::_getInstance();
    // Null and empty names both get a generated one, so two unnamed calls do not end up sharing a
    // pipe.
    const std::string name = pName != nullptr && *pName != '\0' ? std::string(pName) : generatedName();
    // Creations is keyed by handle, so a name has to be searched for entry by entry.
    if (const auto created = std::find_if(manager.Creations.begin(), manager.Creations.end(),
                                          [&name](const auto& entry) { return entry.second.name == name; });
        created != manager.Creations.end()) {
      // Created here before: the same handle and block, one reference more.
      if (manager.PipeMap.at(created->first)->blockBytes() > bytes) return vemrel::kPipeSizeMismatch;
      // The ring keeps the item size, item count, flags and notify handle of its first creation. A
      // request for 1000 bytes on a block of 4000 is refused above; a larger request is accepted
      // but does not enlarge the ring.
      ++created->second.references;
      *phPipe = reinterpret_cast<void*>(created->first);
      return ErrorCode{0};
    }
    void* user = nullptr;
    void* kernel = nullptr;
    // One block comes back under two addresses: this code writes through the user one and gives
    // out the kernel one as the handle.
    const ErrorCode created = BV_createSharedMem(&user, &kernel, name.c_str(), static_cast<std::int32_t>(bytes),
                                                 (flags & kSharedMemFlags) | kNoTraceFlag);
    if (created != 0) return created;
    auto& block = *static_cast<KrnlPipeBase*>(user);
    // The bit lies in the shared block itself, so it also shows that another process has already
    // set the pipe up. Initialising again would reset a ring in use; the test relies on a new
    // block having the bit clear.
    if ((block.flags & vemrel::kPipeInitialised) == 0) {
      initialise(block, reinterpret_cast<std::uintptr_t>(kernel), itemSize, itemCount, hNotify, flags);
    } else if (block.blockBytes() > bytes) {
      // The ring its creator made reaches past this view.
      BV_freeSharedMem(user);
      return vemrel::kPipeSizeMismatch;
    }
    // Entered only after every check has passed, so a failed creation leaves no trace in the maps.
    // Both entries use the same key, because the search by name above reads PipeMap.at for a
    // handle found in Creations.
    manager.PipeMap[reinterpret_cast<std::uintptr_t>(kernel)] = &block;
    manager.Creations[reinterpret_cast<std::uintptr_t>(kernel)] = {name, 1};
    *phPipe = kernel;
    return ErrorCode{0};
  });
}

BvErrorCode BV_removePipe(void* hPipe) {
  return vemrel::guardedCall("BV_removePipe", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_removePipe(hPipe=%p)", hPipe);
    if (hPipe == nullptr) return vemrel::badParam(1);
    PipeMgr& manager = PipeMgr::_getInstance();
    const auto handle = reinterpret_cast<std::uintptr_t>(hPipe);
    // The block stays while another creation of this process still holds it.
    if (const auto created = manager.Creations.find(handle);
        created != manager.Creations.end() && --created->second.references > 0) {
      // After two creations the first removal lowers the count from 2 to 1 and stops here with the
      // maps untouched; the second reaches 0 and goes on to free the block.
      return ErrorCode{0};
    }
    // Erasing an absent key does nothing, so a handle without a creation entry also gets as far as
    // BV_freeSharedMem. The entries go before the memory, so that no later lookup finds a freed
    // block.
    manager.Creations.erase(handle);
    manager.PipeMap.erase(handle);
    return BV_freeSharedMem(hPipe);
  });
}

BvErrorCode BV_getPipe(void* hPipe, void* pBuffer, uint32_t length, uint32_t* pLength, uint32_t flags) {
  // Kernel-mode calls leave before guardedCall and the trace, with the same argument checks made
  // in transfer.
  if (vemrel::inKernelMode()) return transfer(hPipe, pBuffer, length, pLength, flags, vemrel::getPipe);
  return vemrel::guardedCall("BV_getPipe", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getPipe(hPipe=%p, pBuffer=%p, length=%d, pLength=%p, flags=%08X)", hPipe, pBuffer,
                      length, pLength, flags);
    return transfer(hPipe, pBuffer, length, pLength, flags, vemrel::getPipe);
  });
}

BvErrorCode BV_putPipe(void* hPipe, const void* pBuffer, uint32_t length, uint32_t* pLength, uint32_t flags) {
  // The same split by mode as in BV_getPipe.
  if (vemrel::inKernelMode()) return transfer(hPipe, pBuffer, length, pLength, flags, vemrel::putPipe);
  return vemrel::guardedCall("BV_putPipe", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_putPipe(hPipe=%p, pBuffer=%p, length=%d, pLength=%p, flags=%08X)", hPipe, pBuffer,
                      length, pLength, flags);
    return transfer(hPipe, pBuffer, length, pLength, flags, vemrel::putPipe);
  });
}

}  // extern "C"
