// Every export of the driver library with its ordinal, as the interface
// tables give them, by the function itself rather than by its name: the
// tests hold the library's ordinal table (vemrel/bv_ordinals.h) and the
// kernel-callable registrations against it, so that a wrong number there
// fails.
#pragma once

#include <cstdint>

#include "vemrel/vemrel.h"

namespace vemrel::test {

// Pairs export ordinals with function addresses in one constant table that a test can walk.
// Functions of many different signatures have to share one array, so address() first turns each
// pointer into a plain void*, and the pair is then stored as an aggregate. The table holds no
// signatures: an entry serves for comparing addresses, and a caller would have to cast it back to
// the function's exact type before calling through it. The braces fill the members in declaration
// order, so the ordinal must stay first and the function second.
struct ExportAddress {
  // Sixteen bits is the width of an export ordinal on Windows. Because the entries are
  // brace-initialized, a constant that does not fit, such as 65536, is a compile error instead of
  // being cut to 0.
  std::uint16_t ordinal;
  void* function;
};

// Function is deduced from the argument, so one template takes every signature in the table
// without a cast at each entry. An overloaded name would leave the deduction ambiguous and stop
// the build.
template <class Function>
void* address(Function* function) {
  // A function pointer does not convert to void* implicitly, and static_cast refuses it too, hence
  // reinterpret_cast. The language leaves this conversion to the platform; Windows and POSIX
  // systems support it. It also keeps the table from being constexpr.
  return reinterpret_cast<void*>(function);
}

// Entries are grouped by subject, not sorted: 240 stands between 53 and 54, and 22 comes before
// 20. Find an ordinal by scanning the whole table; a binary search would miss entries. Ordinals
// run from 10 to 240 with gaps, such as 29 and 69, so they cannot serve as array indexes, and each
// occurs once, which a new entry must keep. The array takes its length from the list, and inline
// lets several test sources include the header and share one table.
inline const ExportAddress kExportAddresses[] = {
    // Driver, error texts
    {10, address(&BV_startKernel)}, {11, address(&BV_stopKernel)}, {12, address(&BV_resetKernel)},
    {13, address(&BV_openDriver)}, {14, address(&BV_closeDriver)}, {15, address(&BV_getDriverVersion)},
    {16, address(&BV_getErrorString)}, {17, address(&BV_getErrorStringEx)}, {18, address(&BV_addErrorString)},
    {19, address(&BV_resetProcess)}, {180, address(&BV_getDriverConfig)}, {181, address(&BV_setDriverConfig)},
    {195, address(&BV_throwException)},
    // Clocks
    {120, address(&BV_calibrateMachineTime)}, {121, address(&BV_getSystemTicks)},
    {122, address(&BV_getSystemTime)}, {123, address(&BV_getMachineTime)}, {124, address(&BV_getAbsTime)},
    {125, address(&BV_getClock)}, {126, address(&BV_getClockSource)}, {127, address(&BV_setClockSource)},
    {128, address(&BV_microDelay)},
    // I/O ports and bus data
    {60, address(&BV_enableIoRange)}, {61, address(&BV_readIoPort)}, {62, address(&BV_writeIoPort)},
    {63, address(&BV_inpb)}, {64, address(&BV_inpw)}, {65, address(&BV_inpd)}, {66, address(&BV_outpb)},
    {67, address(&BV_outpw)}, {68, address(&BV_outpd)}, {70, address(&BV_getBusData)},
    {71, address(&BV_setBusData)}, {74, address(&BV_getResourceInfo)}, {75, address(&BV_getResourceInfoEx)},
    // Shared memory, callbacks, threads
    {22, address(&BV_createSharedMem)}, {23, address(&BV_freeSharedMem)}, {24, address(&BV_getSharedMem)},
    {44, address(&BV_createCallBack)}, {45, address(&BV_removeCallBack)}, {46, address(&BV_execCallBack)},
    {47, address(&BV_getCallState)}, {48, address(&BV_createCallBackEx)}, {49, address(&BV_signalObject)},
    {20, address(&BV_setThreadPrio)}, {21, address(&BV_getThreadPrio)}, {41, address(&BV_createThread)},
    {42, address(&BV_removeThread)}, {43, address(&BV_createThreadEx)},
    // Timers
    {110, address(&BV_createTimer)}, {111, address(&BV_removeTimer)}, {112, address(&BV_disableTimer)},
    {113, address(&BV_enableTimer)}, {114, address(&BV_getTimerState)}, {115, address(&BV_cancelTimer)},
    {116, address(&BV_startTimer)}, {117, address(&BV_stopTimer)}, {118, address(&BV_setTimerResolution)},
    {119, address(&BV_getTimerResolution)},
    // Events, quick mutexes, posted messages
    {30, address(&BV_createEvent)}, {31, address(&BV_closeEvent)}, {32, address(&BV_setEvent)},
    {33, address(&BV_resetEvent)}, {34, address(&BV_pulseEvent)}, {35, address(&BV_waitForEvent)},
    {36, address(&BV_getEventState)}, {40, address(&BV_postMessage)}, {96, address(&BV_createQuickMutex)},
    {97, address(&BV_removeQuickMutex)}, {98, address(&BV_requestQuickMutex)},
    {99, address(&BV_releaseQuickMutex)},
    // Kernel execution, kernel modules, quiet sections
    {50, address(&BV_prepareKernelExec)}, {51, address(&BV_endKernelExec)}, {52, address(&BV_testKernelExec)},
    {53, address(&BV_registerKernelAddress)}, {240, address(&BV_registerRtxAddress)},
    {54, address(&BV_execSyncFunction)}, {88, address(&BV_memCpy)}, {55, address(&BV_loadKernel)},
    {56, address(&BV_freeKernel)}, {57, address(&BV_execKernelFunction)},
    {58, address(&BV_createKernelCallBack)}, {59, address(&BV_getKernelFunction)},
    {72, address(&BV_enterQuietSection)}, {73, address(&BV_releaseQuietSection)},
    // Pipes
    {25, address(&BV_createPipe)}, {26, address(&BV_removePipe)}, {27, address(&BV_getPipe)},
    {28, address(&BV_putPipe)},
    // Interrupts (the numbers of their Java natives) and ports (their kernel-callable numbers)
    {152, address(&BV_createInterrupt)}, {153, address(&BV_removeInterrupt)},
    {154, address(&BV_disableInterrupt)}, {155, address(&BV_enableInterrupt)},
    {156, address(&BV_simulateInterrupt)}, {157, address(&BV_getInterruptState)},
    {158, address(&BV_createDeviceInterrupt)},
    {131, address(&BV_closePort)}, {132, address(&BV_getPortState)}, {133, address(&BV_setPortState)},
    {134, address(&BV_recvPort)}, {135, address(&BV_xmitPort)}, {136, address(&BV_installPortHandler)},
    {137, address(&BV_removePortHandler)}, {138, address(&BV_execPortCommand)},
    // Debug output, trace channel, tracer
    {183, address(&BV_showMessage)}, {184, address(&BV_logMessage)}, {185, address(&BV_dbgMessage)},
    {186, address(&BV_beep)}, {187, address(&BV_vdebugK)}, {188, address(&BV_vprintK)},
    {190, address(&BV_execSystemCall)}, {94, address(&BV_initTraceChannel)},
    {202, address(&_initHook)}, {203, address(&_exitHook)}, {204, address(&_addWatch)},
    {197, address(&_enumDeviceStacks)}, {196, address(&_enumDriverLists)}, {198, address(&_createTracerNode)},
    {199, address(&_removeTracerNode)},
    // Device set-up
    {39, address(&BV_enumDevices)}, {200, address(&BV_getDeviceInfo)}, {201, address(&BV_updateDriver)},
};

}  // namespace vemrel::test
