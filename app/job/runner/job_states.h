// The job states by group: each group runs the states of its ranges and
// gives false for a state it does not have. The tick loop (job_runner.cpp)
// finds the group of a state in its table of ranges.
#pragma once

#include <cstdint>
#include <span>

bool RunStartState(int32_t state);         // 0..5 (job_start)
bool RunPacingState(int32_t state);        // 20..23, 46..52 (job_pacing)
bool RunEndState(int32_t state);           // 40..45, 500..504, 600..607 (job_end)
bool RunErrorState(int32_t state);         // 450..461 (job_end)
bool RunResumeState(int32_t state);        // 80..86 (job_resume)
bool RunStream2DState(int32_t state);      // 100..111 (job_stream_2d)
bool RunStream3DState(int32_t state);      // 200..211 (job_stream_3d)
bool RunStreamDinState(int32_t state);     // 300..311 (job_stream_din)
bool RunManualChangeState(int32_t state);  // 400..410 (job_tool_change)
bool RunChangerState(int32_t state);       // 650..666 (job_tool_change)
bool RunOverrideState(int32_t state);      // 700, 701, 740..744 (job_keys)
bool RunStandstillState(int32_t state);    // 760..763 (job_tool_change)

// A range of job states, first to last, and the group that runs them.
struct TJobStateRange {
  int32_t first;
  int32_t last;
  bool (*run)(int32_t state);
};
// The tick loop's table of ranges (job_runner.cpp); a state outside every
// range ends the job.
std::span<const TJobStateRange> JobStateRanges();
