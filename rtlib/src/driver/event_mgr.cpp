// The event manager, its message ring and the watcher that posts the ring's messages.
#include "driver/event_mgr.h"

#include <algorithm>
#include <atomic>

#include "driver/rtx_plus_mgr.h"
#include "driver/shared_mem_mgr.h"
#include "driver/thread_mgr.h"
#include "platform/window_messages.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kWatcherPriority = 30;
std::mutex g_watcher_mutex;

}  // namespace

PostMessageWatcher::~PostMessageWatcher() {
  if (ring_ == 0) return;
  OldEventMgr* manager = OldEventMgr::instanceOrNull();
  const auto event = ringWord(kRingEventOffset);
  // A thread that never started or has already ended needs no waking. stopping_ is set before the
  // event, so that the thread finds it true when its wait returns. The event is closed further
  // down, after the wait, because the thread may be waiting on it until then.
  if (state() < kEnded && state() != kCreated) {
    stopping_ = true;
    if (manager != nullptr) {
      KernelRequest request;
      request.words[1] = event;
      manager->devIoControl(request, kRequestSetEvent);
    }
    wait(kDefaultTimeout);
  }
  if (manager != nullptr && event != 0) {
    KernelRequest request;
    request.words[1] = event;
    manager->devIoControl(request, kRequestCloseEvent);
  }
  stop();
}

void PostMessageWatcher::start(std::uintptr_t ring) {
  ring_ = ring;
  if (ring_ == 0 || state() != kCreated) return;
  KernelRequest request;
  if (OldEventMgr::_getInstance().devIoControl(request, kRequestCreateEvent) != 0) return;
  // run takes the event from the ring, so it must be stored there before the thread starts.
  ringWord(kRingEventOffset) = static_cast<std::uint32_t>(request.words[1]);
  Thread::start("PostMessageWatcher");
  waitStarted(defaultTimeout());
}

std::uint32_t PostMessageWatcher::capacity() const {
  // The upper limit keeps every entry inside the ring: 60 + 256 * 16 is 4156 bytes, within the
  // 4160 of the block.
  return std::clamp<std::uint32_t>(ringWord(kRingCapacityOffset), 1, kRingEntryLimit);
}

std::uint32_t PostMessageWatcher::run() {
  try {
    ThreadMgr::_getInstance().setThreadPrio(kWatcherPriority);
  } catch (const BVC::XError&) {
    // Runs at the priority it has.
  }
  OldEventMgr& manager = OldEventMgr::_getInstance();
  for (;;) {
    KernelRequest request;
    request.words[1] = ringWord(kRingEventOffset);
    // A failed request must end the thread, as the loop would otherwise spin without waiting. When
    // it ends here, messages still in the ring are not posted.
    if (manager.devIoControl(request, kRequestWaitForEvent) != 0 || request.words[1] != 0 || stopping_) {
      return 0;
    }
    postWaiting();
  }
}

void PostMessageWatcher::postWaiting() {
  std::atomic_ref<std::uint32_t> count(ringWord(kRingCountOffset));
  while (count.load() != 0) {
    const std::uint32_t position = read_position_;
    const auto* entry = reinterpret_cast<const std::uint32_t*>(ring_ + kRingEntriesOffset + position * 16);
    const platform::WindowMessage message{entry[0], entry[1], entry[2], entry[3]};
    // With a capacity of 4 the positions run 0, 1, 2, 3 and back to 0.
    read_position_ = position + 1 >= capacity() ? 0 : position + 1;
    platform::PostWindowMessage(message);
    // The count drops after the entry has been copied, so its slot stays counted as taken until
    // then. An atomic subtraction keeps additions made meanwhile, and the loop picks those
    // messages up without another wait on the event.
    count.fetch_sub(1);
  }
}

OldEventMgr::~OldEventMgr() { watcher_.reset(); }

void OldEventMgr::activate(bool on) {
  if (on == isActive()) return;
  if (!on) {
    const std::lock_guard lock(g_watcher_mutex);
    // The order matters: the watcher's thread and destructor read the ring, so they go first; then
    // the kernel is detached from it, and last its memory is destroyed.
    watcher_.reset();
    if (ring_ != 0) {
      KernelRequest request;
      devIoControlThrow(request, kRequestDetachRing);
      SharedMemMgr& blocks = SharedMemMgr::_getInstance();
      blocks.destroy(blocks.find(ring_));
      ring_ = 0;
    }
  } else {
    registerKernelCallables(*getDriver(), {
                                       {"BV_setEvent", reinterpret_cast<void*>(&BV_setEvent), 32},
                                       {"BV_resetEvent", reinterpret_cast<void*>(&BV_resetEvent), 33},
                                       {"BV_pulseEvent", reinterpret_cast<void*>(&BV_pulseEvent), 34},
                                       {"BV_postMessage", reinterpret_cast<void*>(&BV_postMessage), 40},
                                       {"BV_requestQuickMutex", reinterpret_cast<void*>(&BV_requestQuickMutex), 98},
                                       {"BV_releaseQuickMutex", reinterpret_cast<void*>(&BV_releaseQuickMutex), 99},
                                   });
  }
  Manager::activate(on);
}

std::uintptr_t OldEventMgr::messageRing() {
  if (ring_ != 0) return ring_;
  auto* blocks = dynamic_cast<SharedMemMgr*>(findManager(SharedMemMgr::kName));
  if (blocks == nullptr) return 0;
  KrnlSharedMem* block = blocks->create(nullptr, kMessageRingBytes);
  ring_ = block->userData();
  KernelRequest request;
  // The kernel is given its own address of the block, not the user address kept in ring_.
  request.words[1] = block->kernelData();
  devIoControlThrow(request, kRequestAttachRing);
  return ring_;
}

void OldEventMgr::startWatcher() {
  // The lock keeps two callers from both making a watcher, and keeps activate(false) from taking
  // the ring away during the start.
  const std::lock_guard lock(g_watcher_mutex);
  if (watcher_ != nullptr) return;
  watcher_ = std::make_unique<PostMessageWatcher>();
  watcher_->start(messageRing());
}

}  // namespace vemrel
