// Which program this copy of the class library is compiled for: the driver
// library (vemrel) or the setup program (velinst). One compile definition
// chooses; everything else asks these constants instead of testing macros.
#pragma once

#include <cstdint>

namespace BVC {

#if defined(BVC_DRIVER_LIBRARY_BUILD) && defined(BVC_SETUP_PROGRAM_BUILD)
#error "the class library is built either for the driver library or for the setup program"
#elif defined(BVC_DRIVER_LIBRARY_BUILD)
inline constexpr bool kDriverLibraryBuild = true;
#elif defined(BVC_SETUP_PROGRAM_BUILD)
inline constexpr bool kDriverLibraryBuild = false;
#else
#error "define BVC_DRIVER_LIBRARY_BUILD or BVC_SETUP_PROGRAM_BUILD (link classlib_rt or classlib_setup)"
#endif

inline constexpr bool kSetupProgramBuild = !kDriverLibraryBuild;

// Size of the one node block each node type gets on first use.
inline constexpr std::uint32_t kDefaultNodeBlockBytes = kDriverLibraryBuild ? 65536u : 16384u;

}  // namespace BVC
