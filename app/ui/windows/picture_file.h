// The pictures the windows show from files: BMP and ICO through Qt, JPEG
// through libjpeg, chosen by the file's extension as the picture dialogs
// offer them; metafiles (EMF, WMF) and anything unreadable show nothing.
#pragma once

#include <QPixmap>

#include <string>

// path is a host path; a null pixmap when there is nothing to show.
QPixmap LoadPicture(const std::string& path);
