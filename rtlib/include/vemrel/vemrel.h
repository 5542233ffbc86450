/* The exports of libvemrel.so, the real-time driver library: every function
   returns an ErrorCode (0 for success) unless said otherwise. Flag 0x400000 in
   a flags argument (the language of the error-text functions) marks a call
   that posts no trace line. */
#pragma once

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BV_API __attribute__((visibility("default")))

typedef uint32_t BvErrorCode;

/* Driver and kernel. */
BV_API BvErrorCode BV_startKernel(void);
BV_API BvErrorCode BV_stopKernel(void);
BV_API BvErrorCode BV_resetKernel(uint32_t flags);
BV_API BvErrorCode BV_openDriver(const char* pCustNum);
BV_API BvErrorCode BV_closeDriver(void);
/* The answer of the driver's last close (BV_closeDriver, the tray's "Close
   Driver") that could not end an access of the ports within its limit (a
   second; a thread that holds one and is not scheduled): the driver is
   closed all the same, and no routine of it writes a port any more. A real
   parallel port got the declared off state, written without waiting for
   that access, and stays claimed until the process ends (the access may
   still be inside it); the simulated machine's ports keep what they hold,
   since they are reached only where that access may stand. */
#define BV_CLOSE_PORT_ACCESS_UNDER_WAY 0x10231000u
BV_API BvErrorCode BV_getDriverVersion(uint32_t* pVersion);
BV_API BvErrorCode BV_resetProcess(uint32_t processId);
/* BV_getDriverConfig("IoPortMgr", BV_CONFIG_REAL_PORT, &word): word 1 while
   a real parallel port carries the ports (a machine's motors follow the
   steps), 0 on the simulated machine. */
#define BV_CONFIG_REAL_PORT 1
/* BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state): the bytes
   that put the caller's outputs in their off state, one per port. The
   driver's last close writes them, in order, before it gives the ports up,
   also a close the program did not prepare (the tray's "Close Driver", the
   program's end without its close); without a declaration it writes
   nothing, and the ports stay as the program left them. A declaration
   replaces the one before; count 0 withdraws it; more than
   BV_OFF_STATE_PORTS bytes are the data argument's error. */
#define BV_CONFIG_OFF_STATE 2
#define BV_OFF_STATE_PORTS 16
typedef struct BvPortByte {
  uint16_t port;
  uint8_t value;
  uint8_t reserved;
} BvPortByte;
typedef struct BvOffState {
  uint32_t count;
  BvPortByte bytes[BV_OFF_STATE_PORTS];
} BvOffState;
/* BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim): claims
   the machine behind the ports for this process alone, as a real port is
   claimed: the machine of this Windows system, whose step blocks every
   program of that system shares. The claim holds until the driver's last
   close or the process's end, however it ends; claiming it again is done.
   While another process holds it the claim is refused with 0x10190000 and
   claim.holder names that process ("pid 1234 (torvik)"). */
#define BV_CONFIG_CLAIM_MACHINE 3
typedef struct BvMachineClaim {
  char holder[96];
} BvMachineClaim;
BV_API BvErrorCode BV_getDriverConfig(const char* pManager, int32_t type, void* pData);
BV_API BvErrorCode BV_setDriverConfig(const char* pManager, int32_t type, void* pData);
/* Reports the error and throws the library's exception; does not return. */
BV_API void BV_throwException(BvErrorCode code, const char* text, const char* file, int32_t line);

/* Error texts. BV_getErrorString points *ppMsg at one buffer of the process
   (256 bytes) that the next call overwrites; BV_getErrorStringEx writes at
   most 255 characters and a NUL into the caller's buffer. */
BV_API BvErrorCode BV_getErrorString(BvErrorCode error, const char** ppMsg, uint32_t language);
BV_API BvErrorCode BV_getErrorStringEx(BvErrorCode error, char* pMsg, uint32_t language);
BV_API BvErrorCode BV_addErrorString(BvErrorCode error, const char* name, uint32_t language);

/* Shared memory: *ppAppPtr gets the block's address in the process,
   *ppSysPtr (optional) the address of the same bytes for kernel-mode code.
   pName null makes a name of the library's own; flags 0x200000 has the
   kernel allocate the block. BV_freeSharedMem takes either address. */
