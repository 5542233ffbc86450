// The About box through the tray host.
#include "library/about_box.h"

#include "platform/tray_host.h"

namespace vemrel {

std::int32_t showAboutBox(std::uint32_t time_ms, bool closable) {
  platform::PictureBox box;
  box.dialog = "IDD_ABOUT";
  box.caption = "Vemrel Real-time Driver 8";
  box.picture = "BMP_INTRO";
  box.time_ms = time_ms;
  box.closable = closable;
  return platform::GetTrayHost().ShowPictureBox(box);
}

}  // namespace vemrel
