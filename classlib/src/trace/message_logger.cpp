// The trace channel's logger: the handshake with the viewer, posting records
// to the viewer's pipe, the logger thread's empty records, and the
// process-wide state around the one logger.
#include <bvc/atomic.h>
#include <bvc/bin_streams.h>
#include <bvc/build_variant.h>
#include <bvc/exceptions.h>
#include <bvc/formatter.h>
#include <bvc/system_info.h>
#include <bvc/trace_channel.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "platform/clock.h"
#include "trace/channel_state.h"
#include "trace/trace_clock.h"

namespace BVC {
namespace {

// Waits of the handshake and the logger, in 100-ns units.
constexpr std::uint32_t kSyncWait = 30000000;    // 3 s for "BvlogSync"
constexpr std::uint32_t kViewerWait = 20000000;  // 2 s for "BvlogSema"
constexpr std::uint32_t kReplyWait = 50000000;   // 5 s for "BvlogDone"
constexpr std::uint32_t kPipeWait = 1000000;     // 100 ms, a pipe's wait for a free instance
constexpr std::uint32_t kPipeRetryPause = 1000000;
constexpr std::uint32_t kTickTime = 1000000;     // 100 ms between empty records
constexpr std::uint32_t kStopWait = 30000000;    // 3 s for the logger thread at the end

constexpr std::uint32_t kHelloMarker = 0x45504950;  // "PIPE"
constexpr std::uint32_t kSystemPipeRequest = 1;
constexpr std::uint32_t kTickHeader = 0x10000;      // kind 0, level 1, no text
constexpr std::size_t kStackRecordBytes = 1024;

std::atomic<std::uint32_t> g_state{kChannelNotSetUp};
// Set in full before the channel becomes active, read only after.
std::uint8_t g_class_mask[65536 / 8];
char g_viewer_reply[256];

std::once_flag g_logger_made;
// Posts hold it shared, release exclusively, so no record is posted
// through a logger that is being destroyed.
std::shared_mutex g_logger_mutex;
MessageLogger* g_logger = nullptr;

// The viewer itself never connects to itself.
bool isViewerProgram(const String& program) {
  String name = toLowerString(program);
  if (name.length() > 4 && std::strcmp(name.text() + name.length() - 4, ".exe") == 0) name.setLength(name.length() - 4);
  return name == "bvtrace" || name == "bvtrac";
}

}  // namespace

namespace trace {

bool channelReady() {
  if (g_state.load(std::memory_order_acquire) == kChannelNotSetUp) MessageLogger::instance();
  return g_state.load(std::memory_order_acquire) == kChannelActive;
}

bool classEnabled(unsigned trace_class) {
  return trace_class < 65536 && (g_class_mask[trace_class / 8] & (1u << (trace_class % 8))) != 0;
}

void postRecord(LogMessage& record) {
  std::shared_lock lock(g_logger_mutex);
  if (g_logger != nullptr) g_logger->post(record, true);
}

}  // namespace trace

std::uint32_t traceChannelState() { return g_state.load(std::memory_order_acquire); }
bool traceChannelActive() { return traceChannelState() == kChannelActive; }

MessageLogger* MessageLogger::instance() {
  std::call_once(g_logger_made, [] {
    // Off from here on, so that reports made during the handshake (a
    // mapping that cannot be made) return at once instead of coming back here.
    g_state.store(kChannelOff, std::memory_order_release);
    auto* logger = new MessageLogger();
    logger->connect();
    std::unique_lock lock(g_logger_mutex);
    g_logger = logger;
  });
  std::shared_lock lock(g_logger_mutex);
  return g_logger;
}

void MessageLogger::release() {
  std::call_once(g_logger_made, [] {});  // a handshake in progress finishes first
  MessageLogger* logger = nullptr;
  {
    std::unique_lock lock(g_logger_mutex);
    std::swap(logger, g_logger);
  }
  delete logger;
}

const char* MessageLogger::viewerReply() { return g_viewer_reply; }

MessageLogger::~MessageLogger() {
  if (system_pipe_.isOpen()) stop(kStopWait);
  system_pipe_.close();
}

void MessageLogger::connect() {
  const String program = exeFileName();
  if (isViewerProgram(program)) return;
  const String module = moduleFileName();
  try {
    connectWithSync(module, program);
  } catch (const XException&) {
    // A failed wait on one of the viewer's objects leaves the channel off;
    // the caller of the logging function never sees it.
  }
}

void MessageLogger::connectWithSync(const String& module, const String& program) {
  Mutex sync("BvlogSync");
  bool granted = false;
  try {
    countWait(kSyncWait);
    granted = sync.request(kSyncWait);
  } catch (const XError& error) {
    if (error.code() == kMutexAbandoned) sync.release();  // it is this thread's now
    throw;
  }
  // The handshakes of all processes take turns; one that waited in vain goes on alone.
  struct ReleaseWhenGranted {
    Mutex& sync;
    bool granted;
    ~ReleaseWhenGranted() {
      if (granted) sync.release();
    }
  } release{sync, granted};
  connectToViewer(module, program);
}

void MessageLogger::connectToViewer(const String& module, const String& program) {
  Semaphore viewer(kOpenExisting, "BvlogSema");
  if (!viewer.isValid()) return;  // no viewer runs
  if (!shared_.open("BvlogData", kLogSharedDataBytes)) return;
  prepareSharedData(*shared_.get(), platform::GetClock().PerformanceFrequency());
  refreshClock();

  const std::uint32_t process_id = currentProcessId();
  const String pipe_name = formatString("BvlogSystemPipe%08x(%s)", process_id, module.text());
  const String sync_name = formatString("BvlogSystemSync%08x(%s)", process_id, module.text());
  countWait(kViewerWait);
  viewer.wait(kViewerWait);  // the viewer's turn comes or not; the handshake goes on

  NamedPipeClient hello_pipe("BvlogPipe", ".");
  countWait(kPipeWait);
  if (!hello_pipe.open(0)) {
    countWait(kPipeRetryPause);
    sleepFor(kPipeRetryPause);
    countWait(kPipeWait);
    if (!hello_pipe.open(0)) return;
  }
  Event done(kOpenExisting, "BvlogDone");
  {
    OBinStream hello(&hello_pipe);
    hello << kHelloMarker << (kDriverLibraryBuild ? kTraceVersionDriver : kTraceVersionSetup) << kSystemPipeRequest
          << pipe_name << sync_name << process_id << module << program;
  }
  countWait(kReplyWait);
  if (!done.wait(kReplyWait)) return;
  String reply;
  {
    IBinStream answer(&hello_pipe);
    answer >> reply;
  }
  hello_pipe.close();
  if (!reply.isEmpty()) strFormatN(g_viewer_reply, sizeof g_viewer_reply, "%s", reply.text());

  std::memset(g_class_mask, 0xFF, sizeof g_class_mask);
  system_pipe_.setPipeName(pipe_name);
  countWait(kPipeWait);
  if (!system_pipe_.open(0)) return;
  g_state.store(kChannelActive, std::memory_order_release);
  start("MessageLogger");
}

void MessageLogger::refreshClock() {
  if (shared_.get() != nullptr) trace::refreshClock(atomicFetchOr(&shared_.get()->clock_flags, 0u));
}

void MessageLogger::post(LogMessage& record, bool stamp) {
  if (!system_pipe_.isOpen()) return;
  CritSectLock hold(lock_);
  if (stamp) record.setSequence(atomicFetchIncrement(&shared_.get()->sequence));
  // The size is exact, so a record of up to 1024 bytes needs no block of its own.
  const std::uint32_t bytes = record.wireBytesBound();
  char stack_area[kStackRecordBytes];
  std::unique_ptr<char[]> heap_area;
  char* area = stack_area;
  if (bytes > sizeof stack_area) {
    heap_area = std::make_unique<char[]>(bytes);
    area = heap_area.get();
  }
  Buffer buffer(area, bytes, Buffer::kUseInPlace);
  {
    OBinStream out(&buffer);
    out << kTraceRecordMarker;
    record.write(out);
  }
  // A viewer that has gone loses the record; the channel goes on as it was.
  system_pipe_.write(buffer.data(), static_cast<std::uint32_t>(buffer.tellWrite()));
}

std::uint32_t MessageLogger::run() {
  while (sleep(kTickTime)) {
    refreshClock();
    LogMessage tick(kTickHeader);
    post(tick, false);
  }
  CritSectLock hold(lock_);
  OBinStream closing(&system_pipe_);
  closing << kTraceClosingWord;
  return 0;
}

}  // namespace BVC