BV_API BvErrorCode BV_createSharedMem(void** ppAppPtr, void** ppSysPtr, const char* pName, int32_t size, uint32_t flags);
BV_API BvErrorCode BV_freeSharedMem(void* pAppPtr);
BV_API BvErrorCode BV_getSharedMem(void** ppPtr, const char* pName);

/* Kernel pipes: a data ring (fixed items) or, with flags 0x1000, a message
   ring in a named shared block; the handle is the block's kernel address. */
BV_API BvErrorCode BV_createPipe(void** phPipe, const char* pName, int32_t itemSize, int32_t itemCount,
                                 void* hNotify, uint32_t flags);
BV_API BvErrorCode BV_removePipe(void* hPipe);
BV_API BvErrorCode BV_getPipe(void* hPipe, void* pBuffer, uint32_t length, uint32_t* pLength, uint32_t flags);
BV_API BvErrorCode BV_putPipe(void* hPipe, const void* pBuffer, uint32_t length, uint32_t* pLength,
                              uint32_t flags);

/* Kernel events: flags other than 0x400000 make a manual-reset event.
   timeOut in 100-ns units, 0 without limit; the result of BV_waitForEvent
   is 0 when the event was signalled, else the driver's outcome. */
BV_API BvErrorCode BV_createEvent(uint32_t* phEvent, const char* pName, uint32_t flags);
BV_API BvErrorCode BV_closeEvent(uint32_t hEvent);
BV_API BvErrorCode BV_setEvent(uint32_t hEvent);
BV_API BvErrorCode BV_resetEvent(uint32_t hEvent);
BV_API BvErrorCode BV_pulseEvent(uint32_t hEvent);
BV_API BvErrorCode BV_waitForEvent(uint32_t hEvent, uint32_t flags, int32_t timeOut);
BV_API BvErrorCode BV_getEventState(uint32_t hEvent, uint32_t* pState);
/* Posts a window message; from kernel-mode code through the message ring. */
BV_API BvErrorCode BV_postMessage(uint32_t hWnd, uint32_t msg, uint32_t wP, uint32_t lP);

/* Quick mutexes: flags 0x80 a user-mode mutex of the process (its handle is
   its address), 0x4 a kernel mutex; level 0-3. */
BV_API BvErrorCode BV_createQuickMutex(uintptr_t* phMutex, int32_t level, uint32_t flags);
BV_API BvErrorCode BV_removeQuickMutex(uintptr_t hMutex);
BV_API BvErrorCode BV_requestQuickMutex(uintptr_t hMutex);
BV_API BvErrorCode BV_releaseQuickMutex(uintptr_t hMutex);

/* Threads: real-time priorities 0-31 (15 and above time-critical). A
   thread of BV_createThread runs pProc(pArgs); *phThread gets a handle of
   the thread, valid after its end, that the caller closes
   (platform::CloseThreadHandle). */
BV_API BvErrorCode BV_setThreadPrio(uint32_t prio);
BV_API BvErrorCode BV_getThreadPrio(uint32_t* pPrio);
BV_API BvErrorCode BV_createThread(void* pProc, void* pArgs, uint32_t* phThread);
/* As BV_createThread; the new thread also gets the calling thread's
   thread-local values (indexes 0-63) where its own are null. */
BV_API BvErrorCode BV_createThreadEx(void* pProc, void* pArgs, uint32_t* phThread);
/* Ends the calling thread of BV_createThread or of a callback at once. */
BV_API BvErrorCode BV_removeThread(void);

/* Callbacks: pProc(pArgs, pContext), or pProc(pArgs) with flag 0x8000.
   Flag 0x4 runs it in kernel mode (pArgs inside a shared block is passed as
   its kernel address); otherwise a thread of the library at priority prio
   (0 gives 15) serves it. */
typedef struct BvCallState {
  uint32_t requested;
  uint32_t performed;
  uint32_t state;
  uint32_t error;
} BvCallState;
/* The error word of a kernel-mode callback: its routine's last result,
   unless the kernel has a note on the routine (Windows error numbers):
   BV_ROUTINE_PORT_WRITE_FAILED from the first port write of the routine
   that failed until the callback is removed (a real parallel port whose
   device failed), else BV_ROUTINE_NOT_REAL_TIME while a real parallel port
   is in use and the kernel's timers run without real-time priority. */
