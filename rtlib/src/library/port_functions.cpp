// The port functions: a port object of this process is served by its own
// operations, a kernel port handle by the kernel driver's port requests.
#include <bvc/system_info.h>
#include <bvc/thread.h>

#include <cstdint>

#include "base/api_frame.h"
#include "driver/driver.h"
#include "driver/port_mgr.h"
#include "driver/shared_mem_mgr.h"
#include "platform/system_thread.h"

using vemrel::ErrorCode;
using vemrel::KernelRequest;
using vemrel::KrnlPort;
using vemrel::PortMgr;

namespace {

// Serves port calls from one of two places. KrnlPort::_validate decides: if it finds a port object
// for the handle, that object's own method does the work; otherwise the arguments travel to the
// kernel driver as the words of a numbered request. Argument checks come first, in parameter
// order, so the first bad one is reported whichever side would serve the call. The exports run
// inside guardedCall, and closing is the one operation with a second step, the system handle that
// the driver gives back.
constexpr const char* kSource = "portmgr";
// recv and xmit: a buffer inside a shared block is handed to the kernel by its kernel address.
constexpr std::uint32_t kBufferInSharedMem = 0x20000;
// The kernel closes a port's system handle only a while after it was told.
constexpr std::uint32_t kHandleCloseDelay = 2000000;  // 200 ms

std::uintptr_t word(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// Sends the listed values as words 1, 2 and so on; word 0 is not set here. The order in the list
// is thus part of the driver's interface: {port, 5} puts the port into word 1 and 5 into word 2.
// The code is returned and not thrown, and no word is read back, so results can reach the caller
// only through pointers among the words.
ErrorCode askKernel(std::uint32_t number, std::initializer_list<std::uintptr_t> words) {
  KernelRequest request;
  std::size_t index = 1;
  for (const std::uintptr_t value : words) request.words[index++] = value;
  return PortMgr::_getInstance().devIoControl(request, number);
}

// The buffer's kernel address when the flags ask for it and it lies in a shared block.
std::uintptr_t kernelBuffer(void* pBytes, std::uint32_t flags) {
  // The plain user address is also the fallback whenever no translation is made.
  std::uintptr_t user = word(pBytes);
  const BVC::SystemRecord& system = BVC::systemRecord();
  if ((flags & kBufferInSharedMem) == 0 || user < system.lowest_application_address ||
      user > system.highest_application_address) {
    return user;
  }
  PortMgr& ports = PortMgr::_getInstance();
  // The cast gives null both for a missing manager and for one of another type, and the test below
  // handles the two alike.
  auto* memory = dynamic_cast<vemrel::SharedMemMgr*>(ports.findManager(vemrel::SharedMemMgr::kName));
  std::uintptr_t kernel = 0;
  // translate works on the local copy, so the caller's pointer stays as it was. A buffer outside
  // the shared blocks is no error here: the driver then gets its user address.
  return memory != nullptr && memory->translate(&user, &kernel) ? kernel : user;
}

// The common path of receive and transmit. The number serves twice, as the choice of method for a
// port object and as the request for the driver, and anything but kRequestRecvPort is taken as a
// transmit. Only the driver gets the translated buffer address; a port object works with pBytes
// itself.
ErrorCode transfer(std::uint32_t number, void* hPort, std::uint32_t hObject, void* pBytes, std::int32_t len,
                   std::uint32_t* pLen, std::uint32_t flags) {
  if (KrnlPort* port = KrnlPort::_validate(word(hPort))) {
    return number == vemrel::kRequestRecvPort ? port->recv(hObject, pBytes, len, pLen, flags)
                                              : port->xmit(hObject, pBytes, len, pLen, flags);
  }
  // The braced list takes unsigned words and allows no narrowing, hence the cast. It also keeps a
  // negative length to 32 bits: -1 goes out as FFFFFFFF, without sign extension into a wider word.
  return askKernel(number, {word(hPort), hObject, kernelBuffer(pBytes, flags), static_cast<std::uint32_t>(len),
                            word(pLen), flags});
}

// BV_getPortState and BV_setPortState: the same checks and words.
ErrorCode portState(const char* function, int line, std::uint32_t number, void* hPort, void* pState,
                    std::uint32_t flags) {
  // The name and line come from the calling export, so guard and trace report that export and not
  // this helper.
  return vemrel::guardedCall(function, kSource, line, [&] {
    vemrel::traceCall(flags, "%s(hPort=%p, pState=%p, flags=%08X)", function, hPort, pState, flags);
    if (hPort == nullptr) return vemrel::badParam(1);
    if (pState == nullptr) return vemrel::badParam(2);
    if (KrnlPort* port = KrnlPort::_validate(word(hPort))) {
      // Anything but kRequestGetPortState is taken as setting the state.
      return number == vemrel::kRequestGetPortState ? port->getState(pState, flags) : port->setState(pState, flags);
    }
    return askKernel(number, {word(hPort), word(pState), flags});
  });
}

}  // namespace

extern "C" {

BvErrorCode BV_closePort(void* hPort) {
  // The return type is spelled out because the body returns both plain zeros and ErrorCode values,
  // from which a lambda can deduce no common type unless they are the same.
  return vemrel::guardedCall("BV_closePort", kSource, __LINE__, [&]() -> ErrorCode {
    vemrel::traceCall(0, "BV_closePort(hPort=%p)", hPort);
    if (hPort == nullptr) return vemrel::badParam(1);
    if (KrnlPort* port = KrnlPort::_validate(word(hPort))) {
      // The object is gone after this, and with it the use of the handle.
      delete port;
      return 0;
    }
    KernelRequest request;
    request.words[1] = word(hPort);
    // A refused request throws, so the wait and the closing below happen only after the driver has
    // accepted the close.
    PortMgr::_getInstance().devIoControlThrow(request, vemrel::kRequestClosePort);
    // The driver runs only on the NT family, where the wait comes first.
    if (const auto system_handle = static_cast<std::uint32_t>(request.words[2]); system_handle != 0) {
      // The calling thread is blocked for the whole delay, but only when the driver gave back a
      // system handle in word 2. The unit is 100 ns: 2000000 of them make 200 ms.
      BVC::sleepFor(kHandleCloseDelay);
      platform::CloseThreadHandle(system_handle);
    }
    return 0;
  });
}

BvErrorCode BV_getPortState(void* hPort, void* pState, uint32_t flags) {
  return portState("BV_getPortState", __LINE__, vemrel::kRequestGetPortState, hPort, pState, flags);
}

BvErrorCode BV_setPortState(void* hPort, void* pState, uint32_t flags) {
  return portState("BV_setPortState", __LINE__, vemrel::kRequestSetPortState, hPort, pState, flags);
}

BvErrorCode BV_recvPort(void* hPort, uint32_t hObject, void* pBytes, int32_t len, uint32_t* pLen, uint32_t flags) {
  return vemrel::guardedCall("BV_recvPort", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_recvPort(hPort=%p, hObject=%p, pBytes=%p, len=%d, pLen=%p, flags=%08X)", hPort,
                      vemrel::handleText(hObject), pBytes, len, static_cast<void*>(pLen), flags);
    if (hPort == nullptr) return vemrel::badParam(1);
    // hObject, parameter 2, is not checked; zero is passed on.
    if (pBytes == nullptr) return vemrel::badParam(3);
    if (len == 0) return vemrel::badParam(4);
    return transfer(vemrel::kRequestRecvPort, hPort, hObject, pBytes, len, pLen, flags);
  });
}

