// The interrupt functions: a hardware interrupt attached to a callback or
// an event of the library. They are not exports of their own; the Java
// binding calls them. Without an InterruptMgr (this library creates none)
// every call past its argument checks returns 0x10160020.
#pragma once

#include "vemrel/vemrel.h"

extern "C" {

BvErrorCode BV_createInterrupt(uint32_t* phInterrupt, uint32_t irq, uint32_t hObject, uint32_t flags);
// pInfo: the 144-byte interrupt resource record (driver/interrupt_mgr.h).
BvErrorCode BV_createDeviceInterrupt(uint32_t* phInterrupt, void* pInfo, uint32_t hObject, uint32_t flags);
BvErrorCode BV_removeInterrupt(uint32_t hInterrupt);
BvErrorCode BV_simulateInterrupt(uint32_t hInterrupt);
BvErrorCode BV_disableInterrupt(uint32_t hInterrupt);
BvErrorCode BV_enableInterrupt(uint32_t hInterrupt);
BvErrorCode BV_getInterruptState(uint32_t hInterrupt, uint32_t* pState);

}  // extern "C"
