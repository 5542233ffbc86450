// The device set-up exports: device lists, device information and driver
// binding. They work before and without BV_openDriver, except the network
// devices, which the kernel lists.
#include "base/api_frame.h"
#include "driver/setup_mgr.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::SetupMgr;

namespace {

// Each export runs its body inside guardedCall, traces the arguments, checks them and hands the
// work to the one SetupMgr instance. A failed check answers badParam with the argument's position,
// counted from 1, before the manager is asked for. Texts that may be null pass through traced
// first, both for the trace line and where the manager takes an empty text instead.
constexpr const char* kSource = "setupmgr";

// A null pointer must not reach a %s format, so null becomes an empty text.
const char* traced(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

extern "C" {

BvErrorCode BV_enumDevices(const char* pDeviceType, int32_t index, char* pDeviceName, uint32_t flags) {
  return vemrel::guardedCall("BV_enumDevices", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_enumDevices(pDeviceType=\"%s\", index=%d, pDeviceName=%p, flags=%08X)",
                      traced(pDeviceType), index, pDeviceName, flags);
    // The buffer must hold at least one character: it is emptied before the search, so a search
    // that writes nothing leaves an empty name.
    if (pDeviceName == nullptr) return vemrel::badParam(3);
    *pDeviceName = '\0';
    return SetupMgr::_getInstance().enumDevices(traced(pDeviceType), index, pDeviceName, flags);
  });
}

BvErrorCode BV_getDeviceInfo(const char* pDeviceName, BvDeviceInfo* pInfo, uint32_t flags) {
  return vemrel::guardedCall("BV_getDeviceInfo", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_getDeviceInfo(pDeviceName=\"%s\", pInfo=%p, flags=%08X)", traced(pDeviceName), pInfo,
                      flags);
    if (pDeviceName == nullptr || *pDeviceName == '\0') return vemrel::badParam(1);
    // The caller must fill in size before the call; a structure that was merely zeroed is refused.
    if (pInfo == nullptr || pInfo->size == 0) return vemrel::badParam(2);
    return SetupMgr::_getInstance().getDeviceInfo(pDeviceName, *pInfo);
  });
}

BvErrorCode BV_updateDriver(const char* pDeviceName, const char* pFileName, uint32_t flags) {
  return vemrel::guardedCall("BV_updateDriver", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_updateDriver(pDeviceName=\"%s\", pFileName=\"%s\", flags=%08X)", traced(pDeviceName),
                      traced(pFileName), flags);
    if (pDeviceName == nullptr || *pDeviceName == '\0') return vemrel::badParam(1);
    // Only kBindNetworkAdapter makes the file name optional: a null name with flags 0 gives
    // badParam(2), with that flag it goes on as an empty text.
    if ((pFileName == nullptr || *pFileName == '\0') && (flags & vemrel::kBindNetworkAdapter) == 0) {
      return vemrel::badParam(2);
    }
    return SetupMgr::_getInstance().updateDriver(pDeviceName, traced(pFileName), flags);
  });
}

}  // extern "C"
