// What the cycle reports about signals: the status outputs with the
// motion-end byte, the watched inputs' event bytes and the input-change lines.
#pragma once

namespace tvlink {

// Outputs 250 (ramping), 251 (moving) and 231 (standing), and byte 0x01 when
// a motion ends in modes 1, 3 and 4 with PS set.
void drive_status_outputs();
// Inputs 221 and 222 as selected by SQ: bytes 0x06/0x07 and 0x08/0x09.
void check_watched_inputs();
// Forgets the watched inputs' states: an input active in the first cycle
// reports once.
void reset_watched_inputs();
// The "=nnn" lines of the reported inputs' edges.
void send_input_change_lines();
// Consumes the present edges of the reported inputs without reporting them.
void prime_input_change_edges();

}  // namespace tvlink
