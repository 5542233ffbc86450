// The message-box service of the GUI program: a Qt message box.
#pragma once

#include "platform/message_box.h"

class QtMessageBoxes final : public platform::MessageBoxService {
 public:
  platform::MbResult Show(const platform::MessageBoxRequest& request) override;
};