BvErrorCode BV_xmitPort(void* hPort, uint32_t hObject, void* pBytes, int32_t len, uint32_t* pLen, uint32_t flags) {
  return vemrel::guardedCall("BV_xmitPort", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_xmitPort(hPort=%p, hObject=%p, pBytes=%p, len=%d, pLen=%p, flags=%08X)", hPort,
                      vemrel::handleText(hObject), pBytes, len, static_cast<void*>(pLen), flags);
    if (hPort == nullptr) return vemrel::badParam(1);
    // Only the pointers are checked here: a length of 0 is passed on, while BV_recvPort refuses it
    // as bad parameter 4.
    if (pBytes == nullptr) return vemrel::badParam(3);
    return transfer(vemrel::kRequestXmitPort, hPort, hObject, pBytes, len, pLen, flags);
  });
}

BvErrorCode BV_installPortHandler(void* hPort, uint16_t event, uint32_t hObject, uint32_t flags) {
  return vemrel::guardedCall("BV_installPortHandler", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_installPortHandler(hPort=%p, event=%04X, hObject=%p, flags=%08X)", hPort, event,
                      vemrel::handleText(hObject), flags);
    if (hPort == nullptr) return vemrel::badParam(1);
    if (event == 0) return vemrel::badParam(2);
    // One event does without an object; for the others a zero hObject is bad parameter 3.
    if (hObject == 0 && event != vemrel::kPortEventWithoutObject) return vemrel::badParam(3);
    if (KrnlPort* port = KrnlPort::_validate(word(hPort))) return port->installHandler(event, hObject, flags);
    // The 16-bit event takes a full word of its own in the request.
    return askKernel(vemrel::kRequestInstallPortHandler, {word(hPort), event, hObject, flags});
  });
}

BvErrorCode BV_removePortHandler(void* hPort, uint16_t event) {
  return vemrel::guardedCall("BV_removePortHandler", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_removePortHandler(hPort=%p, event=%04X)", hPort, event);
    if (hPort == nullptr) return vemrel::badParam(1);
    if (event == 0) return vemrel::badParam(2);
    // The port and the event are enough to name the handler; the object given at installation is
    // not needed again.
    if (KrnlPort* port = KrnlPort::_validate(word(hPort))) return port->removeHandler(event);
    return askKernel(vemrel::kRequestRemovePortHandler, {word(hPort), event});
  });
}

BvErrorCode BV_execPortCommand(void* hPort, int32_t command, void* pParam, uint32_t flags) {
  return vemrel::guardedCall("BV_execPortCommand", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_execPortCommand(hPort=%p, command=%d, pParam=%p, flags=%08X)", hPort, command,
                      pParam, flags);
    if (hPort == nullptr) return vemrel::badParam(1);
    // Zero is the only command refused here; negative ones pass.
    if (command == 0) return vemrel::badParam(2);
    if (KrnlPort* port = KrnlPort::_validate(word(hPort))) return port->execCommand(command, pParam, flags);
    // As with the length in transfer, the cast keeps a negative command to 32 bits, so -2 is sent
    // as FFFFFFFE. A null pParam goes out as 0.
    return askKernel(vemrel::kRequestExecPortCommand, {word(hPort), static_cast<std::uint32_t>(command), word(pParam),
                                                       flags});
  });
}

}  // extern "C"
