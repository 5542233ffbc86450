// Windows-1252 bytes as a Qt string.
#include "platform/qt_cp1252.h"

#include "platform/cp1252.h"

namespace platform {

QString QStringFromCp1252(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

}  // namespace platform
