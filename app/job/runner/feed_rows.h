// The controller's rows that carry the streams' feeds: each tool's working
// row t + 20 and row 41, the rapid moves of the 3-D stream. What each holds
// is kept as far as this job has set it, so that no cut, arc or rapid goes
// out on a row that holds another speed than the one it must run at: a
// speed sent to another row, left by an earlier job or by the set-up does
// not count.
#pragma once

#include <cstdint>

// The job's set-up: nothing is known yet.
void ForgetFeedRows();

// Whether the working row of tool t (1..10) is known to hold feed.
bool WorkingRowHolds(int32_t tool, int32_t feed);
// Sends "G<t+20>,feed": the row holds it now, it becomes the value last sent
// of the tool's WV, and the next job's set-up sends the tools' speeds again.
void SendWorkingFeed(int32_t tool, int32_t feed);
// SendWorkingFeed when the row is not known to hold feed; true when sent.
bool SetWorkingFeed(int32_t tool, int32_t feed);
// "G41,feed" when row 41 is not known to hold it; true when sent.
bool SetRapidFeed(int32_t feed);