#define BV_ROUTINE_PORT_WRITE_FAILED 1117u
#define BV_ROUTINE_NOT_REAL_TIME 1314u
BV_API BvErrorCode BV_createCallBack(uint32_t* phCallBack, void* pProc, void* pArgs, uint32_t flags, uint32_t prio);
BV_API BvErrorCode BV_createCallBackEx(uint32_t* phCallBack, void* pProc, void* pArgs, uint32_t flags, uint32_t prio);
BV_API BvErrorCode BV_removeCallBack(uint32_t hCallBack);
BV_API BvErrorCode BV_execCallBack(uint32_t hCallBack, void* pContext, uint32_t flags);
BV_API BvErrorCode BV_signalObject(uint32_t hCallBack, void* pContext, uint32_t flags);
BV_API BvErrorCode BV_getCallState(uint32_t hCallBack, BvCallState* pState);
/* *ppRIP gets the kernel address of pIP's routine prepared as kernel code (ignored with flag 0x10000). */
BV_API BvErrorCode BV_prepareKernelExec(void* pIP, void** ppRIP, uint32_t flags);
BV_API BvErrorCode BV_endKernelExec(void* pRIP);
BV_API BvErrorCode BV_testKernelExec(void* pRIP, void* pArgs);
BV_API BvErrorCode BV_registerKernelAddress(const char* pName, void* pR3, void* pR0, uint32_t flags);
BV_API BvErrorCode BV_registerRtxAddress(const char* pName, void* pR3, void* pR0, uint32_t flags);
BV_API BvErrorCode BV_execSyncFunction(uint32_t hHandler, void* pProc, void* pArgs, uint32_t flags);
BV_API BvErrorCode BV_memCpy(void* pDst, const void* pSrc, uint32_t len);

/* Kernel modules: flags 4 loads a kernel module, 0x80 an image from its file
   (whose IA-32 code cannot run here: 0x18010000), neither a library of the
   system loader ("x.dll" is the shared object "libx.so"). A handle names the
   module until BV_freeKernel or the driver's last close. */
BV_API BvErrorCode BV_loadKernel(void** phKernel, const char* pDllName, const char* pInit, void* pArgs, uint32_t flags);
BV_API BvErrorCode BV_freeKernel(void* hKernel);
BV_API BvErrorCode BV_execKernelFunction(void* hKernel, const char* pName, void* pArgs, void* pContext, uint32_t flags);
BV_API BvErrorCode BV_createKernelCallBack(uint32_t* phCallBack, void* hKernel, const char* pName, void* pArgs,
                                           uint32_t flags, uint32_t prio);
BV_API BvErrorCode BV_getKernelFunction(void* hKernel, const char* pName, void** ppRIP, uint32_t flags);
/* The quiet section: between the two calls the kernel runs no timer
   routine; one per process (0x10190000 while held, 0x100A0000 to release
   none). */
BV_API BvErrorCode BV_enterQuietSection(uint32_t value);
BV_API BvErrorCode BV_releaseQuietSection(uint32_t value);

/* Clocks: values in 100-ns units unless the clock counts otherwise; clock 11
   is the machine time, 2 the time-stamp counter, 10 system ticks (1 ms),
   12 UTC and 17 local time (FILETIMEs). BV_calibrateMachineTime writes the
   machine time's frequency (32-bit) to *pFreq. BV_microDelay busy-waits
   delay units of 100 ns. pClockSource points at a 24-byte record. */
BV_API BvErrorCode BV_calibrateMachineTime(uint32_t* pFreq, uint32_t flags);
BV_API BvErrorCode BV_getSystemTicks(uint64_t* pClock);
BV_API BvErrorCode BV_getSystemTime(uint64_t* pClock);
BV_API BvErrorCode BV_getMachineTime(uint64_t* pClock);
BV_API BvErrorCode BV_getAbsTime(uint64_t* pClock);
BV_API BvErrorCode BV_getClock(uint64_t* pClock, int32_t clockId);
BV_API BvErrorCode BV_getClockSource(void* pClockSource, int32_t clockId);
BV_API BvErrorCode BV_setClockSource(void* pClockSource, int32_t clockId);
BV_API BvErrorCode BV_microDelay(uint32_t delay);

