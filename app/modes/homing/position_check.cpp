// The position check after homing: the controller's configuration value 17
// holds how many steps each axis was off its reference switch.
#include <string>
#include <string_view>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/base/session_log.h"
#include "core/base/text_template.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_parser.h"
#include "core/seams/ui_texts.h"
#include "job/runner/send_and_wait.h"
#include "modes/homing/homing.h"
#include "modes/homing/homing_steps.h"
#include "platform/message_box.h"

namespace {

constexpr int32_t kDifferencesText = 52;     // UI text table 4, X Y Z
constexpr int32_t kDifferences4Text = 102;  // the same with the 4th axis
constexpr int32_t kMessageCaption = 4;       // UI text table 5, "Meldung"

// The reference position of an axis in steps, as the controller counts them.
int32_t ReferenceSteps(int32_t axis) {
  const int32_t micrometres = Param(param::ANX + axis);
  if (micrometres == 0) return 0;
  return TruncateToInt32(static_cast<double>(Param(param::REFPOSX + axis)) / micrometres * Param(param::AZX + axis) +
                         0.5);
}

// The fields after the first of "&C17,x,y,z,u"; fields not there stay as they are.
void ReadDifferences(std::string_view reply) {
  reply = reply.substr(0, reply.find('\r'));
  std::size_t comma = reply.find(',');
  for (int32_t& difference : gHomingDifferences) {
    if (comma == std::string_view::npos) return;
    reply.remove_prefix(comma + 1);
    comma = reply.find(',');
    difference = ParseInteger(reply.substr(0, comma));
  }
}

}  // namespace

void CheckHomingDifferences() {
  ReadDifferences(LastReply());
  int32_t* d = gHomingDifferences;
  const bool measured = !(d[0] == -1 && d[1] == -1 && d[2] == -1 && d[3] == -1);
  if (measured) {
    for (int32_t axis = 0; axis < 3; ++axis) d[axis] -= ReferenceSteps(axis);
  }
  SessionLog(Format("Homing differences X=%d Y=%d Z=%d 4=%d steps", d[0], d[1], d[2], d[3]).c_str());
  const int32_t text = gInput220Assigned || gHas4thAxisReference ? kDifferences4Text : kDifferencesText;
  const std::string values[] = {std::to_string(d[0]), std::to_string(d[1]), std::to_string(d[2]),
                                std::to_string(d[3])};
  const std::string message = FillPlaceholders(UiText(6, text), {values[0], values[1], values[2], values[3]});
  if (gPositionCheckMode != 1) return;
  platform::MessageBoxRequest box;
  box.caption = UiText(5, kMessageCaption);
  box.text = message;
  box.icon = platform::MbIcon::Information;
  box.taskModal = true;
  platform::ShowMessageBox(box);
}
