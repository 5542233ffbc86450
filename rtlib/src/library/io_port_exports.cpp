// The I/O-port, bus-data and resource exports. The port readers and writers
// are kernel-callable: in kernel mode they reach the ports at once, without
// a trace line. In user mode a port inside the range the kernel granted is
// reached directly, any other port through the kernel's requests.
#include "base/api_frame.h"
#include "base/kernel_mode.h"
#include "driver/io_port_mgr.h"
#include "simkernel/port_backend.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::IoPortMgr;
using vemrel::KernelRequest;

namespace {

constexpr const char* kSource = "ioexp";

// The bytes a direct access with these flags touches at the port.
unsigned directWidth(std::uint32_t flags) {
  // kPortDword wins over the byte-wise mode. The comparison with the whole mask requires all bits
  // of kPortWordAsBytes; a test for nonzero would also accept a part of them.
  const bool as_bytes = (flags & vemrel::kPortDword) == 0 && (flags & vemrel::kPortWordAsBytes) == vemrel::kPortWordAsBytes;
  return as_bytes ? 1 : vemrel::portWidth(flags);
}

bool useDirectPath(std::uint32_t port, std::uint32_t flags) {
  // The force flag is tested first: with it set, the request is used even for a port inside the
  // granted range.
  return (flags & vemrel::kPortForceRequest) == 0 && vemrel::directPortAccess(port, directWidth(flags));
}

std::uint32_t kernelRead(std::uint32_t port, unsigned width) {
  // The port is cut to 16 bits, so 0x10060 addresses port 0x0060. The granted range plays no part
  // on this path.
  return vemrel::SimKernel::instance().readPort(static_cast<std::uint16_t>(port), width);
}

void kernelWrite(std::uint32_t port, std::uint32_t value, unsigned width) {
  // The value is passed on unmasked. outPort has already cut it to the width; BV_writeIoPort hands
  // over the caller's value as it came.
  vemrel::SimKernel::instance().writePort(static_cast<std::uint16_t>(port), value, width);
}

// BV_inpb, BV_inpw, BV_inpd.
std::uint32_t inPort(const char* format, std::uint32_t ioPort, std::uint32_t width_bit) {
  const unsigned width = vemrel::portWidth(width_bit);
  if (vemrel::inKernelMode()) return kernelRead(ioPort, width);
  // A direct read returns without a trace line and without a guarded frame; just the request path
  // below is traced.
  if (vemrel::directPortAccess(ioPort, width)) return vemrel::directPortRead(ioPort, width);
  vemrel::traceCall(0, format, ioPort);
  // The zero is what the caller gets if the read fails, because the status of BV_readIoPort is
  // dropped. A failed read and a port that reads 0 look the same.
  std::uint32_t value = 0;
  // The force flag keeps BV_readIoPort from testing the range again, which has just been ruled
  // out. The no-trace flag prevents a second line for the same access.
  BV_readIoPort(ioPort, &value, width_bit | vemrel::kPortForceRequest | vemrel::kNoTraceFlag);
  return value;
}

// BV_outpb, BV_outpw, BV_outpd: the value written on the direct path, else the status.
std::uint32_t outPort(const char* format, std::uint32_t ioPort, std::uint32_t value, std::uint32_t width_bit) {
  const unsigned width = vemrel::portWidth(width_bit);
  // Bits beyond the width are dropped before any path is chosen, so a byte write of 0x1234 writes,
  // traces and returns 0x34.
  const std::uint32_t written = value & vemrel::portMask(width);
  if (vemrel::inKernelMode()) {
    kernelWrite(ioPort, written, width);
    return 0;
  }
  if (vemrel::directPortAccess(ioPort, width)) {
    // This call takes the width flag, while directPortRead takes the width in bytes; the two are
    // not interchangeable.
    vemrel::directPortWrite(ioPort, written, width_bit);
    // A nonzero result is therefore no sign of failure: writing 5 directly returns 5. The kernel
    // branch above returns 0 for the same write.
    return written;
  }
  vemrel::traceCall(0, format, ioPort, written);
  return BV_writeIoPort(ioPort, written, width_bit | vemrel::kPortForceRequest | vemrel::kNoTraceFlag);
}

// BV_getBusData and BV_setBusData.
ErrorCode busDataRequest(const char* function, int line, const char* format, void* pBusData, int32_t busNumber,
                         int32_t slotNumber, uint32_t flags, std::uint32_t number) {
  return vemrel::guardedCall(function, kSource, line, [&] {
    // traceCall gets 0 and not the caller's flags, so a no-trace bit in them is printed and sent
    // but does not steer the trace.
    vemrel::traceCall(0, format, pBusData, busNumber, slotNumber, flags);
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pBusData);
    // Bus and slot go through 32 bits, so a negative number is sent as its unsigned 32-bit
    // pattern, -1 as 0xFFFFFFFF. Neither number nor the buffer pointer is checked here.
    request.words[2] = static_cast<std::uint32_t>(busNumber);
    request.words[3] = static_cast<std::uint32_t>(slotNumber);
    request.words[4] = flags;
    return IoPortMgr::_getInstance().devIoControl(request, number);
  });
}

