// The process-wide state of the trace channel that the logging calls and
// the logger share: the channel state, the trace-class mask and the logger.
#pragma once

#include <bvc/trace_channel.h>

#include <cstdint>
#include <functional>

namespace BVC::trace {

// Makes the logger on the process's first call; true when the channel is active.
bool channelReady();
// Bit n of the mask enables trace class n (0..65535).
bool classEnabled(unsigned trace_class);
// Posts the record (stamped) through the logger, unless it was released.
void postRecord(LogMessage& record);

}  // namespace BVC::trace
