// The client side of the trace viewer's handshake for the debug table.
#include "driver/trace_viewer_client.h"

#include <bvc/bin_streams.h>
#include <bvc/exceptions.h>
#include <bvc/named_pipe.h>
#include <bvc/string.h>
#include <bvc/sync_objects.h>
#include <bvc/system_info.h>
#include <bvc/thread.h>

#include <cstdint>

#include "driver/debug_mgr.h"
#include "driver/manager.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kSyncWait = 50000000;    // 5 s for "BvlogSync"
constexpr std::uint32_t kViewerWait = 20000000;  // 2 s for "BvlogSema"
constexpr std::uint32_t kDoneWait = 50000000;    // 5 s for "BvlogDone"
constexpr std::uint32_t kPipeRetryPause = 1000000;  // 100 ms
constexpr std::uint32_t kHelloMarker = 0x45504950;  // "PIPE"
constexpr std::uint32_t kSharedPipeRequest = 2;
constexpr std::uint32_t kMapWithoutTrace = 0x400000;

// With "BvlogSync" held: the hello on "BvlogPipe", then the table once the
// viewer has signalled "BvlogDone".
DebugTableEntry* askViewer() {
  BVC::Semaphore viewer(BVC::kOpenExisting, "BvlogSema");
  if (!viewer.isValid()) return nullptr;  // no viewer runs
  viewer.wait(kViewerWait);  // its turn comes or not: the handshake goes on

  BVC::NamedPipeClient hello_pipe("BvlogPipe", ".");
  if (!hello_pipe.open(0)) {
    BVC::sleepFor(kPipeRetryPause);
    if (!hello_pipe.open(0)) return nullptr;
  }
  BVC::Event done(BVC::kOpenExisting, "BvlogDone");
  const BVC::String module = BVC::moduleFileName();
  const std::uint32_t process_id = BVC::currentProcessId();
  {
    BVC::OBinStream hello(&hello_pipe);
    hello << kHelloMarker << kLibraryVersion << kSharedPipeRequest
          << BVC::formatString("BvlogSharedPipe(%s)", module.text())
          << BVC::formatString("BvlogSharedSync%08x(%s)", process_id, module.text()) << process_id << module
          << BVC::exeFileName();
  }
  hello_pipe.close();
  if (!done.isValid() || !done.wait(kDoneWait)) return nullptr;
  void* table = nullptr;
  if (BV_createSharedMem(&table, nullptr, "BvlogDebugData", static_cast<std::int32_t>(kDebugTableBytes),
                         kMapWithoutTrace) != 0) {
    return nullptr;
  }
  return static_cast<DebugTableEntry*>(table);
}

}  // namespace

DebugTableEntry* connectToTraceViewer() {
  BVC::Mutex sync("BvlogSync");
  bool granted = false;
  try {
    granted = sync.request(kSyncWait);
  } catch (const BVC::XError& error) {
    // An abandoned mutex is this thread's now; any other failure ends the handshake.
    granted = error.code() == BVC::kMutexAbandoned;
  }
  if (!granted) return nullptr;
  DebugTableEntry* table = nullptr;
  try {
    table = askViewer();
  } catch (const BVC::XError&) {
    // A failed wait on one of the viewer's objects leaves the process without a table.
  }
  sync.release();
  return table;
}

}  // namespace vemrel
