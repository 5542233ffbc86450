// The message box service: console default and the scripted answerer for tests.
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

#include "base/made_in_place.h"
#include "platform/cp1252.h"

namespace platform {
namespace {

MbResult FirstButton(MbButtons buttons) {
  switch (buttons) {
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel:
      return MbResult::Yes;
    case MbButtons::Ok:
    case MbButtons::OkCancel:
      break;
  }
  return MbResult::Ok;
}

// Without a display there is nobody to ask: the box is logged and the answer
// is the one a closed box without a choice would give.
class ConsoleMessageBoxes final : public MessageBoxService {
 public:
  MbResult Show(const MessageBoxRequest& request) override {
    // One write per box, so that boxes from several threads do not interleave.
    const std::string line =
        Cp1252ToUtf8(request.caption) + ": " + Cp1252ToUtf8(request.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return FirstButton(request.buttons);
  }
};

std::atomic<MessageBoxService*> g_installed_service{nullptr};

}  // namespace

MessageBoxService& MessageBoxes() {
  MessageBoxService* installed = g_installed_service.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : MadeInPlaceOnFirstUse<ConsoleMessageBoxes>();
}

void SetMessageBoxService(MessageBoxService* service) {
  g_installed_service.store(service, std::memory_order_release);
}

MbResult ShowMessageBox(const MessageBoxRequest& request) { return MessageBoxes().Show(request); }

MbResult ScriptedMessageBoxes::Show(const MessageBoxRequest& request) {
  shown_.push_back(request);
  // The answer is taken only after the hook: a box the hook opens is closed
  // before this one, so it takes its answer first.
  if (hook_ != nullptr) hook_(context_);
  if (answers_.empty()) return FirstButton(request.buttons);
  const MbResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace platform