/* Timers: a timer triggers a callback or an event (hObject) after delay
   units of 100 ns and again every delay after that; with flags 2 once per
   start. Without flag 0x100 a delay is at least 1 ms and whole
   milliseconds up to 20 ms become multiples of 9765. A callback receives a
   context of three 32-bit words: type, timer handle, delay. */
BV_API BvErrorCode BV_createTimer(uint32_t* phTimer, uint32_t delay, uint32_t hObject, uint32_t flags);
BV_API BvErrorCode BV_removeTimer(uint32_t hTimer);
BV_API BvErrorCode BV_disableTimer(uint32_t hTimer);
BV_API BvErrorCode BV_enableTimer(uint32_t hTimer);
BV_API BvErrorCode BV_getTimerState(uint32_t hTimer, BvCallState* pState);
BV_API BvErrorCode BV_cancelTimer(uint32_t hTimer);
BV_API BvErrorCode BV_startTimer(uint32_t hTimer, uint32_t flags, uint32_t delay);
BV_API BvErrorCode BV_stopTimer(uint32_t hTimer);
BV_API BvErrorCode BV_setTimerResolution(uint32_t resolution, uint32_t flags);
BV_API BvErrorCode BV_getTimerResolution(uint32_t* pResolution, uint32_t flags);

/* I/O ports. flags: 0x10000 byte, 0x20000 word, 0x30000 word written as two
   bytes, 0x40000 double word; 4 always asks the kernel. BV_inp* return the
   value read (0 when the request failed); BV_outp* return the status, or the
   value written when they reached the port directly. */
BV_API BvErrorCode BV_enableIoRange(uint32_t ioPortBase, uint32_t count, uint32_t flags);
BV_API BvErrorCode BV_readIoPort(uint32_t ioPort, uint32_t* pValue, uint32_t flags);
BV_API BvErrorCode BV_writeIoPort(uint32_t ioPort, uint32_t value, uint32_t flags);
BV_API uint32_t BV_inpb(uint32_t ioPort);
BV_API uint32_t BV_inpw(uint32_t ioPort);
BV_API uint32_t BV_inpd(uint32_t ioPort);
BV_API uint32_t BV_outpb(uint32_t ioPort, uint32_t value);
BV_API uint32_t BV_outpw(uint32_t ioPort, uint32_t value);
BV_API uint32_t BV_outpd(uint32_t ioPort, uint32_t value);
BV_API BvErrorCode BV_getBusData(void* pBusData, int32_t busNumber, int32_t slotNumber, uint32_t flags);
BV_API BvErrorCode BV_setBusData(void* pBusData, int32_t busNumber, int32_t slotNumber, uint32_t flags);
BV_API BvErrorCode BV_getResourceInfo(const char* pName, void* pInfo);
BV_API BvErrorCode BV_getResourceInfoEx(const char* pName, void* pInfo);

/* Interrupts: a hardware interrupt triggers a callback or an event (hObject).
   This library's driver has no interrupt manager: every call that passes its
   argument checks returns 0x10160020. pInfo of BV_createDeviceInterrupt is
   the 144-byte interrupt resource record. */
BV_API BvErrorCode BV_createInterrupt(uint32_t* phInterrupt, uint32_t irq, uint32_t hObject, uint32_t flags);
BV_API BvErrorCode BV_createDeviceInterrupt(uint32_t* phInterrupt, void* pInfo, uint32_t hObject, uint32_t flags);
BV_API BvErrorCode BV_removeInterrupt(uint32_t hInterrupt);
BV_API BvErrorCode BV_simulateInterrupt(uint32_t hInterrupt);
BV_API BvErrorCode BV_disableInterrupt(uint32_t hInterrupt);
BV_API BvErrorCode BV_enableInterrupt(uint32_t hInterrupt);
BV_API BvErrorCode BV_getInterruptState(uint32_t hInterrupt, uint32_t* pState);

/* Ports driven from the kernel: hPort is a port object of the process or,
   above the application range, a kernel port handle; hObject the event or
   callback a port signals. Nothing in this library opens a port. */
