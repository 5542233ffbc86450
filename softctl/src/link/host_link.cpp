// The three rings of the host link, its routing and its flow control.
#include "link/host_link.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "base/controller_display.h"
#include "link/byte_ring.h"

namespace tvlink {
namespace {

constexpr uint32_t kCommandRingSize = 65536;
constexpr uint32_t kPriorityRingSize = 256;
constexpr uint32_t kReplyRingSize = 1024;
// Reply slots that only the flow-control bytes may fill: room for a stop and
// the resume that follows it, so that a host which has stopped reading still
// learns to stop (or to go on) once it reads again, however many replies
// were dropped meanwhile.
constexpr uint32_t kFlowControlReserve = 2;

struct HostLink {
  HostLink() { priority.attach(priority_storage); }

  // Producer: host thread. Consumer: cycle thread (the mode interpreters).
  ByteRing<kCommandRingSize> command;
  // Producer: host thread. Consumer: cycle thread (the master commands).
  // Its storage lives as long as the library; an open empties it.
  ByteRing<kPriorityRingSize> priority;
  uint8_t priority_storage[kPriorityRingSize] = {};
  // Producers: cycle thread (replies) and host thread (0x03, start-up
  // replies), serialised by reply_mutex. Consumer: host thread.
  ByteRing<kReplyRingSize> reply;
  std::unique_ptr<uint8_t[]> command_storage;
  std::unique_ptr<uint8_t[]> reply_storage;
  std::mutex reply_mutex;
  // Set by the host on 0x03, cleared by the cycle on 0x02; both decide and
  // change it under reply_mutex together with appending their byte, so the
  // bytes alternate and reach the host in that order.
  bool host_stopped = false;
  std::atomic<bool> open{false};
  // Host thread only: the bytes up to the next CR belong to an "@" line.
  bool priority_line = false;
};

HostLink& link() {
  static HostLink instance;
  return instance;
}

// Caller holds reply_mutex. Every reply but a flow-control byte leaves the
// reserve free.
void append_reply_locked(uint8_t byte, uint32_t keep_free = kFlowControlReserve) {
  if (link().open.load(std::memory_order_acquire)) link().reply.push(byte, keep_free);
}

void log_event_byte(uint8_t code) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(code));
  log_reply(digits);
}

// Caller holds reply_mutex. The stop and resume bytes may fill the reserve.
void append_flow_control_locked(uint8_t code) {
  log_event_byte(code);
  append_reply_locked(code, 0);
}

}  // namespace

bool open_host_link() {
  HostLink& l = link();
  bool allocated = true;
  if (!l.command_storage) l.command_storage.reset(new (std::nothrow) uint8_t[kCommandRingSize]);
  if (!l.reply_storage) l.reply_storage.reset(new (std::nothrow) uint8_t[kReplyRingSize]);
  if (l.command_storage) l.command.attach(l.command_storage.get()); else allocated = false;
  if (l.reply_storage) l.reply.attach(l.reply_storage.get()); else allocated = false;
  // What the last session sent and its controller never took (it could no
  // longer answer) is not this session's: not the "@" lines, nor the end of
  // one it began. No cycle runs before the controller starts.
  l.priority.reset();
  l.priority_line = false;
  l.host_stopped = false;
  l.open.store(true, std::memory_order_release);
  return allocated;
}

void close_host_link() {
  HostLink& l = link();
  {
    std::lock_guard<std::mutex> lock(l.reply_mutex);
    l.host_stopped = false;
    l.open.store(false, std::memory_order_release);
  }
  l.command.detach();
  l.reply.detach();
  l.command_storage.reset();
  l.reply_storage.reset();
}

bool link_is_open() { return link().open.load(std::memory_order_acquire); }

void host_putc(uint8_t byte) {
  HostLink& l = link();
  if (!l.open.load(std::memory_order_acquire)) return;
  if (l.priority_line || byte == '@') {
    l.priority.push(byte);
    l.priority_line = byte != '\r';
    return;
  }
  l.command.push(byte);
  std::lock_guard<std::mutex> lock(l.reply_mutex);
  if (!l.host_stopped && l.command.fill() > kFlowStopAboveBytes) {
    l.host_stopped = true;
    append_flow_control_locked(kEventStop);
  }
}

void host_puts(const char* text) {
  if (text == nullptr) return;
  for (const char* p = text; *p != '\0'; ++p) host_putc(static_cast<uint8_t>(*p));
}

uint8_t host_getc() {
  uint8_t byte = 0;
  if (link().open.load(std::memory_order_acquire)) link().reply.pop(&byte);
  return byte;
}

bool host_avail() { return link().open.load(std::memory_order_acquire) && !link().reply.empty(); }

bool command_ring_avail() { return !link().command.empty(); }

uint8_t command_ring_get() {
  HostLink& l = link();
  uint8_t byte = 0;
  if (!l.command.pop(&byte)) return 0;
  // Only a fill below the resume mark can end a stop; the lock orders this
  // check after the host's decision to stop.
  if (l.command.fill() < kFlowResumeBelowBytes) {
    std::lock_guard<std::mutex> lock(l.reply_mutex);
    if (l.host_stopped) {
      l.host_stopped = false;
      append_flow_control_locked(kEventResume);
    }
  }
  return byte;
}

void command_ring_discard() {
  while (command_ring_avail()) command_ring_get();
}

uint32_t command_ring_fill() { return link().command.fill(); }

bool priority_ring_avail() { return !link().priority.empty(); }

uint8_t priority_ring_get() {
  uint8_t byte = 0;
  link().priority.pop(&byte);
  return byte;
}

void reply_put(uint8_t byte) {
  std::lock_guard<std::mutex> lock(link().reply_mutex);
  append_reply_locked(byte);
}

void reply_puts(const char* text) {
  log_reply(text);
  std::lock_guard<std::mutex> lock(link().reply_mutex);
  // A line in part would merge with the next one at the host.
  if (link().open.load(std::memory_order_acquire)) link().reply.push_all(text, kFlowControlReserve);
}

void send_event_byte(uint8_t code) {
  log_event_byte(code);
  reply_put(code);
}

LinkDropCounts link_drop_counts() {
  return {link().command.dropped(), link().priority.dropped(), link().reply.dropped()};
}

}  // namespace tvlink
