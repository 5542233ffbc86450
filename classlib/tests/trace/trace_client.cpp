// A program that logs through the trace channel for the tests, in the
// object namespace given first; each further argument is one step:
//   log:<text>  level:<n>:<text>  api:<n>:<text>  trace:<class>:<text>
//   debug:<text>  object:<class>:<value>:<text>  buffer:<text>  usb:<text>
//   error:<hex code>:<text>  assert  long  mapfail  mutexfail  sleep:<ms>
//   burst (eight threads log "burst" at once)  release  status
//   await7 (until the logger has taken clock source 7, which the viewer
//   selects, a minute at most)
// "status" prints "STATUS active=<0|1> state=<n> waits=<ms>", "assert" the
// exception it caught.
#include <bvc/exceptions.h>
#include <bvc/shared_mem.h>
#include <bvc/sync_objects.h>
#include <bvc/trace_channel.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_objects.h"
#include "trace/trace_clock.h"

namespace {

using namespace BVC;

// The step split at ':' into at most count parts; the last keeps any more colons.
std::vector<std::string> parts(const std::string& step, std::size_t count) {
  std::vector<std::string> split;
  std::size_t start = 0;
  while (split.size() + 1 < count) {
    const std::size_t colon = step.find(':', start);
    if (colon == std::string::npos) break;
    split.push_back(step.substr(start, colon - start));
    start = colon + 1;
  }
  split.push_back(step.substr(start));
  split.resize(count);
  return split;
}

unsigned number(const std::string& text, int base = 10) { return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, base)); }

// Runs one step with the object namespace of the whole run restored after it.
void inBrokenNamespace(const std::string& run_namespace, void (*step)()) {
  platform::SetObjectNamespace("no/such/namespace");
  step();
  platform::SetObjectNamespace(run_namespace);
}

void runStep(const std::string& step, const std::string& run_namespace) {
  const std::vector<std::string> part = parts(step, 4);
  const std::string& name = part[0];
  const std::string text = parts(step, 2)[1];           // log:<text>
  const std::string leveled_text = parts(step, 3)[2];   // level:<n>:<text>
  if (name == "log") {
    logMessage("%s", text.c_str());
  } else if (name == "level") {
    logMessage(number(part[1]), "%s", leveled_text.c_str());
  } else if (name == "api") {
    logApiMessage(number(part[1]), "%s", leveled_text.c_str());
  } else if (name == "trace") {
    traceMessage(number(part[1]), "%s", leveled_text.c_str());
  } else if (name == "debug") {
    debugMessage("%s", text.c_str());
  } else if (name == "object") {
    objectMessage(number(part[1]), number(part[2]), "%s", part[3].c_str());
  } else if (name == "buffer") {
    bufferMessage(3, 7, "abc", 3, "%s", text.c_str());
  } else if (name == "usb") {
    const unsigned char block[] = {4, 0, 0xAA, 0xBB};
    usbMessage(3, 7, "z", 1, block, "%s", text.c_str());
  } else if (name == "error") {
    reportError(number(part[1], 16), leveled_text.c_str(), "file.cpp", 12);
  } else if (name == "assert") {
    try {
      reportAssertion("x > 0", "file.cpp", 12);
      std::printf("NOT THROWN\n");
    } catch (const XError& error) {
      std::printf("THROWN %08x %s\n", error.code(), error.message());
    }
  } else if (name == "long") {
    logMessage("%s", std::string(2000, 'x').c_str());
  } else if (name == "mapfail") {
    inBrokenNamespace(run_namespace, [] { SharedMem().open("Lost", 4); });
  } else if (name == "mutexfail") {
    inBrokenNamespace(run_namespace, [] { Mutex("BvDriverOpen"); });
  } else if (name == "burst") {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&ready] {
        ++ready;
        while (ready < 8) std::this_thread::yield();
        logMessage("burst");
      });
    }
    for (std::thread& thread : threads) thread.join();
  } else if (name == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(number(part[1])));
  } else if (name == "await7") {
    // The viewer selects the source once the client has connected, and the
    // logger thread takes it at its next tick, each in its own time: a busy
    // machine may hold either longer than any fixed pause.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (trace::headerClockBits() != (7u << 8) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else if (name == "release") {
    MessageLogger::release();
  } else if (name == "status") {
    const MessageLogger* logger = MessageLogger::instance();
    std::printf("STATUS active=%d state=%u waits=%llu\n", traceChannelActive() ? 1 : 0, traceChannelState(),
                logger != nullptr ? static_cast<unsigned long long>(logger->handshakeWaitLimit() / 10000) : 0ull);
  } else {
    std::printf("UNKNOWN %s\n", step.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  platform::SetObjectNamespace(argv[1]);
  for (int i = 2; i < argc; ++i) runStep(argv[i], argv[1]);
  return 0;
}
