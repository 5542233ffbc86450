// Gives libtvlink.so its windows as the library is loaded; they appear only
// in a process that owns a QApplication.
#include "base/controller_display.h"
#include "windowed_display.h"

namespace {

struct InstallLibraryWindows {
  InstallLibraryWindows() { tvlink::set_controller_display(&tvlink::library_windowed_display()); }
};

const InstallLibraryWindows g_install_library_windows;

}  // namespace
