// DebugMgr and the debug table's bookkeeping.
#include "driver/debug_mgr.h"

#include <cstring>

#include "driver/rtx_plus_mgr.h"
#include "driver/trace_viewer_client.h"
#include "vemrel/vemrel.h"

namespace vemrel {

namespace {

// Bounds the copy at 255 characters, so the terminator fits inside the field: a text of 300
// characters keeps its first 255.
void copyText(char (&field)[256], const char* text) {
  const std::size_t length = strnlen(text, sizeof(field) - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace

TraceChannelBlocks& traceChannelBlocks() {
  static TraceChannelBlocks blocks;
  return blocks;
}

ErrorCode recordDebugMessage(DebugTableEntry* table, const char* tag, std::uint32_t code, const char* message) {
  const auto tag_key = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tag));
  // For tag_key 0x1000 and code 5 the mix is 0x1005, or 4101, and 4101 % 401 gives start 91. The
  // probe then runs from 91 to 400 and on from 0 to 90.
  const std::uint32_t start = (tag_key ^ code) % kDebugTableEntries;
  for (std::uint32_t probe = 0; probe < kDebugTableEntries; ++probe) {
    DebugTableEntry& entry = table[(start + probe) % kDebugTableEntries];
    // A free entry ends the search: this function never sets a count back to 0, so a key is not
    // looked for beyond the first gap on its path.
    if (entry.count == 0) {
      entry.tag = tag_key;
      entry.code = code;
      entry.count = 1;
      copyText(entry.tag_text, tag);
      copyText(entry.message, message);
      return 0;
    }
    if (entry.tag == tag_key && entry.code == code) {
      ++entry.count;
      // The entry shows the latest message of its key, while tag_text stays as first copied.
      copyText(entry.message, message);
      return 0;
    }
  }
  return kOutOfMemory;
}

ErrorCode tearDownTraceChannel(bool close_driver) {
  TraceChannelBlocks& blocks = traceChannelBlocks();
  if (blocks.pipe_block == nullptr) {
    if (blocks.debug_table != nullptr) BV_freeSharedMem(blocks.debug_table);
    blocks.debug_table = nullptr;
    return 0;
  }
  void* pipe_block = blocks.pipe_block;
  blocks.pipe_block = nullptr;
  ErrorCode result = 0;
  try {
    // The kernel lets go of the blocks before their memory is freed below; in the other order it
    // would still hold blocks already given back.
    KernelRequest request;
    DebugMgr::_getInstance().devIoControlThrow(request, kRequestTraceChannel);
  } catch (const BVC::XError& error) {
    result = error.code();
  }
  if (blocks.debug_table != nullptr) BV_freeSharedMem(blocks.debug_table);
  if (blocks.data_block != nullptr) BV_freeSharedMem(blocks.data_block);
  BV_freeSharedMem(pipe_block);
  blocks.debug_table = nullptr;
  blocks.data_block = nullptr;
  if (close_driver) BV_closeDriver();
  blocks.owner = false;
  return result;
}

void DebugMgr::activate(bool on) {
  // Driver::activate(true) runs at every further open, not just the first. Without this return
  // each one would connect again and overwrite the table pointer.
  if (on == isActive()) return;
  if (!on) {
    tearDownTraceChannel(false);
  } else {
    if (!traceChannelBlocks().owner) traceChannelBlocks().debug_table = connectToTraceViewer();
    registerKernelCallables(*getDriver(), {
                                              {"BV_showMessage", reinterpret_cast<void*>(&BV_showMessage), 183},
                                              {"BV_logMessage", reinterpret_cast<void*>(&BV_logMessage), 184},
                                              {"BV_dbgMessage", reinterpret_cast<void*>(&BV_dbgMessage), 185},
                                              {"BV_beep", reinterpret_cast<void*>(&BV_beep), 186},
                                              {"BV_vdebugK", reinterpret_cast<void*>(&BV_vdebugK), 187},
                                              {"BV_vprintK", reinterpret_cast<void*>(&BV_vprintK), 188},
                                              {"BV_execSystemCall", reinterpret_cast<void*>(&BV_execSystemCall), 190},
                                          });
  }
  // Comes last, so an exception from the steps above skips the base class's activation.
  Manager::activate(on);
}

}  // namespace vemrel
