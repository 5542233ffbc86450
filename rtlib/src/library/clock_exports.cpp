// The clock exports and BV_microDelay. The clock readers and the delay are
// kernel-callable: in kernel mode they reach the kernel's own side directly.
#include "base/api_frame.h"
#include "base/kernel_mode.h"
#include "driver/clock_mgr.h"
#include "platform/clock.h"
#include "simkernel/sim_clocks.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/vemrel.h"

using vemrel::ClockMgr;
using vemrel::ErrorCode;
using vemrel::KernelRequest;

namespace {

constexpr const char* kSource = "clkexp";

// Clears the no-trace bit, leaving the clock number that is checked, printed and sent. The callers
// hand traceCall the unstripped id, because the bit is meant for it.
std::uint32_t withoutTraceFlag(int32_t clockId) { return static_cast<std::uint32_t>(clockId) & ~vemrel::kNoTraceFlag; }

// Tests the upper bound alone, and as signed numbers. Strip the trace bit first, or it would take
// part in the comparison.
bool isBadClock(std::uint32_t clock) { return static_cast<std::int32_t>(clock) > static_cast<std::int32_t>(vemrel::kHighestClock); }

// BV_getClockSource and BV_setClockSource: the same checks, their request.
ErrorCode clockSourceRequest(const char* function, int line, const char* format, void* pClockSource, int32_t clockId,
                             std::uint32_t number) {
  return vemrel::guardedCall(function, kSource, line, [&] {
    // The raw clockId serves as the trace flags, so a no-trace bit in it reaches traceCall, while
    // the printed number is the stripped one.
    vemrel::traceCall(static_cast<std::uint32_t>(clockId), format, pClockSource, static_cast<int>(withoutTraceFlag(clockId)));
    // The number given to badParam is the parameter's position in the export's signature: 1 for
    // pClockSource, 2 for clockId.
    if (pClockSource == nullptr) return vemrel::badParam(1);
    const std::uint32_t clock = withoutTraceFlag(clockId);
    if (isBadClock(clock)) return vemrel::badParam(2);
    KernelRequest request;
    // Arguments start at words[1]. The pointer travels as an integer, and its target has to stay
    // valid until devIoControl returns.
    request.words[1] = reinterpret_cast<std::uintptr_t>(pClockSource);
    request.words[2] = clock;
    return ClockMgr::_getInstance().devIoControl(request, number);
  });
}

}  // namespace

extern "C" {

BvErrorCode BV_calibrateMachineTime(uint32_t* pFreq, uint32_t flags) {
  return vemrel::guardedCall("BV_calibrateMachineTime", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_calibrateMachineTime(pFreq=%p, flags=%08X)", pFreq, flags);
    // A null pFreq is not refused here; it goes into the request as it is, and the driver's status
    // is the result.
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pFreq);
    request.words[2] = flags;
    return ClockMgr::_getInstance().devIoControl(request, vemrel::kRequestCalibrateMachineTime);
  });
}

BvErrorCode BV_getClock(uint64_t* pClock, int32_t clockId) {
  const std::uint32_t clock = withoutTraceFlag(clockId);
  // The kernel branch repeats both parameter checks, because it returns before the guarded body
  // that holds the others. It writes no trace line and sends no request.
  if (vemrel::inKernelMode()) {
    if (pClock == nullptr) return vemrel::badParam(1);
    if (isBadClock(clock)) return vemrel::badParam(2);
    return vemrel::SimKernel::instance().clocks().readClock(clock, *pClock);
  }
  return vemrel::guardedCall("BV_getClock", kSource, __LINE__, [&] {
    vemrel::traceCall(static_cast<std::uint32_t>(clockId), "BV_getClock(pClock=%p, clockId=%d)", pClock,
                      static_cast<int>(clock));
    if (pClock == nullptr) return vemrel::badParam(1);
    if (isBadClock(clock)) return vemrel::badParam(2);
    // Once the delay calibration is marked done, the time stamp is read from the processor without
    // a request. Until then this clock goes through the kernel like the others. The acquire load
    // keeps later reads in this thread from moving ahead of the flag.
    if (clock == vemrel::kClockTimeStamp && vemrel::delayCalibration().calibrated.load(std::memory_order_acquire)) {
      *pClock = platform::ProcessorTimeStamp();
      return ErrorCode{0};
    }
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pClock);
    request.words[2] = clock;
    return ClockMgr::_getInstance().devIoControl(request, vemrel::kRequestGetClock);
  });
}

BvErrorCode BV_getSystemTicks(uint64_t* pClock) {
  // The wrapper traces under its own name, then adds kNoTraceFlag to the id so that BV_getClock
  // does not trace the same call again. BV_getClock strips the flag before it compares the clock,
  // and it also does the null check on pClock. The three wrappers below work the same way.
  if (!vemrel::inKernelMode()) vemrel::traceCall(0, "BV_getSystemTicks(pClock=%p)", pClock);
  return BV_getClock(pClock, static_cast<int32_t>(vemrel::kClockSystemTicks | vemrel::kNoTraceFlag));
}

BvErrorCode BV_getSystemTime(uint64_t* pClock) {
  if (!vemrel::inKernelMode()) vemrel::traceCall(0, "BV_getSystemTime(pClock=%p)", pClock);
  return BV_getClock(pClock, static_cast<int32_t>(vemrel::kClockSystemTime | vemrel::kNoTraceFlag));
}

BvErrorCode BV_getMachineTime(uint64_t* pClock) {
  if (!vemrel::inKernelMode()) vemrel::traceCall(0, "BV_getMachineTime(pClock=%p)", pClock);
  return BV_getClock(pClock, static_cast<int32_t>(vemrel::kClockMachineTime | vemrel::kNoTraceFlag));
}

BvErrorCode BV_getAbsTime(uint64_t* pClock) {
  if (!vemrel::inKernelMode()) vemrel::traceCall(0, "BV_getAbsTime(pClock=%p)", pClock);
  return BV_getClock(pClock, static_cast<int32_t>(vemrel::kClockAbsoluteTime | vemrel::kNoTraceFlag));
}

BvErrorCode BV_getClockSource(void* pClockSource, int32_t clockId) {
  return clockSourceRequest("BV_getClockSource", __LINE__, "BV_getClockSource(pClockSource=%p, clockId=%d)",
                            pClockSource, clockId, vemrel::kRequestGetClockSource);
}

// Clearing the flag here affects the trace alone: clockSourceRequest strips the id again before it
// checks and sends it.
BvErrorCode BV_setClockSource(void* pClockSource, int32_t clockId) {
  // Traced whenever the verbose flag is on, whatever clockId carries.
  return clockSourceRequest("BV_setClockSource", __LINE__, "BV_setClockSource(pClockSource=%p, clockId=%d)",
                            pClockSource, static_cast<int32_t>(withoutTraceFlag(clockId)), vemrel::kRequestSetClockSource);
}

BvErrorCode BV_microDelay(uint32_t delay) {
  if (vemrel::inKernelMode()) {
    // Virtual time is tried first; the busy wait runs when spendVirtualTime returns false, so a
    // delay is not spent twice.
    if (!vemrel::SimKernel::instance().timers().spendVirtualTime(delay)) vemrel::SimClocks::busyWait(delay);
    return 0;
  }
  return vemrel::microDelay(delay);
}

}  // extern "C"
