// The kernel driver's file as the driver object names it: the first part of
// the driver key's "Files" value (comma-separated) that contains ".sys" in
// any letter case, blanks around it dropped; when there is none, the library
// file's name up to its first '.' followed by ".sys".
#pragma once

#include <bvc/string.h>

namespace vemrel {

BVC::String kernelFileName(const char* files_value, const BVC::String& library_name);

}  // namespace vemrel
