// The trace channel to the kit's trace viewer. A process connects on its
// first logging call through a handshake on named objects ("BvlogSync",
// "BvlogSema", "BvlogData", "BvlogPipe", "BvlogDone"); afterwards each
// record goes to a pipe the viewer made for this process, and a logger
// thread sends an empty record every 100 ms. Without a viewer the channel
// stays off and logging calls return at once. No failure of the channel
// reaches the caller of a logging function.
#pragma once

#include <bvc/error_report.h>
#include <bvc/named_pipe.h>
#include <bvc/shared_mem.h>
#include <bvc/sync_objects.h>
#include <bvc/thread.h>
#include <bvc/trace_records.h>

#include <cstddef>
#include <cstdint>

namespace BVC {

// The hello record's library version of each build.
inline constexpr std::uint32_t kTraceVersionSetup = 0x8100;
inline constexpr std::uint32_t kTraceVersionDriver = 0x8119;
// The formatted text of a logging call holds at most this many bytes, its NUL included.
inline constexpr std::size_t kTraceTextBytes = 1024;
inline constexpr ErrorCode kAssertionFailed = 0x10200000;

// Channel states.
inline constexpr std::uint32_t kChannelNotSetUp = 0;
inline constexpr std::uint32_t kChannelOff = 1;  // also while being set up
inline constexpr std::uint32_t kChannelActive = 2;

// Clock flags in the shared data: selected sources, then available ones.
inline constexpr std::uint32_t kClockSelectedTimeStampCounter = 0x0004;
inline constexpr std::uint32_t kClockSelectedSource7 = 0x0080;
inline constexpr std::uint32_t kClockFrequencyFilled = 0x0002;
inline constexpr std::uint32_t kClockPerformanceCounter = 0x0200;
inline constexpr std::uint32_t kClockTimeStampCounter = 0x0400;
inline constexpr std::uint32_t kClockSource3 = 0x0800;
inline constexpr std::uint32_t kClockSource4 = 0x1000;
inline constexpr std::uint32_t kClockSource5 = 0x2000;
inline constexpr std::uint32_t kClockSource7 = 0x8000;

// The user part of "BvlogData" (68 bytes after SharedMem's two words),
// shared by the viewer and every process attached to it.
struct LogSharedData {
  std::uint32_t sequence;  // the next record's number, across processes
  std::uint32_t unused1;
  std::int64_t performance_frequency;
  std::int64_t time_stamp_frequency;  // 0: not known
  std::uint8_t unused2[40];
  std::uint32_t clock_flags;
};
inline constexpr std::uint32_t kLogSharedDataBytes = 68;
static_assert(offsetof(LogSharedData, performance_frequency) == 8);
static_assert(offsetof(LogSharedData, time_stamp_frequency) == 16);
static_assert(offsetof(LogSharedData, clock_flags) == 64);

// The first client's part of the handshake on the shared data: the
// sequence starts at 1, the performance-counter frequency is filled in (and
// marked), and a frequency above 100 MHz is the time-stamp counter's too.
void prepareSharedData(LogSharedData& data, std::int64_t performance_frequency);
// The clock source the flags choose (selected before available); current
// when they choose none.
std::uint32_t clockSourceOf(std::uint32_t clock_flags, std::uint32_t current);

// The process's one connection to the viewer.
class MessageLogger : public Thread {
 public:
  // The logger, made with its handshake by the process's first call (once,
  // whichever threads call at the same time); null after release.
  static MessageLogger* instance();
  // Stops the logger thread (which sends "STOP") and destroys the logger;
  // logging calls afterwards return at once.
  static void release();
  ~MessageLogger() override;

  // Writes one record to the viewer's pipe (stamped with the next sequence
  // number when asked); nothing when the pipe is not open.
  void post(LogMessage& record, bool stamp);
  // Takes the clock source from the shared clock flags when they changed.
  void refreshClock();

  // The longest the handshake could have waited: the sum of its time-outs
  // (100-ns units), whether or not each wait lasted.
  std::uint64_t handshakeWaitLimit() const { return wait_limit_; }
  // The text the viewer answered the hello with.
  static const char* viewerReply();

 protected:
  std::uint32_t run() override;

 private:
  MessageLogger() = default;
  // The handshake with the viewer; the channel stays off when it stops early.
  void connect();
  void connectWithSync(const String& module, const String& program);
  void connectToViewer(const String& module, const String& program);
  // Counts a wait the handshake is about to make into its wait limit.
  void countWait(std::uint32_t timeout) { wait_limit_ += timeout; }

  NamedPipeClient system_pipe_{""};
  _SharedMem<LogSharedData> shared_;
  QuickMutex lock_;
  std::uint64_t wait_limit_ = 0;
};

std::uint32_t traceChannelState();
bool traceChannelActive();

// The logging calls. Texts are formatted with the library's formatter;
// calls with a trace class (0..65535) send only when the class is enabled.
void logMessage(const char* format, ...);
void logMessage(unsigned level, const char* format, ...);
void logApiMessage(unsigned level, const char* format, ...);
void traceMessage(unsigned trace_class, const char* format, ...);
void debugMessage(const char* format, ...);
void traceClassMessage(unsigned trace_class, const char* format, ...);
void objectMessage(unsigned trace_class, std::uint32_t value, const char* format, ...);
// Sends "Assertion failed: <expression> - <file> (<line>)" and then throws
// XError kAssertionFailed with that text; does neither while the channel is off.
void reportAssertion(const char* expression, const char* file, int line);
void bufferMessage(unsigned level, std::uint32_t value, const void* data, std::uint32_t count, const char* format,
                   ...);
// block: starts with its total length as a u16; null for none.
void usbMessage(unsigned level, std::uint32_t value, const void* data, std::uint32_t count, const void* block,
                const char* format, ...);

// Not part of the channel: appends the formatted line and a line break to
// a text file, creating it; nothing when it cannot be opened.
void appendLogLine(const char* file_name, const char* format, ...);

}  // namespace BVC
