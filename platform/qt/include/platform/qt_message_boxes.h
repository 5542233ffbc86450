// The message-box service of the Qt programs: a Qt message box.
#pragma once

#include "platform/message_box.h"

namespace platform {

class QtMessageBoxes final : public MessageBoxService {
 public:
  MbResult Show(const MessageBoxRequest& request) override;
};

}  // namespace platform
