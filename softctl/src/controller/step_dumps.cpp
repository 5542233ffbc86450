// Step-time, step-buffer and ramp dumps into the test dump file.
#include "controller/step_dumps.h"

#include <cstdio>
#include <string>

#include "base/axis_setup.h"
#include "planning/ramp_tables.h"
#include "platform/program_files.h"
#include "platform/text_mode.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Named "c:tvcore.tst", the current directory of drive C; the current
// directory is the only one there is.
constexpr const char* kStepDumpFile = "tvcore.tst";

// The three dumps all open their file through here, so they share one file name.
std::FILE* create_dump_file() { return platform::OpenLogFile(kStepDumpFile, false); }

void write_line(std::FILE* file, const std::string& line) { platform::WriteText(file, line + "\n"); }

// Text beyond 63 characters is cut off, never overrun. The arguments pass through C varargs
// unchecked, so callers cast each value to the exact type its pattern names, such as long for %ld.
std::string format(const char* pattern, auto... values) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

}  // namespace

void write_step_time_dump(int32_t count) {
  std::FILE* file = create_dump_file();
  if (file == nullptr) return;
  write_line(file, "Schrittepuffer, Zeiten");
  // The flag is true for i == 1 alone: the first call restarts the walk through the history, and
  // each later call carries on from the one before. A count of 0 or less leaves just the heading.
  for (int32_t i = 1; i <= count; ++i) {
    write_line(file, format("%d:%u", static_cast<int>(i), static_cast<unsigned>(step_history_interval(i == 1))));
  }
  std::fclose(file);
}

void write_step_buffer_dump(int32_t count) {
  std::FILE* file = create_dump_file();
  if (file == nullptr) return;
  write_line(file, "Schrittepuffer, Schritte und Zeiten");
  for (int32_t i = 1; i <= count; ++i) {
    const bool restart = i == 1;
    const uint32_t interval = step_history_interval(restart);
    const int8_t ramp_class = step_history_ramp_class(restart);
    const uint8_t stepdir = step_history_stepdir(restart);
    // All four readers are called before the branch below, though a row prints either stepdir or
    // param_byte, so each is called once per row with the same restart flag and the columns stay
    // on the same entry.
    const uint8_t param_byte = step_history_param(restart);
    std::string line = format("%-5d %5u  ", static_cast<int>(i), static_cast<unsigned>(interval));
    line += format("%d ", static_cast<int>(ramp_class));
    // Interval values up to kLastSpecialKind are no times but name the kind of a special entry,
    // which has a parameter byte instead of axis steps.
    if (interval > kLastSpecialKind) {
      line += format("%02X ", static_cast<unsigned>(stepdir));
      for (int axis = 0; axis < kAxisCount; ++axis) {
        // Each axis has two bits, direction below step. For stepdir 0x0B, X has both bits set and
        // gives 'x', Y has the step bit alone and gives 'Y', and Z and U have none, so the row
        // ends in "xY--".
        const bool direction = (stepdir >> (2 * axis)) & 1;
        const bool step = (stepdir >> (2 * axis + 1)) & 1;
        const char letter = "XYZU"[axis];
        line += !step ? '-' : direction ? static_cast<char>(letter - 'A' + 'a') : letter;
      }
    } else {
      line += format("%02X ", static_cast<unsigned>(param_byte));
      line += special_kind_name(interval);
    }
    write_line(file, line);
  }
  std::fclose(file);
}

void write_ramp_dump() {
  std::FILE* file = create_dump_file();
  if (file == nullptr) return;
  write_line(file, "Rampenwerte");
  write_line(file, "");
  for (int axis = 0; axis < kAxisCount; ++axis) {
    const AxisRamp& ramp = axis_ramp(axis);
    const AxisSetup& setup = axis_setup(axis);
    const int k = axis + 1;
    write_line(file, format("%d: speed=%ld", k, static_cast<long>(ramp.speed)));
    write_line(file, format("%d: rampstart=%ld", k, static_cast<long>(ramp.rampstart)));
    write_line(file, format("%d: ramp=%d", k, static_cast<int>(ramp.ramp)));
    write_line(file, format("%d: sdauer=%d", k, static_cast<int>(ramp.start_interval)));
    write_line(file, format("%d: mdauer=%d", k, static_cast<int>(ramp.minimum_interval)));
    write_line(file, format("%d: izaehler=%ld", k, static_cast<long>(setup.reduced_numerator)));
    write_line(file, format("%d: inenner=%ld", k, static_cast<long>(setup.reduced_denominator)));
    if (ramp.table_present) {
      // Up to and including the first 0, the end of the valid entries.
      for (int32_t i = 0; i < kRampTableSlots; ++i) {
        write_line(file, format("%d:%d", static_cast<int>(i), static_cast<int>(ramp.table[i])));
        // The test follows the write so that the closing 0 shows in the dump; a table without a 0
        // ends at kRampTableSlots.
        if (ramp.table[i] == 0) break;
      }
    }
    if (axis + 1 < kAxisCount) write_line(file, "--------------");
  }
  std::fclose(file);
}

}  // namespace tvlink
