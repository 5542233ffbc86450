// The key queue and its push-back stack.
#include "core/link/key_queue.h"

int32_t gLastKey = 0;

namespace {

// A ring of codes, write and read index modulo its size, equal = empty, so it
// holds at most kKeyQueueSize - 1 unread codes. The push-back stack is read
// first, last in first out.
constexpr int32_t kKeyQueueSize = 100;
constexpr int32_t kPushBackSize = 9;
struct TKeyQueue {
  int32_t codes[kKeyQueueSize] = {};
  int32_t write = 0;
  int32_t read = 0;
  int32_t pushBack[kPushBackSize] = {};
  int32_t pushBackCount = 0;
};
TKeyQueue gKeys;

}  // namespace

void QueueKey(int32_t code) {
  const int32_t next = (gKeys.write + 1) % kKeyQueueSize;
  if (next == gKeys.read) return;
  gKeys.codes[gKeys.write] = code;
  gKeys.write = next;
}

bool KeyAvailable() { return gKeys.pushBackCount > 0 || gKeys.read != gKeys.write; }

int32_t NextKey() {
  if (gKeys.pushBackCount > 0) {
    gLastKey = gKeys.pushBack[--gKeys.pushBackCount];
  } else if (gKeys.read != gKeys.write) {
    gLastKey = gKeys.codes[gKeys.read];
    gKeys.read = (gKeys.read + 1) % kKeyQueueSize;
  } else {
    gLastKey = 0;
  }
  return gLastKey;
}

void UngetKey(int32_t code) {
  if (gKeys.pushBackCount < kPushBackSize) gKeys.pushBack[gKeys.pushBackCount++] = code;
}

void DropKeys(bool (*drop)(int32_t code)) {
  int32_t kept = 0;
  for (int32_t i = 0; i < gKeys.pushBackCount; ++i) {
    if (!drop(gKeys.pushBack[i])) gKeys.pushBack[kept++] = gKeys.pushBack[i];
  }
  gKeys.pushBackCount = kept;
  int32_t write = gKeys.read;
  for (int32_t i = gKeys.read; i != gKeys.write; i = (i + 1) % kKeyQueueSize) {
    if (drop(gKeys.codes[i])) continue;
    gKeys.codes[write] = gKeys.codes[i];
    write = (write + 1) % kKeyQueueSize;
  }
  gKeys.write = write;
}

void ClearKeys() {
  gKeys.read = gKeys.write;
  gKeys.pushBackCount = 0;
}

void ResetKeyQueue() {
  gLastKey = 0;
  gKeys = TKeyQueue{};
}
