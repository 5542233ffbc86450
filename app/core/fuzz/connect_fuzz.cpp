// Fuzz target of the connect sequence: the bytes are the controller's
// answers, each up to and including its CR, given out one answer for each
// line the program sends, as a controller answers. The program opens the
// link over the library and runs the connect sequence as at start, tick by
// tick, through the replies' parse, the evaluation of the configuration, the
// signal assignments and the read-back of the parameters it is asked for.
// The display timer shows the sequence's window every 100 ms, as the main
// window's does. When the answers run out the controller falls silent and
// the sequence ends as it ends then; the clock then runs in longer ticks.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/base/ms_clock.h"
#include "core/base/state_stack.h"
#include "core/commands/command_progress.h"
#include "core/fuzz/fuzz_program.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/tv_comm_binding.h"
#include "core/program/dispatcher.h"

namespace {

constexpr int32_t kTick_ms = 5;
constexpr int32_t kSilentTick_ms = 100;
constexpr int32_t kDisplayTimer_ms = 100;
// A sequence that still runs after this many ticks is left where it is.
constexpr int kMostTicks = 20000;

struct TController {
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t next = 0;      // next byte the program reads
  std::size_t answered = 0;  // end of the bytes given out so far
};
TController gController;

// A line sent: the next answer, up to and including its CR, is given out.
void Answer() {
  const uint8_t* const from = gController.data + gController.answered;
  const uint8_t* const end = gController.data + gController.size;
  const uint8_t* const cr = std::find(from, end, uint8_t{'\r'});
  gController.answered = static_cast<std::size_t>((cr == end ? end : cr + 1) - gController.data);
}

int Ok() { return 1; }
int PutChar(char) { return 1; }
int PutLine(const char*) {
  Answer();
  return 1;
}
int GetChar() { return gController.next < gController.answered ? gController.data[gController.next++] : -1; }
int Available() { return gController.next < gController.answered ? 1 : 0; }

const TvCommApi kLink{Ok, Ok, PutChar, PutLine, GetChar, Available, Ok};

bool Silent() { return gController.answered == gController.size && gController.next == gController.size; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  gController = TController{data, size, 0, 0};
  WriteFuzzFile(kTvLinkLibraryFile, nullptr, 0);
  SetTvCommApi(&kLink);
  InitCOMPort();
  int32_t sinceDisplay_ms = 0;
  for (int tick = 0; tick < kMostTicks && gProgramState == psCommand; ++tick) {
    const int32_t ms = Silent() ? kSilentTick_ms : kTick_ms;
    AdvanceMsClock(ms);
    PollController();
    RunStateStep();
    sinceDisplay_ms += ms;
    if (sinceDisplay_ms >= kDisplayTimer_ms) {
      sinceDisplay_ms = 0;
      ShowCommandProgress();
    }
  }
  CloseLink();
  SetTvCommApi(nullptr);
  EndFuzzInput();
  return 0;
}
