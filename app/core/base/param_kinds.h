// Which parameters hold a number in the table and which keep a text or a
// message flag elsewhere.
#pragma once

#include <cstdint>

#include "core/base/param_numbers.h"

enum class TParamKind {
  Number,           // the table entry's value
  ToolName,         // WB1..WB10: gToolNames
  MessageText,      // MMELD1..MMELD10: text of external message 1..10
  MessagePicture,   // MBILD1..MBILD10: picture path of external message 1..10
  StopFlag,         // MSTOP1..MSTOP10: stop flag of external message 1..10
  AcknowledgeFlag,  // MQUIT1..MQUIT10: acknowledge flag of external message 1..10
  ExternalEditor,   // EXTEDIT: gExternalEditor
};

constexpr TParamKind ParamKind(int32_t number) {
  if (number >= param::WB1 && number <= param::WB10) return TParamKind::ToolName;
  if (number >= param::MMELD1 && number <= param::MMELD10) return TParamKind::MessageText;
  if (number >= param::MBILD1 && number <= param::MBILD10) return TParamKind::MessagePicture;
  if (number >= param::MSTOP1 && number <= param::MSTOP10) return TParamKind::StopFlag;
  if (number >= param::MQUIT1 && number <= param::MQUIT10) return TParamKind::AcknowledgeFlag;
  if (number == param::EXTEDIT) return TParamKind::ExternalEditor;
  return TParamKind::Number;
}

// Index into gToolNames that a tool name belongs to.
constexpr int32_t ToolNameIndex(int32_t number) { return number - param::WB1; }
// Number k (1..10) of the external message that a message parameter belongs
// to; 0 for any other parameter.
constexpr int32_t ExtMessageNumber(int32_t number) {
  switch (ParamKind(number)) {
    case TParamKind::MessageText: return number - param::MMELD1 + 1;
    case TParamKind::MessagePicture: return number - param::MBILD1 + 1;
    case TParamKind::StopFlag: return number - param::MSTOP1 + 1;
    case TParamKind::AcknowledgeFlag: return number - param::MQUIT1 + 1;
    default: return 0;
  }
}
