// The logging calls: the channel and class tests first, then the text
// formatted into a bounded buffer, then the record posted.
#include <mutex>

#include <bvc/exceptions.h>
#include <bvc/file.h>
#include <bvc/formatter.h>
#include <bvc/text_streams.h>
#include <bvc/trace_channel.h>

#include <cstdarg>

#include "trace/channel_state.h"

namespace BVC {
namespace {

// A formatted text of at most kTraceTextBytes - 1 characters: longer texts are cut.
struct TraceText {
  TraceText(const char* format, va_list args) {
    if (format == nullptr || strFormatNV(text, sizeof text, format, args) < 0) text[0] = '\0';
  }
  char text[kTraceTextBytes];
};

bool classReady(unsigned trace_class) { return trace::channelReady() && trace::classEnabled(trace_class); }

template <class Record, class... Values>
void postFormatted(const char* format, va_list args, std::uint32_t kind, std::uint32_t level, Values... values) {
  const TraceText formatted(format, args);
  Record record(kind, level, 0, String(formatted.text), values...);
  trace::postRecord(record);
}

}  // namespace

// The calls differ only in their record, kind, level and test; each takes
// its variable arguments into a va_list for postFormatted.
#define BVC_POST(Record, ...)                           \
  va_list args;                                       \
  va_start(args, format);                             \
  postFormatted<Record>(format, args, __VA_ARGS__);   \
  va_end(args)

void logMessage(const char* format, ...) {
  if (!trace::channelReady()) return;
  BVC_POST(LogMessage, kTraceLog, 0);
}

void logMessage(unsigned level, const char* format, ...) {
  if (!trace::channelReady()) return;
  BVC_POST(LogMessage, kTraceLog, level);
}

void logApiMessage(unsigned level, const char* format, ...) {
  if (!trace::channelReady()) return;
  BVC_POST(LogMessage, kTraceApi, level);
}

void traceMessage(unsigned trace_class, const char* format, ...) {
  if (!classReady(trace_class)) return;
  BVC_POST(DbgMessage, kTraceVerbose, trace_class);
}

void debugMessage(const char* format, ...) {
  if (!trace::channelReady()) return;
  BVC_POST(DbgMessage, kTraceDebug, 0);
}

void traceClassMessage(unsigned trace_class, const char* format, ...) {
  if (!classReady(trace_class)) return;
  BVC_POST(DbgMessage, kTraceClass, trace_class);
}

void objectMessage(unsigned trace_class, std::uint32_t value, const char* format, ...) {
  if (!classReady(trace_class)) return;
  BVC_POST(ObjMessage, kTraceObject, trace_class, value);
}

void bufferMessage(unsigned level, std::uint32_t value, const void* data, std::uint32_t count, const char* format,
                   ...) {
  if (!trace::channelReady()) return;
  BVC_POST(BufMessage, kTraceBuffer, level, value, data, count);
}

void usbMessage(unsigned level, std::uint32_t value, const void* data, std::uint32_t count, const void* block,
                const char* format, ...) {
  if (!trace::channelReady()) return;
  BVC_POST(UsbMessage, kTraceUsb, level, value, data, count, block);
}

#undef BVC_POST

namespace {

std::mutex gLastReportMutex;
// Made on first use and never destroyed: the driver library reports errors
// from its load, before the initialisers of namespace-scope objects run, and
// from its detach at the process's end, after their destructors.
ErrorReport& lastReport() {
  static auto* const made = new ErrorReport;
  return *made;
}

}  // namespace

ErrorReport lastErrorReport() {
  std::lock_guard lock(gLastReportMutex);
  return lastReport();
}

void reportError(ErrorCode code, const char* text, const char* source, int line) {
  {
    std::lock_guard lock(gLastReportMutex);
    lastReport() = {code, text != nullptr ? text : ""};
  }
  if (!trace::channelReady()) return;
  char formatted[kTraceTextBytes];
  strFormatN(formatted, sizeof formatted, "ERROR %08x (%s) - %s (%d)", code, text != nullptr ? text : "",
             source != nullptr ? source : "", line);
  ErrMessage record(kTraceError, (code >> 16) & 0x3FFF, 0, String(formatted), code);
  trace::postRecord(record);
}

void reportAssertion(const char* expression, const char* file, int line) {
  if (!trace::channelReady()) return;
  char formatted[kTraceTextBytes];
  strFormatN(formatted, sizeof formatted, "Assertion failed: %s - %s (%d)", expression != nullptr ? expression : "",
             file != nullptr ? file : "", line);
  ErrMessage record(kTraceError, kAssertionFailed >> 16, 0, String(formatted), kAssertionFailed);
  trace::postRecord(record);
  throw XError(formatted, kAssertionFailed);
}

void appendLogLine(const char* file_name, const char* format, ...) {
  File file(FileName(file_name != nullptr ? file_name : ""));
  if (!file.open(FileBase::kWritable | FileBase::kTextMode)) return;
  file.seek(0, FileBase::kFromEnd);
  va_list args;
  va_start(args, format);
  const TraceText line(format, args);
  va_end(args);
  OTxtStream out(&file);
  out << line.text << "\n";
  out.flush();
  out.attach(nullptr, false);
  file.close();
}

}  // namespace BVC
