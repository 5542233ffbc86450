// In-process stand-in for the software controller library.
#include "sim/fake_tvlink.h"

#include <deque>
#include <utility>

namespace {
std::string gSent;
std::deque<unsigned char> gReplies;
bool gOpen = false;
int gOpenCount = 0;
int gCloseCount = 0;
bool gUsable = true;
std::function<void(char)> gObserver;

// Reached only through FakeTvCommApi: under their own names they would
// stand beside the real library's exports in a program that links both, and
// which of the two the linker took would depend on what else it pulled in.
int Open() {
  gOpen = true;
  ++gOpenCount;
  return 1;
}
int Close() {
  gOpen = false;
  ++gCloseCount;
  return 1;
}
int Putc(char c) {
  gSent += c;
  if (gObserver) gObserver(c);
  return 1;
}
int Puts(const char* line) {
  while (*line != '\0') Putc(*line++);
  return 1;
}
int Getc() {
  const unsigned char byte = gReplies.front();
  gReplies.pop_front();
  return byte;
}
int Avail() { return gReplies.empty() ? 0 : 1; }
int Loop() { return gUsable ? 1 : 0; }
}  // namespace

namespace fake_tvlink {
void Reset() {
  gSent.clear();
  gReplies.clear();
  gOpen = false;
  gOpenCount = gCloseCount = 0;
  gUsable = true;
  gObserver = nullptr;
}
std::string TakeSent() {
  std::string sent;
  sent.swap(gSent);
  return sent;
}
void QueueReply(std::string_view bytes) { gReplies.insert(gReplies.end(), bytes.begin(), bytes.end()); }
bool IsOpen() { return gOpen; }
int OpenCount() { return gOpenCount; }
int CloseCount() { return gCloseCount; }
void SetUsable(bool usable) { gUsable = usable; }
void SetSentByteObserver(std::function<void(char)> observer) { gObserver = std::move(observer); }
}  // namespace fake_tvlink

const TvCommApi& FakeTvCommApi() {
  static const TvCommApi api{Open, Close, Putc, Puts, Getc, Avail, Loop};
  return api;
}
