// The controller's spine: start-up when the link opens, the main cycle that
// the real-time module runs about once per millisecond, and the shutdown.
#pragma once

namespace tvlink {

// Host thread, inside link_open once the rings exist.
void controller_init();
// Cycle thread, about once per millisecond; cycles never overlap. It must
// stay well inside the millisecond: no allocation beyond reply and log text,
// no file access except the dumps a master command asks for.
void controller_cycle();
// Host thread, inside link_close: no cycle runs afterwards.
void controller_shutdown();

}  // namespace tvlink
