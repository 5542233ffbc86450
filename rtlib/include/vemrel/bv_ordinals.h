// The export ordinals of libvemrel.so: callers that look a function up by
// its number (as programs of the kit do by ordinal) find its name here.
#pragma once

#include <dlfcn.h>

#include <cstdint>

namespace vemrel {

struct BvExport {
  std::uint16_t ordinal;
  const char* name;
};

// Every export of the library, by ordinal.
inline constexpr BvExport kBvExports[] = {
    {10, "BV_startKernel"},      {11, "BV_stopKernel"},       {12, "BV_resetKernel"},
    {13, "BV_openDriver"},       {14, "BV_closeDriver"},      {15, "BV_getDriverVersion"},
    {16, "BV_getErrorString"},   {17, "BV_getErrorStringEx"}, {18, "BV_addErrorString"},
    {19, "BV_resetProcess"},     {180, "BV_getDriverConfig"}, {181, "BV_setDriverConfig"},
    {195, "BV_throwException"},
    {22, "BV_createSharedMem"},  {23, "BV_freeSharedMem"},    {24, "BV_getSharedMem"},
    {30, "BV_createEvent"},      {31, "BV_closeEvent"},       {32, "BV_setEvent"},
    {33, "BV_resetEvent"},       {34, "BV_pulseEvent"},       {35, "BV_waitForEvent"},
    {36, "BV_getEventState"},    {40, "BV_postMessage"},      {96, "BV_createQuickMutex"},
    {97, "BV_removeQuickMutex"}, {98, "BV_requestQuickMutex"}, {99, "BV_releaseQuickMutex"},
    {20, "BV_setThreadPrio"},    {21, "BV_getThreadPrio"},    {41, "BV_createThread"},
    {42, "BV_removeThread"},     {43, "BV_createThreadEx"},
    {44, "BV_createCallBack"},   {45, "BV_removeCallBack"},   {46, "BV_execCallBack"},
    {47, "BV_getCallState"},     {48, "BV_createCallBackEx"}, {49, "BV_signalObject"},
    {50, "BV_prepareKernelExec"}, {51, "BV_endKernelExec"},  {52, "BV_testKernelExec"},
    {53, "BV_registerKernelAddress"}, {240, "BV_registerRtxAddress"}, {54, "BV_execSyncFunction"},
    {88, "BV_memCpy"},
    {55, "BV_loadKernel"},       {56, "BV_freeKernel"},       {57, "BV_execKernelFunction"},
    {58, "BV_createKernelCallBack"}, {59, "BV_getKernelFunction"}, {72, "BV_enterQuietSection"},
    {73, "BV_releaseQuietSection"},
    {120, "BV_calibrateMachineTime"}, {121, "BV_getSystemTicks"}, {122, "BV_getSystemTime"},
    {123, "BV_getMachineTime"},  {124, "BV_getAbsTime"},      {125, "BV_getClock"},
    {126, "BV_getClockSource"},  {127, "BV_setClockSource"},  {128, "BV_microDelay"},
    {110, "BV_createTimer"},     {111, "BV_removeTimer"},     {112, "BV_disableTimer"},
    {113, "BV_enableTimer"},     {114, "BV_getTimerState"},   {115, "BV_cancelTimer"},
    {116, "BV_startTimer"},      {117, "BV_stopTimer"},       {118, "BV_setTimerResolution"},
    {119, "BV_getTimerResolution"},
    {60, "BV_enableIoRange"},    {61, "BV_readIoPort"},       {62, "BV_writeIoPort"},
    {63, "BV_inpb"},             {64, "BV_inpw"},             {65, "BV_inpd"},
    {66, "BV_outpb"},            {67, "BV_outpw"},            {68, "BV_outpd"},
    {70, "BV_getBusData"},       {71, "BV_setBusData"},       {74, "BV_getResourceInfo"},
    {75, "BV_getResourceInfoEx"},
    {183, "BV_showMessage"},     {184, "BV_logMessage"},      {185, "BV_dbgMessage"},
    {186, "BV_beep"},            {187, "BV_vdebugK"},         {188, "BV_vprintK"},
    {190, "BV_execSystemCall"},  {94, "BV_initTraceChannel"},
    {25, "BV_createPipe"},       {26, "BV_removePipe"},       {27, "BV_getPipe"},
    {28, "BV_putPipe"},
    {202, "_initHook"},          {203, "_exitHook"},          {204, "_addWatch"},
    {197, "_enumDeviceStacks"},  {196, "_enumDriverLists"},   {198, "_createTracerNode"},
    {199, "_removeTracerNode"},
    {39, "BV_enumDevices"},      {200, "BV_getDeviceInfo"},   {201, "BV_updateDriver"},
    // The ports under the numbers they are registered with as kernel-callable
    // functions; the interrupts, which have no number of their own, under
    // those of their Java natives. Both ranges are numbers of Jni_ natives,
    // which carry none here (java_ordinals.h).
    {131, "BV_closePort"},       {132, "BV_getPortState"},    {133, "BV_setPortState"},
    {134, "BV_recvPort"},        {135, "BV_xmitPort"},        {136, "BV_installPortHandler"},
    {137, "BV_removePortHandler"}, {138, "BV_execPortCommand"},
    {152, "BV_createInterrupt"}, {153, "BV_removeInterrupt"}, {154, "BV_disableInterrupt"},
    {155, "BV_enableInterrupt"}, {156, "BV_simulateInterrupt"}, {157, "BV_getInterruptState"},
    {158, "BV_createDeviceInterrupt"},
};

// The export's name, or null for an ordinal the library does not export.
constexpr const char* bvExportName(std::uint16_t ordinal) {
  for (const BvExport& entry : kBvExports) {
    if (entry.ordinal == ordinal) return entry.name;
  }
  return nullptr;
}

// GetProcAddress by ordinal on a library opened with dlopen.
inline void* bvProcByOrdinal(void* library, std::uint16_t ordinal) {
  const char* name = bvExportName(ordinal);
  return name != nullptr ? dlsym(library, name) : nullptr;
}

}  // namespace vemrel
