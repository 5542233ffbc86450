// BvError: the library's own exception, thrown by BV_throwException with its
// 32-bit code; the export frame catches it as the XError it is.
#pragma once

#include <bvc/exceptions.h>

namespace vemrel {

class BvError : public BVC::XError {
 public:
  BvError(BVC::ErrorCode code, const char* text) : XError(text, code) {}
};

}  // namespace vemrel
