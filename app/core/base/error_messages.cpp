// The error table and ShowError.
#include "core/base/error_messages.h"

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/text_template.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "platform/message_box.h"

namespace {

constexpr int32_t kErrorTable = 2;     // text table of the error messages
constexpr int32_t kCaptionEntry = 0;   // "Fehler"
constexpr int32_t kDefaultEntry = 17;  // "Fehler %d von Steuerung"
// Messages are formatted into a buffer of this size.
constexpr std::size_t kMessageSize = 100;

struct ErrorRow {
  int32_t error;
  int32_t boxEntry;
  int32_t logEntry;
};

// Every error number with a text of its own; all others show entry 17.
constexpr ErrorRow kErrorRows[] = {
    {1, 1, 1},     {2, 2, 2},     {3, 3, 3},     {4, 4, 4},     {5, 5, 5},     {7, 6, 6},
    {8, 7, 7},     {10, 24, 24},  {11, 32, 32},  {12, 28, 28},  {13, 35, 35},  {14, 42, 42},
    {15, 46, 46},  {41, 41, 41},  {45, 45, 45},  {100, 8, 8},   {101, 33, 33}, {102, 34, 34},
    {103, 36, 36}, {201, 21, 21}, {202, 26, 26}, {203, 26, 26}, {204, 26, 26}, {205, 25, 25},
    {212, 26, 26}, {214, 22, 22}, {221, 26, 26}, {226, 41, 41}, {227, 26, 26}, {228, 26, 29},
    {229, 26, 26}, {230, 26, 26}, {231, 21, 26}, {232, 9, 9},   {233, 10, 10}, {234, 11, 11},
    {235, 12, 12}, {236, 13, 13}, {237, 14, 14}, {238, 30, 30}, {239, 31, 31}, {240, 15, 15},
    {241, 16, 16}, {256, 28, 28}, {262, 18, 18}, {263, 19, 19}, {268, 27, 27},
};

// The entry's text, with the HPGL text or the error number put in where the
// entry is a format; a DIN/ISO syntax error names its line when given one.
std::string FormatMessage(int32_t error, int32_t entry, const char* text) {
  const char* pattern = UiText(kErrorTable, entry);
  std::string message;
  if (error == kHpglSyntaxError) {
    message = FillPlaceholders(pattern, {text != nullptr ? text : ""});
  } else if (error == kDinSyntaxError && text != nullptr) {
    message = std::string(pattern) + " : " + text;
  } else if (entry == kDefaultEntry) {
    message = FillPlaceholders(pattern, {std::to_string(error)});
  } else {
    return pattern;
  }
  // The message buffer holds 99 characters and the NUL.
  if (message.size() > kMessageSize - 1) message.resize(kMessageSize - 1);
  return message;
}

}  // namespace

TErrorEntry ErrorEntry(int32_t error) {
  for (const ErrorRow& row : kErrorRows) {
    if (row.error == error) return {row.boxEntry, row.logEntry};
  }
  return {kDefaultEntry, kDefaultEntry};
}

void ShowError(int32_t error, int32_t /*value*/, const char* text) {
  const TErrorEntry entry = ErrorEntry(error);
  const std::string message = FormatMessage(error, entry.boxEntry, text);

  platform::MessageBoxRequest box;
  box.caption = UiText(kErrorTable, kCaptionEntry);
  box.text = message;
  box.icon = error == kCannotCreateFile ? platform::MbIcon::None : platform::MbIcon::Stop;
  box.taskModal = true;
  platform::ShowMessageBox(box);

  if (error == kMachineNotOn || error == kMachineNotReadyError) gMachineReferenced = 0;

  const std::string logged = entry.logEntry == entry.boxEntry ? message : FormatMessage(error, entry.logEntry, text);
  const std::string line = "*** ERROR *** " + logged;
  if (gParamTable[param::LOG].value != 0) SessionLog(line.c_str());
  ProtocolNote(line.c_str());

  if (error == kOutOfMemoryError) MainView().CloseMainWindow();
}
