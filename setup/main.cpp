// velinst: installs (or with the start section "Uninstall" removes) the
// product an INF file describes. Its boxes are written to standard error;
// a question is answered No, so an unattended run never restarts Windows.
// The exit status is the index byte of the result code (see exitStatusOf).
#include <velinst/setup_application.h>

#include <cstdio>

#include "platform/message_box.h"
#include "platform/start_folder.h"

namespace {

// Where velinst was started, when that has no Windows path.
BVC::String gOutsideFolder;
bool gStartedInsideRoot = false;

class ConsoleBoxes final : public platform::MessageBoxService {
 public:
  platform::MbResult Show(const platform::MessageBoxRequest& request) override {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    const bool question = request.buttons == platform::MbButtons::YesNo ||
                          request.buttons == platform::MbButtons::YesNoCancel;
    return question ? platform::MbResult::No : platform::MbResult::Ok;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ConsoleBoxes boxes;
  platform::SetMessageBoxService(&boxes);
  // The kit folder the user runs velinst in is its current directory.
  const platform::StartFolder start = platform::AdoptStartFolder();
  if (start.windows_path.empty()) gOutsideFolder = start.host_path.c_str();
  gStartedInsideRoot = start.place != platform::StartPlace::kOutsideRoot;
  const int code = BVC::WinMain(
      []() -> BVC::Application* {
        auto* setup = new velinst::BrenvoRuntimeSetup;
        setup->setStartedOutsideRoot(gOutsideFolder, gStartedInsideRoot);
        return setup;
      },
      argc, argv);
  platform::SetMessageBoxService(nullptr);
  return velinst::exitStatusOf(static_cast<std::uint32_t>(code));
}
