// UTF-16 code units to the Windows-1252 bytes the formatter writes, with the
// library's own table so that no locale is involved.
#pragma once

namespace BVC::detail {

// The byte for the code unit, or -1 when Windows-1252 has no such character.
int utf16ToCp1252(char16_t unit);

}  // namespace BVC::detail
