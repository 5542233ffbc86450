// The kernel-pipe block's get and put with their result codes.
#include "driver/pipe_mgr.h"

#include "driver/rtx_plus_mgr.h"
#include "vemrel/vemrel.h"

namespace vemrel {

namespace {

// Turns the rings' counts into result codes for both pipe kinds, and registers the pipe functions
// for kernel code on activation. getPipe and putPipe pick the ring by the block's flags, let it
// move what it can, report its count through pLength and then note the access in the header.
// Length 0 is a query that moves no data and leaves last_access alone.
constexpr std::uint32_t kHeaderBytes = sizeof(KrnlPipeBase);
constexpr std::uint32_t kAccessPut = 64;
constexpr std::uint32_t kAccessGet = 65;

void report(std::uint32_t* pLength, std::uint32_t n) {
  if (pLength != nullptr) *pLength = n;
}

}  // namespace

std::uint64_t pipeBlockBytes(std::uint32_t item_size, std::uint32_t item_count, bool message) {
  return kHeaderBytes + (message ? MessagePipe::bytesFor(item_size, item_count) : DataPipe::bytesFor(item_size, item_count));
}

std::uint32_t KrnlPipeBase::blockBytes() {
  return kHeaderBytes + (isMessagePipe() ? 20 + messageRing().size : 28 + dataRing().size);
}

ErrorCode getPipe(KrnlPipeBase& block, void* buffer, std::uint32_t length, std::uint32_t* pLength,
                  std::uint32_t flags) {
  ErrorCode result;
  if (block.isMessagePipe()) {
    const std::uint32_t n = block.messageRing().get(buffer, length);
    report(pLength, n);
    // A message longer than the buffer stays queued; pLength then holds the length to retry with.
    result = n == 0 ? kPipeEmpty : (length != 0 && length < n ? kPipeFull : 0);
  } else if ((flags & kPeekPipe) != 0) {
    // A peek of length 0 only tells whether an item waits: its buffer may be none.
    const bool waiting = length != 0 ? block.dataRing().peek(buffer) : block.dataRing().count != 0;
    report(pLength, waiting ? 1 : 0);
    return waiting ? 0 : kFunctionFailed;
  } else {
    const std::uint32_t n = block.dataRing().get(buffer, length);
    report(pLength, n);
    // A short read still takes its items: asking for 5 with 3 waiting gives pLength 3 and
    // kFunctionFailed.
    result = n == 0 ? kPipeEmpty : (length < 2 || n == length ? 0 : kFunctionFailed);
  }
  if (length != 0 && ((block.flags | flags) & kNotifyOnGet) != 0) block.last_access = kAccessGet;
  return result;
}

ErrorCode putPipe(KrnlPipeBase& block, const void* buffer, std::uint32_t length, std::uint32_t* pLength,
                  std::uint32_t flags) {
  ErrorCode result;
  if (block.isMessagePipe()) {
    const std::uint32_t n = block.messageRing().put(buffer, length);
    report(pLength, n);
    // The ring answers a message that is too large with its free space, which is below length, so
    // a mismatch means nothing was put.
    result = n == 0 || (length != 0 && n != length) ? kPipeFull : 0;
  } else {
    const std::uint32_t n = block.dataRing().put(buffer, length);
    report(pLength, n);
    result = n == 0 ? kPipeFull : (length < 2 || n == length ? 0 : kFunctionFailed);
  }
  if (length != 0 && ((block.flags | flags) & kNotifyOnPut) != 0) block.last_access = kAccessPut;
  return result;
}

void PipeMgr::activate(bool on) {
  // Keeps a repeated activation from registering the functions twice.
  if (on == isActive()) return;
  if (on) {
    registerKernelCallables(*getDriver(), {
                                              {"BV_getPipe", reinterpret_cast<void*>(&BV_getPipe), 27},
                                              {"BV_putPipe", reinterpret_cast<void*>(&BV_putPipe), 28},
                                          });
  } else {
    PipeMap.clear();
    Creations.clear();
  }
  Manager::activate(on);
}

}  // namespace vemrel
