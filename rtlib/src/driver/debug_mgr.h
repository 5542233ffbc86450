// DebugMgr, the debug manager ("DebugMgr"), and the process's debug table:
// the shared table of counted debug messages that kernel code and every
// process that mapped it write to without a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/manager.h"

namespace vemrel {

// One entry of the debug table, laid out as the shared memory holds it.
struct DebugTableEntry {
  std::uint32_t tag;   // the low 32 bits of the caller's tag address: part of the key only
  std::uint32_t code;  // the other part of the key
  std::uint32_t count;  // calls with this key; 0 marks a free entry
  char tag_text[256];
  char message[256];
};
static_assert(sizeof(DebugTableEntry) == 524);

// The trace channel's blocks to the kernel (all words 0: let go of them).
inline constexpr std::uint32_t kRequestTraceChannel = 432;

inline constexpr std::uint32_t kDebugTableEntries = 401;
inline constexpr std::size_t kDebugTableBytes = kDebugTableEntries * sizeof(DebugTableEntry);  // 210124

// The process's view of the trace channel's blocks; null where not mapped.
struct TraceChannelBlocks {
  void* pipe_block = nullptr;  // set only in the process that owns the channel
  void* data_block = nullptr;
  DebugTableEntry* debug_table = nullptr;
  bool owner = false;
};
TraceChannelBlocks& traceChannelBlocks();

// The trace channel's teardown. Without a pipe block it only frees the debug
// table. The owner's blocks are freed and the owner flag cleared also when
// the kernel refuses to let go of them (its code is then the result);
// close_driver closes the owner's own open of the driver as well, which a
// deactivation, part of the driver's close, must not.
ErrorCode tearDownTraceChannel(bool close_driver);

// Counts the message under its key (tag address, code) in the table: a free
// entry is taken from the key's start index on, wrapping after the last; a
// table full of other keys answers kOutOfMemory after one round.
ErrorCode recordDebugMessage(DebugTableEntry* table, const char* tag, std::uint32_t code, const char* message);

class DebugMgr final : public ManagerInstance<DebugMgr> {
 public:
  static constexpr const char* kName = "DebugMgr";
  static constexpr ErrorCode kNumber = 0x00;

  explicit DebugMgr(Driver* driver) : ManagerInstance(driver) {}

  // On: a process that does not own the trace channel connects to the
  // trace viewer for its debug table. Off: the teardown.
  void activate(bool on) override;
};

}  // namespace vemrel
