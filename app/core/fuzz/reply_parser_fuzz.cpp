// Fuzz target: the bytes come from the controller over the library link, a
// few at a time; each tick the supervision, the receive ring and the parse
// of replies, events, key and position lines run on them, the clock
// advancing, and the key queue is taken as the states would. Inputs of odd
// length run with the protocol trace on (it opens its file for every record).
// The second byte holds a box over a stretch of the ticks: the keep-alive
// under it reads on, making room in a full ring, and the parse after it
// takes what was kept.
#include <cstddef>
#include <cstdint>

#include "core/base/file_names.h"
#include "core/base/ms_clock.h"
#include "core/base/protocol_trace.h"
#include "core/fuzz/fuzz_program.h"
#include "core/link/key_queue.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/tv_comm_binding.h"

namespace {

struct TControllerBytes {
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t next = 0;
  std::size_t availableNow = 0;  // bytes the link offers in this tick
};
TControllerBytes gBytes;

int Ok() { return 1; }
int PutChar(char) { return 1; }
int PutLine(const char*) { return 1; }
int GetChar() {
  if (gBytes.availableNow == 0 || gBytes.next >= gBytes.size) return -1;
  --gBytes.availableNow;
  return gBytes.data[gBytes.next++];
}
int Available() { return gBytes.next < gBytes.size && gBytes.availableNow > 0 ? 1 : 0; }

const TvCommApi kLink{Ok, Ok, PutChar, PutLine, GetChar, Available, Ok};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  if (size % 2 == 1) StartProtocolTrace(FuzzProgramDir() + "TORVIK.PRO", "fuzz");
  WriteFuzzFile(kTvLinkLibraryFile, nullptr, 0);
  SetTvCommApi(&kLink);
  gBytes = TControllerBytes{data, size, 0, 0};
  InitCOMPort();
  // The first byte sets how many bytes arrive per tick (1 to 256).
  const std::size_t perTick = size > 0 ? std::size_t{data[0]} + 1 : 1;
  // The box holds from tick boxFrom on for boxTicks ticks (none for 0).
  const int boxFrom = size > 1 ? data[1] & 0x0F : 0;
  const int boxTicks = size > 1 ? (data[1] >> 4) * 64 : 0;
  for (int ticks = 0; gBytes.next < size && ticks < 100000; ++ticks) {
    gBytes.availableNow = perTick;
    const bool held = ticks >= boxFrom && ticks < boxFrom + boxTicks;
    if (held) {
      if (ticks == boxFrom) StartSupervisionUnderBox();
      LinkSilentUnderBox();
    } else {
      PollController();
      while (NextKey() != 0) {
      }
    }
    gMsClock += 5;
  }
  PollController();
  CloseLink();
  SetTvCommApi(nullptr);
  EndFuzzInput();
  return 0;
}
