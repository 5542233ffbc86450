// Binds the software controller library the program is linked with as the
// link's transport; the link uses it only when the library file lies beside
// the program.
#include "program/tvlink_binding.h"

#include <cstdlib>
#include <string_view>

#include "core/link/tv_comm_binding.h"
#include "tvlink/tv_comm.h"

void BindLinkedTvLink() {
  // A controller on a serial port: TORVIK_LINK=COM leaves the library unbound.
  const char* link = std::getenv("TORVIK_LINK");
  if (link != nullptr && (std::string_view(link) == "COM" || std::string_view(link) == "com")) return;
  static const TvCommApi kLinked{tv_comm_open, tv_comm_close, tv_comm_putc, tv_comm_puts,
                                 tv_comm_getc, tv_comm_avail, tv_comm_loop};
  SetTvCommApi(&kLinked);
}
