// The exports that act on the driver as a whole: open and close, version,
// configuration, the kernel's start, stop and reset, the process reset, and
// the library's exception.
#include <bvc/error_report.h>

#include "base/api_frame.h"
#include "driver/driver_imp.h"
#include "library/bv_error.h"
#include "library/bvcust_driver.h"
#include "library/show_result.h"
#include "vemrel/vemrel.h"

using vemrel::BvcustDriver;
using vemrel::ErrorCode;

namespace {

constexpr const char* kSource = "drvexp";

BvcustDriver& driver() { return BvcustDriver::instance(); }

// The kernel start, stop and reset: a message box with the result when the
// rundll32 host runs them, the result alone otherwise.
ErrorCode kernelControl(int line, const char* name, const std::function<void()>& body) {
  // The body returns nothing, so "successful" is shown whenever it returns normally. A failure has
  // to leave the body another way and arrives in the second callback as a code and a text. What
  // showResult returns is the export's result in both cases.
  return vemrel::errorCheckedCall(
      kSource, line,
      [&] {
        body();
        return vemrel::showResult(0, vemrel::isRundllHost(), "%s successful", name);
      },
      [name](ErrorCode code, const char* text) {
        return vemrel::showResult(code, vemrel::isRundllHost(), "%s failed: %s", name, text);
      });
}

}  // namespace

extern "C" {

BvErrorCode BV_openDriver(const char* pCustNum) {
  return vemrel::guardedCall("BV_openDriver", kSource, __LINE__, [&] {
    // The line names the parameter without printing its value; pCustNum itself goes to open
    // unchecked.
    vemrel::traceCall(0, "BV_openDriver(pCustNum)");
    // open gives no status that is looked at here: returning from it normally counts as success.
    // BV_closeDriver treats close the same way.
    driver().open(pCustNum, 0);
    return ErrorCode{0};
  });
}

BvErrorCode BV_closeDriver(void) {
  return vemrel::guardedCall("BV_closeDriver", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_closeDriver()");
    driver().close(false);
    return ErrorCode{0};
  });
}

BvErrorCode BV_getDriverVersion(uint32_t* pVersion) {
  return vemrel::guardedCall("BV_getDriverVersion", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getDriverVersion(pVersion=%p)", pVersion);
    if (pVersion == nullptr) return vemrel::badParam(1);
    *pVersion = driver().getKernelVersion();
    return ErrorCode{0};
  });
}

BvErrorCode BV_resetProcess(uint32_t processId) {
  return vemrel::guardedCall("BV_resetProcess", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_resetProcess(processId=%08X)", processId);
    // Unlike open and close, this call yields a status, which goes back to the caller unchanged.
    return driver().device().resetProcess(processId);
  });
}

BvErrorCode BV_getDriverConfig(const char* pManager, int32_t type, void* pData) {
  return vemrel::guardedCall("BV_getDriverConfig", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getDriverConfig(pManager=\"%s\", type=%d, pData=%p)", pManager != nullptr ? pManager : "",
                      type, pData);
    // A null pManager is replaced by "" for the trace line alone; the driver receives the original
    // pointer. A negative type arrives there as a large unsigned number.
    return driver().getDriverConfig(pManager, static_cast<std::uint32_t>(type), pData);
  });
}

BvErrorCode BV_setDriverConfig(const char* pManager, int32_t type, void* pData) {
  return vemrel::guardedCall("BV_setDriverConfig", kSource, __LINE__, [&] {
    // The condition covers the trace line and nothing else: a call with a null or empty manager
    // name goes untraced but still reaches the driver.
    if (pManager != nullptr && *pManager != '\0') {
      vemrel::traceCall(0, "BV_setDriverConfig(pManager=\"%s\", type=%d, pData=%p)", pManager, type, pData);
    }
    return driver().setDriverConfig(pManager, static_cast<std::uint32_t>(type), pData);
  });
}

BvErrorCode BV_startKernel(void) {
  // The trace call sits inside the body, so it runs under the error check of kernelControl.
  // __LINE__ is taken here so that the export's own line is recorded, not the helper's.
  return kernelControl(__LINE__, "BV_startKernel", [] {
    vemrel::traceCall(0, "BV_startKernel()");
    driver().startKernel();
  });
}

BvErrorCode BV_stopKernel(void) {
  return kernelControl(__LINE__, "BV_stopKernel", [] {
    vemrel::traceCall(0, "BV_stopKernel()");
    driver().stopKernel();
  });
}

BvErrorCode BV_resetKernel(uint32_t flags) {
  return kernelControl(__LINE__, "BV_resetKernel", [flags] {
    // The flags steer the trace and are also printed. reset receives them whole, with the no-trace
    // bit still in place if it was set.
    vemrel::traceCall(flags, "BV_resetKernel(flags=%08X)", flags);
    driver().reset(flags);
  });
}

void BV_throwException(BvErrorCode code, const char* text, const char* file, int32_t line) {
  // The report has to come before the throw, as nothing after the throw would run. File and line
  // go into the report alone; the exception carries the code and the text. There is no guardedCall
  // here, so the exception travels on to the caller.
  BVC::reportError(code, text, file, line);
  throw vemrel::BvError(code, text);
}

}  // extern "C"
