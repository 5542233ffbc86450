// The interrupt functions (declared in vemrel/vemrel.h): a hardware
// interrupt attached to a callback or an event of the library. Without an
// InterruptMgr (this library creates none) every call past its argument
// checks returns 0x10160020.
#pragma once

#include "vemrel/vemrel.h"
