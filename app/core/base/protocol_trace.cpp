// Protocol trace writer: each record opens the file, appends and closes it, so
// the trace is complete even when the program dies.
#include "core/base/protocol_trace.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/lost_records.h"
#include "core/base/ms_clock.h"
#include "core/seams/sent_line_watch.h"
#include "platform/program_files.h"
#include "platform/text_mode.h"

std::string gProtocolFile;
int32_t gProtocolLineNumber = 0;
int32_t gSentElementCount = 0;

namespace {

// Record buffers bound what one record can hold; longer records are cut and
// still end with their line break.
constexpr std::size_t kLineRecordSize = 100;
constexpr std::size_t kNoteRecordSize = 500;

TLostRecords gLostRecords("protocol trace");

// Writes text to the open file and closes it; a record that did not reach
// the file is counted as lost.
bool WriteAndClose(std::FILE* file, const std::string& text) {
  const bool written = platform::WriteText(file, text);
  if (std::fclose(file) == 0 && written) {
    gLostRecords.Written();
    return true;
  }
  gLostRecords.Lost(gProtocolFile);
  return false;
}

template <std::size_t N, typename... Args>
void AppendRecord(char (&record)[N], const char* format, Args... args) {
  if (gProtocolFile.empty()) return;
  std::FILE* file = platform::OpenLogFile(gProtocolFile, true);
  if (file == nullptr) {
    gLostRecords.Lost(gProtocolFile);
    return;
  }
  // The gap's note goes first, with its own number.
  std::string records;
  int32_t number = gProtocolLineNumber;
  if (const std::string gap = gLostRecords.GapNote(); !gap.empty()) {
    char note[kNoteRecordSize];
    std::snprintf(note, sizeof note, "%5d : % 8d :   (%s)\n", number++, gMsClock, gap.c_str());
    records = note;
  }
  const int written = std::snprintf(record, N, format, number, gMsClock, args...);
  if (written >= static_cast<int>(N)) record[N - 2] = '\n';
  records += record;
  if (WriteAndClose(file, records)) gProtocolLineNumber = number + 1;
}

}  // namespace

void StartProtocolTrace(const std::string& path, const char* versionText) {
  gProtocolFile = path;
  gProtocolLineNumber = 0;
  gLostRecords.Reset();
  std::FILE* file = platform::OpenLogFile(gProtocolFile, false);
  if (file == nullptr) {
    gLostRecords.Lost(gProtocolFile);
    return;
  }
  WriteAndClose(file, std::string("--- ") + versionText + " ---\n");
}

void StopProtocolTrace() { gProtocolFile.clear(); }

void ProtocolNote(const char* text) {
  char record[kNoteRecordSize];
  AppendRecord(record, "%5d : % 8d :   (%s)\n", text);
}

void ProtocolHeldLine(const char* why, const char* line) {
  constexpr std::size_t kNoteLength = 100;
  std::string note = std::string(why) + ", not sent: ";
  for (const char* c = line; *c != '\0' && note.size() < kNoteLength; ++c) note += *c == '\r' ? ' ' : *c;
  while (!note.empty() && note.back() == ' ') note.pop_back();
  ProtocolNote(note.c_str());
}

void ProtocolEvent(int32_t eventByte) {
  char record[kLineRecordSize];
  AppendRecord(record, "%5d : % 8d :   #0%d\n", eventByte);
}

void ProtocolSentLine(const char* line) {
  SentLineWatch().LineSent(line);
  if (gProtocolFile.empty()) return;
  char record[kLineRecordSize];
  // Only the record's own line break may end the line: the command's CRs
  // become blanks.
  auto blankCarriageReturns = [](char* text) {
    for (char* c = std::strchr(text, '\r'); c != nullptr; c = std::strchr(c + 1, '\r')) *c = ' ';
  };
  char copy[kLineRecordSize];
  std::snprintf(copy, sizeof copy, "%s", line);
  blankCarriageReturns(copy);
  if (copy[0] == 'E') {
    AppendRecord(record, "%5d : % 8d : %s -%d-\n", static_cast<const char*>(copy), gSentElementCount);
  } else {
    AppendRecord(record, "%5d : % 8d : %s\n", static_cast<const char*>(copy));
  }
}

void ProtocolReply(const char* reply) {
  char record[kLineRecordSize + 30];
  AppendRecord(record, "%5d : % 8d :   %s\n", reply);
}

void ProtocolKeyLine(const char* keyLine) {
  char record[kLineRecordSize + 30];
  AppendRecord(record, "%5d : % 8d :    %s\n", keyLine);
}

void ResetProtocolTrace() {
  StopProtocolTrace();
  gProtocolLineNumber = 0;
  gSentElementCount = 0;
  gLostRecords.Reset();
}
