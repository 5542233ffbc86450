// FileName: joining, cutting and resolving Windows path texts.
#include <bvc/file_name.h>
#include <bvc/text_functions.h>

#include "platform/windows_path.h"

namespace BVC {
namespace {

// Builds and takes apart Windows paths held as plain text in the String base. Joining goes through
// append(), which adds a backslash only where neither side brings one; popLastComponent(),
// afterLastSeparator() and parentPart() share cutPosition() and so agree on where the last
// component starts. makeAbsolute() lets the platform resolve a path, and makeRelative() resolves
// both sides that way before comparing their texts.
constexpr std::uint32_t kRoomForPath = 256;
// The longest full path the library's system calls take (their buffers hold 256 characters).
constexpr std::size_t kMaxFullPath = 255;

// The position of the last backslash that may be cut at: -1 when there is
// none or it ends a drive root ("C:\").
std::int32_t cutPosition(const String& path) {
  const char* last = strFindLastChar(path.text(), '\\');
  if (last == nullptr) return -1;
  const auto at = static_cast<std::int32_t>(last - path.text());
  // "C:\a\b" gives 4, but "C:\a" gives -1, as its only backslash follows the colon.
  // Directory::create() ends its climb to the parents on that.
  return at > 0 && path[static_cast<std::uint32_t>(at - 1)] == ':' ? -1 : at;
}

bool needsSeparator(const String& path, const char* name) {
  return !(path.length() > 0 && path[path.length() - 1] == '\\') && name != nullptr && name[0] != '\0' &&
         name[0] != '\\';
}

}  // namespace

FileName::FileName() { reserve(kRoomForPath); }
FileName::FileName(const char* path) : String(path) {}
FileName::FileName(const String& path) : String(path) {}

FileName::FileName(const char* directory, const char* name) : String(directory) {
  reserve(kRoomForPath);
  if (name != nullptr && name[0] != '\0') append(name);
}

FileName& FileName::append(const char* name) {
  // An empty path stands for the current directory, so appending "a" to it gives ".\a" and not
  // "\a", which would mean the drive's root.
  if (isEmpty()) assignText(".");
  if (needsSeparator(*this, name)) appendText("\\");
  appendText(name);
  return *this;
}

FileName& FileName::prependDir(const char* directory) {
  if (directory == nullptr || directory[0] == '\0') return *this;
  FileName joined(directory);
  joined.append(text());
  assign(joined);
  return *this;
}

String FileName::popLastComponent() {
  const std::int32_t at = cutPosition(*this);
  if (at < 0) return String();
  // The tail is copied before setLength() cuts it off: "C:\a\b" returns "b" and leaves "C:\a".
  String last = subString(*this, static_cast<std::uint32_t>(at) + 1);
  setLength(at);
  return last;
}

String FileName::afterLastSeparator() const {
  const std::int32_t at = cutPosition(*this);
  return at < 0 ? String() : subString(*this, static_cast<std::uint32_t>(at) + 1);
}

String FileName::parentPart() const {
  const std::int32_t at = cutPosition(*this);
  return at < 0 ? String() : subString(*this, 0, at);
}

String FileName::fileNamePart() const {
  // Takes the last backslash even behind a drive, unlike cutPosition(): "C:\a" gives "a" here,
  // while afterLastSeparator() gives an empty text.
  const char* last = strFindLastChar(text(), '\\');
  return last == nullptr ? String(*this) : String(last + 1);
}

bool FileName::makeAbsolute(const char* base) {
  // A base joins with the path whether or not it ends with its separator.
  FileName joined(base != nullptr ? base : "");
  if (joined.isEmpty()) {
    joined.assign(*this);
  } else {
    if (joined[joined.length() - 1] != '\\') joined.appendText("\\");
    joined.appendText(text());
  }
  if (joined.isEmpty()) return false;
  const std::string full = platform::FullWindowsPath(joined.text());
  // The object's own text is replaced only after this check, so a failed call leaves the path as
  // it was.
  if (full.empty() || full.size() > kMaxFullPath) return false;
  assignText(full.c_str());
  return true;
}

bool FileName::makeRelative(const char* base) {
  FileName path(*this);
  if (!path.makeAbsolute(nullptr)) return false;
  FileName directory(base != nullptr && base[0] != '\0' ? base : ".");
  // The loop below counts only components closed by a backslash, so the base's last directory
  // needs one to take part.
  if (directory[directory.length() - 1] != '\\') directory.appendText("\\");
  if (!directory.makeAbsolute(nullptr)) return false;

  // The drive goes unexamined, then every leading component the two share.
  const char* rest = path.text();
  const char* base_rest = directory.text();
  const auto skipComponent = [](const char*& text) {
    const char* separator = strFindChar(text, '\\');
    text = separator != nullptr ? separator + 1 : text + strLength(text);
  };
  skipComponent(rest);
  skipComponent(base_rest);
  // For "C:\a\b\f.txt" against "C:\a\c\" the shared "a" is passed and "b" against "c" stops the
  // loop. One backslash is left in the base, so the result is "..\b\f.txt".
  for (;;) {
    const char* separator = strFindChar(rest, '\\');
    const char* base_separator = strFindChar(base_rest, '\\');
    if (separator == nullptr || base_separator == nullptr) break;
    const auto length = static_cast<std::size_t>(separator - rest);
    // Equal lengths are required first, so "ab" is not taken for the start of "abc".
    if (length != static_cast<std::size_t>(base_separator - base_rest) || strCompareN(rest, base_rest, length) != 0) break;
    rest = separator + 1;
    base_rest = base_separator + 1;
  }
  String relative;
  for (const char* c = base_rest; *c != '\0'; ++c) {
    if (*c == '\\') relative.appendText("..\\");
  }
  relative.appendText(rest);
  assign(relative);
  return true;
}

FileName operator+(const FileName& path, const String& name) { return FileName(path).append(name); }
FileName operator+(const FileName& path, const char* name) { return FileName(path).append(name); }

}  // namespace BVC
