// Session log writer, stamped with the local date and time.
#include "core/base/session_log.h"

#include <cstdio>

#include "core/base/lost_records.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "platform/clock.h"
#include "platform/program_files.h"
#include "platform/text_mode.h"

std::string gSessionLogFile;

namespace {

bool LogOn() { return gParamTable[param::LOG].value != 0; }

int32_t LogFileSize() {
  std::FILE* file = platform::OpenFile(gSessionLogFile, "rb");
  if (file == nullptr) return -1;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return size < 0 ? -1 : static_cast<int32_t>(size);
}


TLostRecords gLostRecords("session log");

}  // namespace

int32_t SessionLog(const char* text) {
  if (!LogOn()) return 0;
  if (text == nullptr) return LogFileSize();

  std::FILE* file = platform::OpenFile(gSessionLogFile, "ab");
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
