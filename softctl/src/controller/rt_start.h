// Starting and stopping the real-time module (base/rt_module.h) around the
// controller: the blocks it creates are attached to the step ring, or
// zero-filled fallback blocks when it fails.
#pragma once

namespace tvlink {

// Starts the module once per start-up. A failure is logged, raises controller
// error 18 and leaves zero-filled blocks that no callback runs on.
void rt_module_open();
// Instead of the start, where the controller must not run (its set-up was
// refused): zero-filled blocks that no callback runs on, the driver never
// opened, no port written; no error is raised (the start has said why).
void rt_module_hold_back();
// Empties the step ring, writes the output bytes to their ports and stops
// the module.
void rt_module_close();
// Host thread: the last start failed on a lock another process held
// (RtStartResult::refused_for_held_lock); false again from the next start or
// the close on.
bool rt_module_refused_for_held_lock();
// Host thread: when the driver was closed under the started module, the
// controller lets go of the module's blocks (their views are gone) for
// zero-filled ones before anything touches them again, the motion counts as
// lost (the machine is no longer referenced), the log says why and the host
// gets error 18 with the driver's answer. True from then on until the close.
bool rt_module_driver_lost();

}  // namespace tvlink
