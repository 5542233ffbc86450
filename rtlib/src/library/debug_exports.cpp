// The debug exports: a tone, a message box, text lines on the trace channel,
// counted messages in the debug table and a system file's function called in
// kernel mode.
#include <bvc/formatter.h>
#include <bvc/trace_channel.h>

#include <cstdarg>

#include "base/api_frame.h"
#include "driver/debug_mgr.h"
#include "library/bvcust_driver.h"
#include "platform/message_box.h"
#include "vemrel/vemrel.h"

using vemrel::DebugMgr;
using vemrel::ErrorCode;
using vemrel::KernelRequest;

namespace {

constexpr const char* kSource = "debugmgr";
constexpr std::uint32_t kRequestBeep = 436;
constexpr std::uint32_t kRequestExecSystemCall = 438;

// Null and "" count as the same missing text. The null test has to come first, since the second
// test reads through the pointer.
bool isEmpty(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace

extern "C" {

BvErrorCode BV_beep(uint32_t freq, int32_t duration) {
  return vemrel::guardedCall("BV_beep", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_beep(freq=%d, duration=%d)", freq, duration);
    // freq is unsigned, so a negative number from the caller arrives as a huge one and is refused
    // too. 0 to 32767 pass.
    if (freq > 0x7FFF) return vemrel::badParam(1);
    // Zero is the one duration refused; -1 passes and is sent as 0xFFFFFFFF.
    if (duration == 0) return vemrel::badParam(2);
    KernelRequest request;
    request.words[1] = freq;
    request.words[2] = static_cast<std::uint32_t>(duration);
    return DebugMgr::_getInstance().devIoControl(request, kRequestBeep);
  });
}

BvErrorCode BV_showMessage(BvErrorCode error, const char* pMsg) {
  return vemrel::guardedCall("BV_showMessage", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_showMessage(error=%08X, pMsg=\"%s\")", error, pMsg != nullptr ? pMsg : "");
    if (isEmpty(pMsg)) return vemrel::badParam(2);
    char text[256];
    // The buffer holds the message and the suffix together: "Open" with error 5 becomes "Open
    // (ERROR = 0x00000005)."
    BVC::strFormatN(text, sizeof(text), "%s (ERROR = 0x%08x).", pMsg, error);
    platform::MessageBoxRequest box;
    box.caption = vemrel::BvcustDriver::instance().getName();
    box.text = text;
    box.taskModal = false;
    // A result of 0 counts as failure. Any other result gives 0, so the caller does not learn
    // which button closed the box.
    return platform::ShowMessageBox(box) != platform::MbResult{0} ? ErrorCode{0} : vemrel::kFunctionFailed;
  });
}

BvErrorCode BV_logMessage(uint32_t level, const char* pMsg) {
  return vemrel::guardedCall("BV_logMessage", kSource, __LINE__, [&] {
    if (level > 0xFFFF) return vemrel::badParam(1);
    if (isEmpty(pMsg)) return vemrel::badParam(2);
    // The message is an argument to "%s" and not the format itself, so percent signs in it are
    // printed as they stand.
    BVC::logApiMessage(level, "%s", pMsg);
    return ErrorCode{0};
  });
}

BvErrorCode BV_vprintK(const char* pFormat, va_list args) {
  // The format is checked before it is used. A valid format can still produce an empty text, for
  // example "%s" with "", and BV_logMessage then refuses it as its own parameter 2.
  if (isEmpty(pFormat)) return vemrel::badParam(1);
  char text[512];
  BVC::strFormatNV(text, sizeof(text), pFormat, args);
  return BV_logMessage(0, text);
}

BvErrorCode BV_dbgMessage(const char* pTag, uint32_t code, const char* pMsg) {
  return vemrel::guardedCall("BV_dbgMessage", kSource, __LINE__, [&] {
    vemrel::DebugTableEntry* table = vemrel::traceChannelBlocks().debug_table;
    // The table is tested before the arguments, so without one even a call with bad arguments
    // returns kFunctionNotAvailable.
    if (table == nullptr) return vemrel::kFunctionNotAvailable;
    if (isEmpty(pTag)) return vemrel::badParam(1);
    if (code == 0) return vemrel::badParam(2);
    if (isEmpty(pMsg)) return vemrel::badParam(3);
    return vemrel::recordDebugMessage(table, pTag, code, pMsg);
  });
}

BvErrorCode BV_vdebugK(const char* pTag, uint32_t code, const char* pFormat, va_list args) {
  // Position 3 is also where BV_dbgMessage has its text, so a missing format and an empty result
  // give the same code. The tag and code are checked after formatting, by BV_dbgMessage; if both
  // the format and the tag are missing, the format is reported.
  if (isEmpty(pFormat)) return vemrel::badParam(3);
  char text[512];
  BVC::strFormatNV(text, sizeof(text), pFormat, args);
  return BV_dbgMessage(pTag, code, text);
}

BvErrorCode BV_execSystemCall(const char* pFile, const char* pFunction, void* pFreq, uint32_t flags) {
  return vemrel::guardedCall("BV_execSystemCall", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_execSystemCall(pFile=\"%s\", pFunction=\"%s\", pFreq=%p, flags=%08X)",
                      pFile != nullptr ? pFile : "", pFunction != nullptr ? pFunction : "", pFreq, flags);
    // No argument is checked here. Null strings are shown as "" in the trace but enter the request
    // as null.
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pFile);
    request.words[2] = reinterpret_cast<std::uintptr_t>(pFunction);
    request.words[3] = reinterpret_cast<std::uintptr_t>(pFreq);
    request.words[4] = flags;
    return DebugMgr::_getInstance().devIoControl(request, kRequestExecSystemCall);
  });
}

}  // extern "C"
