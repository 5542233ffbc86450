// Windows-1252 bytes as a Qt string, for the Qt programs of the suite.
#pragma once

#include <QString>

#include <string_view>

namespace platform {

QString QStringFromCp1252(std::string_view text);

}  // namespace platform
