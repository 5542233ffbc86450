// The key queue and its push-back stack.
#include "core/link/key_queue.h"

int32_t gLastKey = 0;

namespace {

// A ring of codes, write and read index modulo its size, equal = empty, so it
// holds at most kKeyQueueSize - 1 unread codes. The push-back stack is read
// first, last in first out.
constexpr int32_t kKeyQueueSize = 100;
int32_t gKeyQueue[kKeyQueueSize];
int32_t gKeyWrite = 0;
int32_t gKeyRead = 0;
constexpr int32_t kPushBackSize = 9;
int32_t gPushBack[kPushBackSize];
int32_t gPushBackCount = 0;

}  // namespace

void QueueKey(int32_t code) {
  const int32_t next = (gKeyWrite + 1) % kKeyQueueSize;
  if (next == gKeyRead) return;
  gKeyQueue[gKeyWrite] = code;
  gKeyWrite = next;
}

bool KeyAvailable() { return gPushBackCount > 0 || gKeyRead != gKeyWrite; }

int32_t NextKey() {
  if (gPushBackCount > 0) {
    gLastKey = gPushBack[--gPushBackCount];
  } else if (gKeyRead != gKeyWrite) {
    gLastKey = gKeyQueue[gKeyRead];
    gKeyRead = (gKeyRead + 1) % kKeyQueueSize;
  } else {
    gLastKey = 0;
  }
  return gLastKey;
}

void UngetKey(int32_t code) {
  if (gPushBackCount < kPushBackSize) gPushBack[gPushBackCount++] = code;
}

void ClearKeys() {
  gKeyRead = gKeyWrite;
  gPushBackCount = 0;
}

void ResetKeyQueue() {
  gLastKey = 0;
  gKeyWrite = gKeyRead = 0;
  gPushBackCount = 0;
}
