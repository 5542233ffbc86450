// The controller keypad's key codes, as the reply parser queued them, and
// codes pushed back for the next reader.
#pragma once

#include <cstdint>

// The code NextKey returned last (0 when none waited).
extern int32_t gLastKey;

// Queues a code from a key line; dropped while the queue is full.
void QueueKey(int32_t code);
bool KeyAvailable();
// The next code: a pushed-back one first (last in, first out), else the
// oldest queued one; 0 when none waits.
int32_t NextKey();
void UngetKey(int32_t code);
void ClearKeys();
// Every waiting code, queued or pushed back, for which drop says true goes;
// the others keep their order.
void DropKeys(bool (*drop)(int32_t code));

// Empty queue, nothing pushed back.
void ResetKeyQueue();
