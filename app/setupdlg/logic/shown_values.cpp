// Stored values as the dialog's controls show them.
#include "setupdlg/logic/shown_values.h"

#include "core/base/ext_messages.h"
#include "core/base/param_kinds.h"
#include "core/base/param_table.h"
#include "core/params/units.h"

namespace {

// Converts stored integers into what the fields and boxes display, and fetches flags and texts
// from wherever their parameter kind keeps them.
constexpr double kUmPerMm = 1000.0;
constexpr int32_t kDegreesPerItem = 90;

}  // namespace

// Dividing by a double keeps the fraction: a stored 12500 becomes 12.5 before the length or speed
// conversion. Other kinds pass unchanged.
double ShownNumber(TShownAs shown, int32_t value) {
  switch (shown) {
    case TShownAs::Length: return LengthToDisplay(value / kUmPerMm);
    case TShownAs::Speed: return SpeedToDisplay(value / kUmPerMm);
    case TShownAs::Thousandths: return value / kUmPerMm;
    default: return value;
  }
}

int32_t ShownItem(TShownAs shown, int32_t value) {
  // Integer division: 270 gives item 3, and 100 would give item 1.
  return shown == TShownAs::Item90 ? value / kDegreesPerItem : value;
}

int32_t StoredValue(int32_t param) {
  switch (ParamKind(param)) {
    case TParamKind::StopFlag: return ExtMessageOfParam(param).stop;
    case TParamKind::AcknowledgeFlag: return ExtMessageOfParam(param).acknowledge;
    default: return gParamTable[param].value;
  }
}

std::string StoredText(int32_t param) {
  switch (ParamKind(param)) {
    case TParamKind::ToolName: return gToolNames[ToolNameIndex(param)];
    case TParamKind::MessageText: return ExtMessageOfParam(param).text;
    case TParamKind::MessagePicture: return ExtMessageOfParam(param).picture;
    case TParamKind::ExternalEditor: return gExternalEditor;
    // A parameter of another kind has no text and yields an empty string.
    default: return {};
  }
}
