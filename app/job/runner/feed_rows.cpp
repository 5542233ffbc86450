// What the feed rows hold, as this job set them.
#include "job/runner/feed_rows.h"

#include <algorithm>
#include <iterator>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"

namespace {

constexpr int32_t kToolRapidGroup = 1;  // the WV/WBD group of the tool speeds
constexpr int32_t kRapidRow = 41;

bool KnownTool(int32_t tool) { return tool >= 1 && tool <= kToolCount; }

}  // namespace

void ForgetFeedRows() {
  TJobRunner& r = gRunner;
  // Zero stands for "not known": the checks below accept only a feed above 0 as held, so the next
  // feed set is sent.
  std::fill(std::begin(r.workingRowFeed), std::end(r.workingRowFeed), 0);
  r.rapidRowFeed = 0;
}

bool WorkingRowHolds(int32_t tool, int32_t feed) {
  // The range check comes first because tool is used directly as the array index.
  return KnownTool(tool) && feed > 0 && gRunner.workingRowFeed[tool] == feed;
}

void SendWorkingFeed(int32_t tool, int32_t feed) {
  SendLine("G%d,%d\r", tool + 20, feed);
  // A tool outside 1..kToolCount still gets its line, but nothing is recorded, so SetWorkingFeed
  // sends again on each call.
  if (!KnownTool(tool)) return;
  gRunner.workingRowFeed[tool] = feed;
  gParamTable[param::WV1 + tool - 1].sentValue = feed;
  gResendToolSpeeds[kToolRapidGroup] = 1;
}

bool SetWorkingFeed(int32_t tool, int32_t feed) {
  if (WorkingRowHolds(tool, feed)) return false;
  SendWorkingFeed(tool, feed);
  return true;
}

bool SetRapidFeed(int32_t feed) {
  TJobRunner& r = gRunner;
  // A feed of 0 or less goes out every time, since a stored 0 means unknown.
  if (feed > 0 && r.rapidRowFeed == feed) return false;
  SendLine("G%d,%d\r", kRapidRow, feed);
  r.rapidRowFeed = feed;
  return true;
}
