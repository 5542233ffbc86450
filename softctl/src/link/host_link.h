// The host link: the command, priority and reply rings between the host's
// thread and the cycle thread, the routing of "@" lines into the priority
// ring, and the flow control bytes 0x03 (stop) and 0x02 (resume).
#pragma once

#include <cstdint>

namespace tvlink {

inline constexpr uint32_t kFlowStopAboveBytes = 64500;
inline constexpr uint32_t kFlowResumeBelowBytes = 50000;
inline constexpr uint8_t kEventMotionEnded = 0x01;
inline constexpr uint8_t kEventResume = 0x02;
inline constexpr uint8_t kEventStop = 0x03;

// Host thread, the rings' part of link_open and link_close (controller.h).
// Allocates and empties the rings (the priority ring too, and the routing of
// a line begun) and marks the link open; false when a ring could not be
// allocated (a missing ring is never touched).
bool open_host_link();
// Marks the link closed and frees both rings.
void close_host_link();
bool link_is_open();

// Host thread: the bodies of the exports; no-ops while the link is closed.
void host_putc(uint8_t byte);
void host_puts(const char* text);
// The next reply byte, or 0 (nothing moved) when none waits.
uint8_t host_getc();
bool host_avail();

// Cycle thread: the consumer side of the command and priority rings.
bool command_ring_avail();
// The next command byte (0 when empty); sends 0x02 when a stop ends.
uint8_t command_ring_get();
// Takes every waiting command byte.
void command_ring_discard();
uint32_t command_ring_fill();
bool priority_ring_avail();
uint8_t priority_ring_get();

// Either thread: replies, dropped while the link is closed. A line is
// appended whole, never split by the other producer; a line the reply ring
// has no room for is dropped whole and its bytes counted. Replies never take
// the last slots, which are kept for the flow-control bytes.
void reply_put(uint8_t byte);
// Logs the text as a reply line, then appends its bytes.
void reply_puts(const char* text);
// Logs the code as two digits, then appends it.
void send_event_byte(uint8_t code);

// Bytes dropped because a ring was full, per ring since library load.
struct LinkDropCounts {
  uint32_t command = 0;
  uint32_t priority = 0;
  uint32_t reply = 0;
};
LinkDropCounts link_drop_counts();

}  // namespace tvlink
