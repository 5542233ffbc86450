// OldEventMgr, the event manager of this library ("EventMgr"), and its
// PostMessageWatcher: kernel-mode code posts window messages into a ring in
// shared memory, and the watcher thread posts them in user mode as the
// ring's event tells it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "driver/krnl_thread.h"
#include "driver/manager.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestCreateEvent = 288;
inline constexpr std::uint32_t kRequestCloseEvent = 289;
inline constexpr std::uint32_t kRequestSetEvent = 290;
inline constexpr std::uint32_t kRequestResetEvent = 291;
inline constexpr std::uint32_t kRequestPulseEvent = 292;
inline constexpr std::uint32_t kRequestWaitForEvent = 293;
inline constexpr std::uint32_t kRequestEventState = 294;
inline constexpr std::uint32_t kRequestAttachRing = 296;
inline constexpr std::uint32_t kRequestDetachRing = 297;
inline constexpr std::uint32_t kRequestCreateKernelMutex = 302;
inline constexpr std::uint32_t kRequestRemoveKernelMutex = 303;

// The message ring: its data bytes and the offsets the library reads.
inline constexpr std::uint32_t kMessageRingBytes = 4160;
inline constexpr std::size_t kRingEventOffset = 44;
inline constexpr std::size_t kRingCountOffset = 48;
inline constexpr std::size_t kRingCapacityOffset = 52;
inline constexpr std::size_t kRingEntriesOffset = 60;
inline constexpr std::uint32_t kRingEntryLimit = 256;

class PostMessageWatcher final : public KrnlThread {
 public:
  PostMessageWatcher() : KrnlThread(0) {}
  // Wakes the thread through the ring's event, waits 100 ms, closes the event.
  ~PostMessageWatcher() override;

  // Creates the ring's event and starts the thread; nothing when the ring
  // is null, the thread was started before or the event cannot be made.
  void start(std::uintptr_t ring);
  // The entry the next message is read from.
  std::uint32_t readPosition() const { return read_position_; }

 protected:
  std::uint32_t run() override;

 private:
  std::uint32_t& ringWord(std::size_t offset) const { return *reinterpret_cast<std::uint32_t*>(ring_ + offset); }
  // The driver's capacity, held to what the ring's bytes hold.
  std::uint32_t capacity() const;
  void postWaiting();

  std::uintptr_t ring_ = 0;
  std::atomic<std::uint32_t> read_position_{0};
  std::atomic<bool> stopping_{false};
};

class OldEventMgr final : public ManagerInstance<OldEventMgr> {
 public:
  static constexpr const char* kName = "EventMgr";
  static constexpr ErrorCode kNumber = 0x10;

  explicit OldEventMgr(Driver* driver) : ManagerInstance(driver) {}
  ~OldEventMgr() override;

  void activate(bool on) override;

  // The ring's user address, made and attached to the kernel on first use.
  std::uintptr_t messageRing();
  void startWatcher();
  PostMessageWatcher* watcher() const { return watcher_.get(); }

 private:
  std::uintptr_t ring_ = 0;
  std::unique_ptr<PostMessageWatcher> watcher_;
};

}  // namespace vemrel
