// The class library's exception tree. Each exception owns a copy of its
// message, so messages formatted at run time stay valid while it travels.
// Catchers at the outer edge take XError& for the code, XException& for all.
#pragma once

#include <bvc/error_code.h>

#include <string>

namespace BVC {

class XException {
 public:
  explicit XException(const char* message) : message_(message != nullptr ? message : "") {}
  XException(const XException&) = default;
  XException& operator=(const XException&) = default;
  virtual ~XException() = default;

  virtual const char* message() const { return message_.c_str(); }

 private:
  std::string message_;
};

class XError : public XException {
 public:
  XError(const char* message, ErrorCode code) : XException(message), code_(code) {}
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

class XFile : public XError {
 public:
  using XError::XError;
};

class XRegistry : public XError {
 public:
  using XError::XError;
};

class XLogicError : public XException {
 public:
  using XException::XException;
};

// Carries no code: a failed lookup.
class XOutOfRange : public XLogicError {
 public:
  using XLogicError::XLogicError;
};

}  // namespace BVC
