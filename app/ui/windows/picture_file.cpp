// Picture files by their extension.
#include "ui/windows/picture_file.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/base/pictures/jpeg_picture.h"

namespace {

// Turns a picture file into a pixmap, with the reader chosen by the extension alone: bmp and ico
// go to Qt, jpg and jpeg to DecodeJpeg. A failed read or an unlisted extension leaves a null
// QImage, which LoadPicture returns as a null pixmap.
QString Extension(const std::string& path) {
  const QString name = QFile::decodeName(path.c_str());
  const qsizetype dot = name.lastIndexOf('.');
  const qsizetype slash = name.lastIndexOf('/');
  // With neither character found both are -1 and the result is empty; so it is for a dot in a
  // directory name, as in pics.old/logo.
  return dot > slash ? name.mid(dot + 1).toLower() : QString();
}

QImage ReadWithQt(const std::string& path, const char* format) {
  QImageReader reader(QFile::decodeName(path.c_str()), format);
  reader.setDecideFormatFromContent(false);
  return reader.read();
}

QImage ReadJpeg(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::optional<TRgbPicture> picture = DecodeJpeg(bytes);
  if (!picture) return {};
  // This QImage only wraps the decoder's buffer, its rows packed at width * 3 bytes; the copy owns
  // its pixels and outlives picture.
  return QImage(picture->rgb.data(), picture->width, picture->height, picture->width * 3, QImage::Format_RGB888)
      .copy();
}

}  // namespace

QPixmap LoadPicture(const std::string& path) {
  const QString extension = Extension(path);
  QImage image;
  if (extension == "bmp") {
    image = ReadWithQt(path, "bmp");
  } else if (extension == "ico") {
    image = ReadWithQt(path, "ico");
  } else if (extension == "jpg" || extension == "jpeg") {
    image = ReadJpeg(path);
  }
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
