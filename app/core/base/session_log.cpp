// Session log writer, stamped with the local date and time.
#include "core/base/session_log.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/base/lost_records.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "platform/clock.h"
#include "platform/program_files.h"
#include "platform/text_mode.h"

std::string gSessionLogFile;

namespace {

bool LogOn() { return gParamTable[param::LOG].value != 0; }

// Judged on the entry itself: a FIFO there is never opened (which would
// wait for a writer for good), a link never followed.
int32_t LogFileSize() {
  const std::optional<std::uint64_t> size = platform::LogFileSize(gSessionLogFile);
  if (!size) return -1;
  return *size > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(*size);
}


TLostRecords gLostRecords("session log");

}  // namespace

int32_t SessionLog(const char* text) {
  if (!LogOn()) return 0;
  if (text == nullptr) return LogFileSize();

  std::FILE* file = platform::OpenLogFile(gSessionLogFile, true);
  if (file == nullptr) {
    gLostRecords.Lost(gSessionLogFile);
    return 0;
  }
  const platform::LocalDateTime now = platform::GetClock().LocalNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d   ", now.day, now.month, now.year,
                now.hour, now.minute, now.second);
  std::string record;
  if (const std::string gap = gLostRecords.GapNote(); !gap.empty()) record = stamp + gap + '\n';
  record += stamp;
  record += text;
  record += '\n';
  const bool written = platform::WriteText(file, record);
  if (std::fclose(file) == 0 && written) {
    gLostRecords.Written();
  } else {
    gLostRecords.Lost(gSessionLogFile);
  }
  return 0;
}

void ResetSessionLog() {
  gSessionLogFile.clear();
  gLostRecords.Reset();
}
