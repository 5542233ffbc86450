// errno values as Windows error numbers, and the per-thread last error.
#include "platform/windows_errors.h"

#include <cerrno>

namespace platform {
namespace {

// Turns errno values into Windows error numbers by a table search and keeps one last error per
// thread. SetLastErrorFromErrno does the lookup, stores the result and returns it, so a caller can
// record and report a failure in one step. Each thread starts at kErrorSuccess and sees only its
// own stores.
thread_local uint32_t t_last_error = kErrorSuccess;

struct ErrnoMapping {
  int error_number;
  uint32_t windows_error;
};

// Several errno values share one Windows number (ENFILE and EMFILE both give
// kErrorTooManyOpenFiles), so the mapping cannot be reversed. The search stops at the first match;
// a second row for the same errno would have no effect.
constexpr ErrnoMapping kErrnoMappings[] = {
    {EPERM, kErrorAccessDenied},        {ENOENT, kErrorFileNotFound},
    {EINTR, kErrorOperationAborted},    {EIO, kErrorIoDevice},
    {ENXIO, kErrorFileNotFound},        {E2BIG, kErrorInvalidParameter},
    {EBADF, kErrorInvalidHandle},       {EAGAIN, kErrorBusy},
    {ENOMEM, kErrorNotEnoughMemory},    {EACCES, kErrorAccessDenied},
    {EFAULT, kErrorNoAccess},           {EBUSY, kErrorBusy},
    {EEXIST, kErrorAlreadyExists},      {EXDEV, kErrorNotSameDevice},
    {ENODEV, kErrorInvalidDrive},       {ENOTDIR, kErrorPathNotFound},
    {EISDIR, kErrorAccessDenied},       {EINVAL, kErrorInvalidParameter},
    {ENFILE, kErrorTooManyOpenFiles},   {EMFILE, kErrorTooManyOpenFiles},
    {ETXTBSY, kErrorSharingViolation},  {EFBIG, kErrorFileTooLarge},
    {ENOSPC, kErrorDiskFull},           {ESPIPE, kErrorSeekOnDevice},
    {EROFS, kErrorWriteProtect},        {EMLINK, kErrorTooManyLinks},
    {EPIPE, kErrorBrokenPipe},          {ENAMETOOLONG, kErrorFilenameExcedRange},
    {ENOSYS, kErrorNotSupported},       {ENOTEMPTY, kErrorDirNotEmpty},
    {ELOOP, kErrorCantResolveFilename}, {ETIMEDOUT, kErrorTimeout},
    {EDQUOT, kErrorDiskQuotaExceeded},  {EOPNOTSUPP, kErrorNotSupported},
    {ECANCELED, kErrorOperationAborted}, {ECONNRESET, kErrorBrokenPipe},
    {ENOTCONN, kErrorPipeNotConnected},  {ECONNREFUSED, kErrorFileNotFound},
};

}  // namespace

uint32_t WindowsErrorFromErrno(int error_number) {
  if (error_number == 0) return kErrorSuccess;
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.error_number == error_number) return mapping.windows_error;
  }
  // An errno without a row still counts as a failure.
  return kErrorGenFailure;
}

uint32_t LastError() { return t_last_error; }
void SetLastError(uint32_t error) { t_last_error = error; }

// An error_number of 0 resets the last error to kErrorSuccess.
uint32_t SetLastErrorFromErrno(int error_number) {
  t_last_error = WindowsErrorFromErrno(error_number);
  return t_last_error;
}

}  // namespace platform
