// The controller's outputs this program switched on, learned where every
// line leaves (SendCommand) from the line that switches them, whoever sent
// it: the manual panel and the signal test, a job's output byte and its
// M-code outputs, a macro's output command, the pin test. The stops of the
// hood, of a lost link and of the program's end switch off what it holds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Takes what the line switches: an output switched on is held from then
// on, whether or not the write reached the port (it may have); one switched
// off is let go when the line went out.
void LearnOutputs(std::string_view line, bool sent);

// Whether the program switched the output on. The collet counts by what the
// program knows of the tool (gToolClamped and the collet's sense, parameter
// SZDZ) as well: the connect reads it from the controller.
bool OutputKnownOn(int32_t output);

// The outputs held on, in ascending order, the collet's among them when a
// line switched it on.
std::vector<int32_t> OutputsKnownOn();

// Nothing known on; the program's start and the tests.
void ResetOutputRecord();