// BV_getResourceInfo and BV_getResourceInfoEx send the same request.
ErrorCode resourceRequest(const char* function, int line, const char* format, const char* pName, void* pInfo) {
  return vemrel::guardedCall(function, kSource, line, [&] {
    vemrel::traceCall(0, format, pName != nullptr ? pName : "", pInfo);
    KernelRequest request;
    // A null name becomes "" for the trace's %s alone; the request carries the null.
    request.words[1] = reinterpret_cast<std::uintptr_t>(pName);
    request.words[2] = reinterpret_cast<std::uintptr_t>(pInfo);
    return IoPortMgr::_getInstance().devIoControl(request, vemrel::kRequestResourceInfo);
  });
}

}  // namespace

extern "C" {

BvErrorCode BV_enableIoRange(uint32_t ioPortBase, uint32_t count, uint32_t flags) {
  return vemrel::guardedCall("BV_enableIoRange", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_enableIoRange(ioPortBase=%04X, count=%d, flags=%08X)", ioPortBase, count, flags);
    KernelRequest request;
    request.words[1] = ioPortBase;
    request.words[2] = count;
    request.words[3] = flags;
    const ErrorCode status = IoPortMgr::_getInstance().devIoControl(request, vemrel::kRequestEnableIoRange);
    // The status is used here and not returned. It decides whether the range is marked as directly
    // reachable, and the export returns 0 even after a refusal. Ports outside a marked range go
    // through requests.
    vemrel::setDirectPortRange(status == 0, ioPortBase, count);
    return ErrorCode{0};
  });
}

BvErrorCode BV_readIoPort(uint32_t ioPort, uint32_t* pValue, uint32_t flags) {
  if (vemrel::inKernelMode()) {
    // The guarded body below is not reached in kernel mode, so this branch needs its own null
    // check.
    if (pValue == nullptr) return vemrel::badParam(2);
    *pValue = kernelRead(ioPort, vemrel::portWidth(flags));
    return 0;
  }
  return vemrel::guardedCall("BV_readIoPort", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_readIoPort(ioPort=%04X, pValue=%p, flags=%08X)", ioPort, pValue, flags);
    if (pValue == nullptr) return vemrel::badParam(2);
    // The range test uses directWidth, which counts one byte when a word is accessed as bytes, so
    // a port at the very end of the range can still qualify.
    if (useDirectPath(ioPort, flags)) {
      *pValue = vemrel::directPortRead(ioPort, vemrel::portWidth(flags));
      return ErrorCode{0};
    }
    KernelRequest request;
    request.words[1] = ioPort;
    request.words[2] = flags;
    // words[1] takes the port number in and brings the value out. The caller's variable is written
    // after the request, so it keeps its old content if the call does not return normally.
    IoPortMgr::_getInstance().devIoControlThrow(request, vemrel::kRequestReadIoPort);
    *pValue = static_cast<std::uint32_t>(request.words[1]);
    return ErrorCode{0};
  });
}

