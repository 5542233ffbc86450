// The Qt tray host as a plugin: the libraries that hold the platform (the
// driver library among them) load it in a process that has Qt's widgets,
// and it answers a host only while the process owns a QApplication.
#include <QApplication>

#include "platform/qt_tray_host.h"

extern "C" __attribute__((visibility("default"))) platform::TrayHost* PlatformQtTrayHost() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  // Never deleted: the process's last library unloads after the application has gone.
  static auto* const host = new platform::QtTrayHost();
  return host;
}
