// The controller's spine: the link opening and closing around its start-up
// and shutdown, and the main cycle that the real-time module runs about once
// per millisecond.
#pragma once

namespace tvlink {

// Host thread, the bodies of tv_comm_open and tv_comm_close. Opening an open
// link and closing a closed one do nothing.
void link_open();
void link_close();
// Host thread, on the host's polls: a driver closed under the open link
// (rt_start.h, rt_module_driver_lost) is answered with error 18 at once,
// not at the close.
void link_check_driver();
// Host thread, before each line of the host: a controller whose driver a
// lock of another process kept from starting (rt_module_refused_for_held_lock)
// starts again once the driver opens (RtModule::hold_driver), as the link's
// open starts it: the host's offline poll brings it online without a new
// open. Until then nothing changes and nothing is said.
void link_retry_held_start();

// Host thread, inside link_open once the rings exist.
void controller_init();
// Cycle thread, about once per millisecond; cycles never overlap. It must
// stay well inside the millisecond: no allocation beyond reply and log text,
// no file access except the dumps a master command asks for.
void controller_cycle();
// Host thread, inside link_close: no cycle runs afterwards.
void controller_shutdown();

// The body of the cycle callback (cycle thread, user mode): one controller
// cycle unless the controller is starting or stopping, else returns at once.
// Returns whether to re-arm the cycle timer.
bool run_cycle_callback();
// What the cycle does on every turn of a wait for room in the step ring: in
// the job mode it keeps the controller alive, otherwise it yields.
void wait_for_step_ring_room();

}  // namespace tvlink
