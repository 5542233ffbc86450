// A trace viewer for the tests: serves the channel's handshake for one
// client in the object namespace given first, then writes the hello and
// every record it receives to standard output as one line each, until
// "STOP" or the end of the pipe. "READY" tells the test when to start the
// client. With "select7" it sets clock flag 0x0080 once the client has
// connected. A client that asks for the shared pipe (the driver library's
// debug manager) gets the debug table "BvlogDebugData" instead; once the
// test sets "BvlogTestEnd" (a minute at most) the viewer writes the table's
// taken entries and ends.
#include <bvc/atomic.h>
#include <bvc/bin_streams.h>
#include <bvc/named_pipe.h>
#include <bvc/shared_mem.h>
#include <bvc/sync_objects.h>
#include <bvc/trace_channel.h>
#include <bvc/trace_records.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/named_objects.h"

namespace {

using namespace BVC;

std::string hex(const std::vector<char>& bytes) {
  std::string text;
  char digits[3];
  for (const char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
    text += digits;
  }
  return text;
}

void printRecord(const LogMessage& record) {
  std::printf("RECORD kind=%u level=%x clock=%u seq=%u ts=%llu", record.kind(), record.level(), record.clockSource(),
              record.sequence(), static_cast<unsigned long long>(record.timeStamp()));
  if (const auto* dbg = dynamic_cast<const DbgMessage*>(&record)) {
    std::printf(" pid=%u tid=%u prio=%u", dbg->processId(), dbg->threadId(), dbg->priority());
  }
  if (const auto* err = dynamic_cast<const ErrMessage*>(&record)) std::printf(" code=%08x", err->code());
  if (const auto* obj = dynamic_cast<const ObjMessage*>(&record)) std::printf(" value=%u", obj->value());
  if (const auto* buf = dynamic_cast<const BufMessage*>(&record)) std::printf(" data=%s", hex(buf->data()).c_str());
  if (const auto* usb = dynamic_cast<const UsbMessage*>(&record)) std::printf(" block=%s", hex(usb->block()).c_str());
  std::printf(" text=[%s]\n", record.text().text());
}

constexpr std::uint32_t kSharedPipeRequest = 2;
constexpr std::uint32_t kDebugTableEntries = 401;

// An entry of the debug table as the shared memory holds it.
struct DebugEntry {
  std::uint32_t tag;
  std::uint32_t code;
  std::uint32_t count;
  char tag_text[256];
  char message[256];
};

struct Hello {
  std::uint32_t request = 0;
  String pipe_name;
};

// Reads the hello from "BvlogPipe": the request and the name of the pipe it asks for.
Hello readHello(NamedPipeServer& hello_pipe) {
  if (!hello_pipe.connect()) return {};
  std::uint32_t marker = 0, version = 0, request = 0, process_id = 0;
  String pipe_name, sync_name, module, program;
  IBinStream hello(&hello_pipe);
  hello >> marker >> version >> request >> pipe_name >> sync_name >> process_id >> module >> program;
  std::printf("HELLO marker=%08x version=%04x request=%u pipe=%s sync=%s pid=%u module=%s program=%s\n", marker, version,
              request, pipe_name.text(), sync_name.text(), process_id, module.text(), program.text());
  std::fflush(stdout);
  return {request, pipe_name};
}

// Hands the debug table to the client and writes what it holds at the end.
int serveDebugTable(Event& done) {
  SharedMem table;
  if (!table.open("BvlogDebugData", kDebugTableEntries * sizeof(DebugEntry))) return 6;
  Event test_end("BvlogTestEnd", false);
  done.set();
  test_end.wait(600000000);
  const auto* entries = static_cast<const DebugEntry*>(table.data());
  for (std::uint32_t i = 0; i < kDebugTableEntries; ++i) {
    if (entries[i].count != 0) {
      std::printf("ENTRY tag=%s code=%u count=%u message=%s\n", entries[i].tag_text, entries[i].code,
                  entries[i].count, entries[i].message);
    }
  }
  return 0;
}

void dumpRecords(NamedPipeServer& records) {
  IBinStream in(&records);
  for (;;) {
    std::uint32_t marker = 0;
    in >> marker;
    if (in.failed()) {
      std::printf("END\n");
      return;
    }
    if (marker == kTraceClosingWord) {
      std::printf("STOP\n");
      return;
    }
    std::unique_ptr<LogMessage> record = marker == kTraceRecordMarker ? readTraceRecord(in) : nullptr;
    if (record == nullptr) {
      std::printf("BAD %08x\n", marker);
      return;
    }
    printRecord(*record);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  platform::SetObjectNamespace(argv[1]);
  const bool select7 = argc > 2 && std::strcmp(argv[2], "select7") == 0;
  Semaphore viewer("BvlogSema", 1, 1);
  Event done("BvlogDone", false);
  NamedPipeServer hello_pipe("BvlogPipe", 1);
  if (!viewer.isValid() || !done.isValid() || !hello_pipe.open(0)) return 3;
  std::printf("READY\n");
  std::fflush(stdout);

  const Hello hello = readHello(hello_pipe);
  if (hello.request == kSharedPipeRequest) return serveDebugTable(done);
  const String& pipe_name = hello.pipe_name;
  // The record pipe exists before the client reads the reply after "BvlogDone".
  NamedPipeServer records(pipe_name, 1);
  if (pipe_name.isEmpty() || !records.open(0)) return 4;
  {
    OBinStream reply(&hello_pipe);
    reply << String("test viewer");
  }
  done.set();
  if (!records.connect()) return 5;
  hello_pipe.close();
  viewer.release();
  _SharedMem<LogSharedData> shared;
  if (select7 && shared.open("BvlogData", kLogSharedDataBytes)) atomicOr(&shared.get()->clock_flags, kClockSelectedSource7);
  dumpRecords(records);
  return 0;
}