BV_API BvErrorCode BV_closePort(void* hPort);
BV_API BvErrorCode BV_getPortState(void* hPort, void* pState, uint32_t flags);
BV_API BvErrorCode BV_setPortState(void* hPort, void* pState, uint32_t flags);
BV_API BvErrorCode BV_recvPort(void* hPort, uint32_t hObject, void* pBytes, int32_t len, uint32_t* pLen,
                               uint32_t flags);
BV_API BvErrorCode BV_xmitPort(void* hPort, uint32_t hObject, void* pBytes, int32_t len, uint32_t* pLen,
                               uint32_t flags);
BV_API BvErrorCode BV_installPortHandler(void* hPort, uint16_t event, uint32_t hObject, uint32_t flags);
BV_API BvErrorCode BV_removePortHandler(void* hPort, uint16_t event);
BV_API BvErrorCode BV_execPortCommand(void* hPort, int32_t command, void* pParam, uint32_t flags);

/* Debug output: a tone, a message box, text lines on the trace channel and
   counted messages in the debug table (0x100A0000 while none is mapped). */
BV_API BvErrorCode BV_beep(uint32_t freq, int32_t duration);
BV_API BvErrorCode BV_showMessage(BvErrorCode error, const char* pMsg);
BV_API BvErrorCode BV_logMessage(uint32_t level, const char* pMsg);
BV_API BvErrorCode BV_vprintK(const char* pFormat, va_list args);
BV_API BvErrorCode BV_dbgMessage(const char* pTag, uint32_t code, const char* pMsg);
BV_API BvErrorCode BV_vdebugK(const char* pTag, uint32_t code, const char* pFormat, va_list args);
BV_API BvErrorCode BV_execSystemCall(const char* pFile, const char* pFunction, void* pFreq, uint32_t flags);
/* The trace viewer's set-up of the trace channel; a fourth argument of at
   most 60 is the size (and no debug-table pointer is given); a null ppPipe,
   or a second call, tears the channel down. */
BV_API BvErrorCode BV_initTraceChannel(void** ppPipe, void** ppData, void** ppReserved, void** ppDebugData,
                                       int32_t size);

/* The kernel driver's driver-stack tracer, for the trace viewer after its
   BV_initTraceChannel: each answers a truth value (non-zero for success;
   _removeTracerNode the other way round) and reports a failure to the trace
   channel. */
BV_API int32_t _initHook(void);
BV_API int32_t _exitHook(void);
BV_API int32_t _addWatch(uint32_t watch);
BV_API int32_t _enumDeviceStacks(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                                 uint32_t value6, uint32_t* pCount);
BV_API int32_t _enumDriverLists(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                                uint32_t value6, uint32_t* pCount);
BV_API int32_t _createTracerNode(uint32_t* phNode, uint32_t value1, uint32_t value2);
BV_API int32_t _removeTracerNode(uint32_t hNode);
/* Device set-up. Device names are instance ids ("PCI\\VEN_...\\..."); a
   pDeviceName buffer holds BV_DEVICE_NAME_SIZE bytes (longer names are cut).
   Every text of BvDeviceInfo is NUL-terminated and cut to its 80 bytes. With
   flags 0x200000 BV_updateDriver binds the network adapter to the real-time
   kernel driver instead of the driver of pFileName. */
#define BV_DEVICE_NAME_SIZE 256
typedef struct BvDeviceInfo {
  uint32_t size; /* set by the caller: at least sizeof(BvDeviceInfo) */
  char instanceId[80];
  char friendlyName[80];
  char manufacturer[80];
  char hardwareId[80];
  char className[80];
  char infPath[80];
  char driverDesc[80];
  char providerName[80];
  char driverDate[80];
  char driverVersion[80];
  char serviceName[80];
  char serviceDisplayName[80];
  char serviceDescription[80];
  char serviceImagePath[80];
} BvDeviceInfo;
BV_API BvErrorCode BV_enumDevices(const char* pDeviceType, int32_t index, char* pDeviceName, uint32_t flags);
BV_API BvErrorCode BV_getDeviceInfo(const char* pDeviceName, BvDeviceInfo* pInfo, uint32_t flags);
BV_API BvErrorCode BV_updateDriver(const char* pDeviceName, const char* pFileName, uint32_t flags);

#ifdef __cplusplus
}
#endif
