// Logical signals: 256 inputs and 256 outputs, each assignable to one bit of
// one of 16 input or 16 output ports with an inversion flag; the port tables,
// debounced input values, output bytes and the edge detectors.
#pragma once

#include <cstdint>

namespace tvlink {

// While assigned, the 4th axis is the slave of X.
inline constexpr int32_t kSlaveReferenceInput = 220;
// Outputs 234..241 take the bits 0..7 of the spindle value.
inline constexpr int32_t kSpindleOutputFirst = 234;
inline constexpr int32_t kSpindleOutputLast = 241;
// Watched while any of them is assigned.
inline constexpr int32_t kDriveFaultInputs[] = {223, 224, 225, 226, 247};

struct SignalDefinition {
  uint32_t port = 0;  // 0 when not assigned
  int32_t bit = 0;
  bool inverted = false;
};

// 0 on success, 1 when all 16 port slots hold other ports. Port 0 removes
// the assignment.
int32_t define_input(int32_t n, uint32_t port, int32_t bit, bool inverted);
int32_t define_output(int32_t n, uint32_t port, int32_t bit, bool inverted);
// True when assigned.
bool get_input_definition(int32_t n, SignalDefinition* definition);
bool get_output_definition(int32_t n, SignalDefinition* definition);
bool input_configured(int32_t n);
bool output_configured(int32_t n);
void clear_signal_tables();

bool input_active(int32_t n);
bool output_is_on(int32_t n);
void output_set(int32_t n);
void output_clear(int32_t n);
// Every output off, also one an output entry switched on since the last
// cycle, in the output bytes handed to the step output as well; the charge
// pump and the PWM output stop. Every input's rising edge is consumed.
void all_outputs_off();
// Outputs 242..249 follow bits 0..7 of value.
void set_signal_outputs(uint8_t value);

// True once per edge; an input without a port bit never has one.
bool input_rising(int32_t n);
bool input_falling(int32_t n);

// Hands the port tables, charge pump (output 219) and PWM (output 218) to
// the shared blocks and declares the outputs' off state to the real-time
// module; from then on definitions take effect at once.
void push_port_tables();
// Takes the port bytes the step callback read, debounced by PZEIT ms.
void read_inputs();
// Applies the output entries' changes to the outputs and refreshes the input
// states that the wait entries read.
void sync_output_states();
// Applies the output entries' changes, then hands the output bytes over.
void write_outputs();
// Writes every output port's byte straight to its port through the running
// real-time module: for the close, when the callbacks that would write them
// stop before their next tick. False when a write failed.
bool write_output_bytes_to_ports();

}  // namespace tvlink
