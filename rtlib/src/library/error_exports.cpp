// The error-text exports.
#include <bvc/string.h>

#include <algorithm>
#include <cstring>

#include "base/api_frame.h"
#include "driver/error_mgr.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::ErrorMgr;

namespace {

constexpr const char* kSource = "errexp";
constexpr std::size_t kMaxTextLength = 255;

// BV_getErrorString's buffer, one for the process.
char g_error_text[kMaxTextLength + 1];

std::uint32_t languageOf(std::uint32_t language) { return language & ~vemrel::kNoTraceFlag; }

BVC::String textOf(ErrorCode error, std::uint32_t language) {
  return error == 0 ? BVC::String("BV_OK") : ErrorMgr::_getInstance().findText(error, languageOf(language));
}

// At most kMaxTextLength characters and the NUL.
void copyText(char* target, const BVC::String& text) {
  const std::size_t length = std::min<std::size_t>(text.length(), kMaxTextLength);
  std::memcpy(target, text.text(), length);
  target[length] = '\0';
}

}  // namespace

extern "C" {

BvErrorCode BV_getErrorString(BvErrorCode error, const char** ppMsg, uint32_t language) {
  return vemrel::guardedCall("BV_getErrorString", kSource, __LINE__, [&] {
    vemrel::traceCall(language, "BV_getErrorString(error=%08X, ppMsg=%p, language=%d)", error, ppMsg, language);
    if (ppMsg == nullptr) return vemrel::badParam(2);
    g_error_text[0] = '\0';
    *ppMsg = g_error_text;
    copyText(g_error_text, textOf(error, language));
    return ErrorCode{0};
  });
}

BvErrorCode BV_getErrorStringEx(BvErrorCode error, char* pMsg, uint32_t language) {
  return vemrel::guardedCall("BV_getErrorStringEx", kSource, __LINE__, [&] {
    vemrel::traceCall(language, "BV_getErrorStringEx(error=%08X, pMsg=%p, language=%d)", error, pMsg, language);
    // The text is taken into a local copy first: a fault on the caller's
    // buffer ends the body without unwinding, which would leak a held String.
    char text[kMaxTextLength + 1];
    copyText(text, textOf(error, language));
    std::memcpy(pMsg, text, std::strlen(text) + 1);
    return ErrorCode{0};
  });
}

BvErrorCode BV_addErrorString(BvErrorCode error, const char* name, uint32_t language) {
  return vemrel::guardedCall("BV_addErrorString", kSource, __LINE__, [&] {
    vemrel::traceCall(language, "BV_addErrorString(error=%08X, name=\"%s\", language=%d)", error,
                      name != nullptr ? name : "", language);
    if (!ErrorMgr::_getInstance().addText(name, error, languageOf(language))) return vemrel::badParam(3);
    return ErrorCode{0};
  });
}

}  // extern "C"
