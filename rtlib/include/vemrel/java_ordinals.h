// The Java binding's exports of libvemrel.so, present when the library is
// built with a JDK: every native by ordinal under the name the virtual
// machine binds for the method BV_<name> of the Java class Vemrel, and at
// the same address under Jni_<name>, which has no ordinal here: its
// numbers would collide with those of the BV_ exports.
#pragma once

#include "vemrel/bv_ordinals.h"

namespace vemrel {

inline constexpr BvExport kJavaExports[] = {
    {252, "Java_Vemrel_BV_1initModule"}, {251, "Java_Vemrel_BV_1startKernel"},
    {250, "Java_Vemrel_BV_1stopKernel"}, {249, "Java_Vemrel_BV_1resetKernel"},
    {248, "Java_Vemrel_BV_1openDriver"}, {247, "Java_Vemrel_BV_1closeDriver"},
    {246, "Java_Vemrel_BV_1getDriverVersion"}, {245, "Java_Vemrel_BV_1getErrorString"},
    {244, "Java_Vemrel_BV_1addErrorString"}, {189, "Java_Vemrel_BV_1getDriverConfig"},
    {182, "Java_Vemrel_BV_1setDriverConfig"}, {236, "Java_Vemrel_BV_1logMessage"},
    {205, "Java_Vemrel_BV_1calibrateMachineTime"}, {194, "Java_Vemrel_BV_1getSystemTicks"},
    {193, "Java_Vemrel_BV_1getSystemTime"}, {192, "Java_Vemrel_BV_1getMachineTime"},
    {191, "Java_Vemrel_BV_1getAbsTime"}, {243, "Java_Vemrel_BV_1setThreadPrio"},
    {242, "Java_Vemrel_BV_1getThreadPrio"}, {241, "Java_Vemrel_BV_1createSharedMem"},
    {239, "Java_Vemrel_BV_1freeSharedMem"}, {238, "Java_Vemrel_BV_1createEvent"},
    {235, "Java_Vemrel_BV_1setEvent"}, {234, "Java_Vemrel_BV_1resetEvent"},
    {233, "Java_Vemrel_BV_1pulseEvent"}, {237, "Java_Vemrel_BV_1closeEvent"},
    {232, "Java_Vemrel_BV_1waitForEvent"}, {231, "Java_Vemrel_BV_1getEventState"},
    {230, "Java_Vemrel_BV_1postMessage"}, {229, "Java_Vemrel_BV_1createCallBack"},
    {228, "Java_Vemrel_BV_1removeCallBack"}, {227, "Java_Vemrel_BV_1execCallBack"},
    {226, "Java_Vemrel_BV_1getCallState"}, {225, "Java_Vemrel_BV_1enableIoRange"},
    {224, "Java_Vemrel_BV_1readIoPort"}, {223, "Java_Vemrel_BV_1writeIoPort"},
    {222, "Java_Vemrel_BV_1inpb"}, {221, "Java_Vemrel_BV_1inpw"},
    {220, "Java_Vemrel_BV_1inpd"}, {219, "Java_Vemrel_BV_1outpb"},
    {218, "Java_Vemrel_BV_1outpw"}, {217, "Java_Vemrel_BV_1outpd"},
    {216, "Java_Vemrel_BV_1getBusData"}, {215, "Java_Vemrel_BV_1setBusData"},
    {214, "Java_Vemrel_BV_1getResourceInfo"}, {213, "Java_Vemrel_BV_1createTimer"},
    {212, "Java_Vemrel_BV_1removeTimer"}, {206, "Java_Vemrel_BV_1stopTimer"},
    {211, "Java_Vemrel_BV_1disableTimer"}, {210, "Java_Vemrel_BV_1enableTimer"},
    {208, "Java_Vemrel_BV_1cancelTimer"}, {207, "Java_Vemrel_BV_1startTimer"},
    {209, "Java_Vemrel_BV_1getTimerState"},
};

// Natives that the Java class does not declare: only their Jni_ name.
inline constexpr const char* kJniOnlyExports[] = {
    "Jni_beep",
    "Jni_createInterrupt",
    "Jni_removeInterrupt",
    "Jni_disableInterrupt",
    "Jni_enableInterrupt",
    "Jni_simulateInterrupt",
    "Jni_getInterruptState",
    "Jni_createDeviceInterrupt",
};

}  // namespace vemrel
