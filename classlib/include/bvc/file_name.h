// FileName: a Windows path text with the library's rules for joining and
// cutting paths ('\' separates; "C:\" is a drive root, never cut).
#pragma once

#include <bvc/string.h>

namespace BVC {

class FileName : public String {
 public:
  FileName();  // empty, with room for 256 characters
  FileName(const char* path);  // NOLINT: paths convert freely, as Strings do
  FileName(const String& path);  // NOLINT
  // The directory joined with the name (by append) when the name is not empty.
  FileName(const char* directory, const char* name);

  // A backslash between path and name unless the path ends with one or the
  // name is empty or starts with one; an empty path first becomes ".".
  FileName& append(const char* name);
  FileName& append(const String& name) { return append(name.text()); }
  // The same rule with the directory in front; an empty directory changes nothing.
  FileName& prependDir(const char* directory);

  // Cuts at the last backslash and returns what followed it; a path without
  // one, or whose last one ends a drive ("C:\"), stays and gives "".
  String popLastComponent();
  // The text after / before the last backslash; "" where popLastComponent would not cut.
  String afterLastSeparator() const;
  String parentPart() const;
  // The text after the last backslash, or the whole path.
  String fileNamePart() const;

  // The full path of base joined with this path (base empty: the current
  // directory); false when the joined text is empty or has no full form.
  bool makeAbsolute(const char* base);
  // This path relative to the directory base: one "..\" for each of base's
  // components that the path does not share. Both on one drive.
  bool makeRelative(const char* base);
};

FileName operator+(const FileName& path, const String& name);
FileName operator+(const FileName& path, const char* name);

}  // namespace BVC
