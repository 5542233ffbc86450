// In-process stand-in for the software controller library.
#include "sim/fake_tvlink.h"

#include <deque>
#include <utility>

#include "tvlink/tv_comm.h"

namespace {
std::string gSent;
std::deque<unsigned char> gReplies;
bool gOpen = false;
int gOpenCount = 0;
int gCloseCount = 0;
bool gUsable = true;
std::function<void(char)> gObserver;
}  // namespace

extern "C" {
int tv_comm_open(void) {
  gOpen = true;
  ++gOpenCount;
  return 1;
}
int tv_comm_close(void) {
  gOpen = false;
  ++gCloseCount;
  return 1;
}
int tv_comm_putc(char c) {
  gSent += c;
  if (gObserver) gObserver(c);
  return 1;
}
int tv_comm_puts(const char* line) {
  while (*line != '\0') tv_comm_putc(*line++);
  return 1;
}
int tv_comm_getc(void) {
  const unsigned char byte = gReplies.front();
  gReplies.pop_front();
  return byte;
}
int tv_comm_avail(void) { return gReplies.empty() ? 0 : 1; }
int tv_comm_loop(void) { return gUsable ? 1 : 0; }
}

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
  static const TvCommApi api{tv_comm_open, tv_comm_close, tv_comm_putc, tv_comm_puts,
                             tv_comm_getc, tv_comm_avail, tv_comm_loop};
  return api;
}
