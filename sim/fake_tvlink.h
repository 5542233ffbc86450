// An in-process stand-in for the software controller library's exports: it
// records what the link sends and plays back queued reply bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/link/tv_comm_binding.h"

namespace fake_tvlink {

void Reset();
// Everything sent since the last call, "@" lines and others in sending order.
std::string TakeSent();
// Bytes the "controller" answers with.
void QueueReply(std::string_view bytes);
bool IsOpen();
int OpenCount();
int CloseCount();
// What tv_comm_loop answers (1 by default).
void SetUsable(bool usable);
// Called with each byte the link sends, after it was recorded, so that a
// simulated controller can answer; an empty function removes it. Reset
// removes it too.
void SetSentByteObserver(std::function<void(char)> observer);

}  // namespace fake_tvlink

// The fake's functions, to bind with SetTvCommApi.
const TvCommApi& FakeTvCommApi();
