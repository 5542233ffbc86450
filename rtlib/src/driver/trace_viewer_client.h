// The debug manager's handshake with the trace viewer: a process that does
// not own the trace channel asks the viewer for its shared pipe and maps
// the viewer's debug table, so that its debug messages reach the viewer.
#pragma once

namespace vemrel {

struct DebugTableEntry;

// The viewer's debug table, mapped; null when no viewer answered in time or
// a step of the handshake failed (which is no error: the process goes on
// without a table).
DebugTableEntry* connectToTraceViewer();

}  // namespace vemrel
