// The About box: the kit's intro picture in a modal box without owner,
// closed by its timer or, when closable, by a click.
#pragma once

#include <cstdint>

namespace vemrel {

// Shows "IDD_ABOUT" for time_ms (0: until closed); returns the dialog's result.
std::int32_t showAboutBox(std::uint32_t time_ms, bool closable);

}  // namespace vemrel