BvErrorCode BV_writeIoPort(uint32_t ioPort, uint32_t value, uint32_t flags) {
  if (vemrel::inKernelMode()) {
    kernelWrite(ioPort, value, vemrel::portWidth(flags));
    return 0;
  }
  return vemrel::guardedCall("BV_writeIoPort", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_writeIoPort(ioPort=%04X, value=%08X(%u), flags=%08X)", ioPort, value, value, flags);
    if (useDirectPath(ioPort, flags)) {
      // The flags are passed whole, because a width alone could not tell a word from a word
      // written as bytes.
      vemrel::directPortWrite(ioPort, value, flags);
      return ErrorCode{0};
    }
    KernelRequest request;
    request.words[1] = ioPort;
    request.words[2] = value;
    // The flags are sent unstripped, including the force and no-trace bits that outPort adds.
    request.words[3] = flags;
    return IoPortMgr::_getInstance().devIoControl(request, vemrel::kRequestWriteIoPort);
  });
}

// The width flag has to match the function's name, since it alone sets how much is read; the
// format is just for the trace.
uint32_t BV_inpb(uint32_t ioPort) { return inPort("BV_inpb(ioPort=%04X)", ioPort, vemrel::kPortByte); }
uint32_t BV_inpw(uint32_t ioPort) { return inPort("BV_inpw(ioPort=%04X)", ioPort, vemrel::kPortWord); }
uint32_t BV_inpd(uint32_t ioPort) { return inPort("BV_inpd(ioPort=%04X)", ioPort, vemrel::kPortDword); }

uint32_t BV_outpb(uint32_t ioPort, uint32_t value) {
  // The digits in the format match the width, two for a byte, and outPort has masked the value
  // before it is printed.
  return outPort("BV_outpb(ioPort=%04X, value=%02X)", ioPort, value, vemrel::kPortByte);
}
uint32_t BV_outpw(uint32_t ioPort, uint32_t value) {
  return outPort("BV_outpw(ioPort=%04X, value=%04X)", ioPort, value, vemrel::kPortWord);
}
uint32_t BV_outpd(uint32_t ioPort, uint32_t value) {
  return outPort("BV_outpd(ioPort=%04X, value=%08X)", ioPort, value, vemrel::kPortDword);
}

BvErrorCode BV_getBusData(void* pBusData, int32_t busNumber, int32_t slotNumber, uint32_t flags) {
  // The format has to take pointer, bus, slot and flags in this order, as busDataRequest passes
  // them to traceCall. BV_setBusData differs in name, format and request number.
  return busDataRequest("BV_getBusData", __LINE__,
                        "BV_getBusData(pBusData=%p, busNumber=%d, slotNumber=%d, flags=%08X)", pBusData, busNumber,
                        slotNumber, flags, vemrel::kRequestGetBusData);
}

BvErrorCode BV_setBusData(void* pBusData, int32_t busNumber, int32_t slotNumber, uint32_t flags) {
  return busDataRequest("BV_setBusData", __LINE__,
                        "BV_setBusData(pBusData=%p, busNumber=%d, slotNumber=%d, flags=%08X)", pBusData, busNumber,
                        slotNumber, flags, vemrel::kRequestSetBusData);
}

BvErrorCode BV_getResourceInfo(const char* pName, void* pInfo) {
  return resourceRequest("BV_getResourceInfo", __LINE__, "BV_getResourceInfo(pName=\"%s\", pInfo=%p)", pName, pInfo);
}

BvErrorCode BV_getResourceInfoEx(const char* pName, void* pInfo) {
  // The name and format tell the two resource exports apart in the trace; pInfo is passed on
  // unchecked in both.
  return resourceRequest("BV_getResourceInfoEx", __LINE__, "BV_getResourceInfoEx(pName=\"%s\", pInfo=%p)", pName,
                         pInfo);
}

}  // extern "C"
