// Windows error numbers: the host's errno values turned into the numbers
// Windows reports, and each thread's last error, which every stand-in of a
// Windows call sets when it fails (GetLastError / SetLastError).
#pragma once

#include <cstdint>

namespace platform {

// The numbers the stand-ins report (the Windows ERROR_ constants).
enum WindowsError : uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidData = 13,
  kErrorInvalidDrive = 15,
  kErrorNotSameDevice = 17,
  kErrorNoMoreFiles = 18,
  kErrorWriteProtect = 19,
  kErrorGenFailure = 31,
  kErrorSharingViolation = 32,
  kErrorNotSupported = 50,
  kErrorBadNetPath = 53,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorBrokenPipe = 109,
  kErrorDiskFull = 112,
  kErrorInsufficientBuffer = 122,
  kErrorInvalidName = 123,
  kErrorModNotFound = 126,
  kErrorProcNotFound = 127,
  kErrorNegativeSeek = 131,
  kErrorSeekOnDevice = 132,
  kErrorDirNotEmpty = 145,
  kErrorBusy = 170,
  kErrorAlreadyExists = 183,
  kErrorBadExeFormat = 193,
  kErrorPipeBusy = 231,
  kErrorNoData = 232,
  kErrorPipeNotConnected = 233,
  kErrorFilenameExcedRange = 206,
  kErrorFileTooLarge = 223,
  kErrorNoMoreItems = 259,
  kErrorDirectory = 267,
  kErrorNotOwner = 288,
  kErrorTooManyPosts = 298,
  kErrorInvalidAddress = 487,
  kErrorOperationAborted = 995,
  kErrorNoAccess = 998,
  kErrorInvalidServiceControl = 1052,
  kErrorServiceAlreadyRunning = 1056,
  kErrorServiceDisabled = 1058,
  kErrorServiceDoesNotExist = 1060,
  kErrorServiceNotActive = 1062,
  kErrorServiceMarkedForDelete = 1072,
  kErrorServiceExists = 1073,
  kErrorIoDevice = 1117,
  kErrorTooManyLinks = 1142,
  kErrorDiskQuotaExceeded = 1295,
  kErrorPrivilegeNotHeld = 1314,
  kErrorInvalidWindowHandle = 1400,
  kErrorTimeout = 1460,
  kErrorCantResolveFilename = 1921,
  // The device-installation functions' own numbers.
  kErrorKeyDoesNotExist = 0xE0000204,
  kErrorNoSuchDevinst = 0xE000020B,
};

// The Windows number of an errno value; kErrorGenFailure for one Windows has
// no counterpart for, kErrorSuccess for 0.
uint32_t WindowsErrorFromErrno(int error_number);

// The calling thread's last error (0 in a new thread).
uint32_t LastError();
void SetLastError(uint32_t error);
// SetLastError(WindowsErrorFromErrno(error_number)); returns the number set.
uint32_t SetLastErrorFromErrno(int error_number);

}  // namespace platform
