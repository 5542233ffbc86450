// The driver library's ErrorCodes: category 0x10, the library's own codes
// (code = 0x10000000 + index << 16), with their names in one table, and the
// other categories' numbers. A code's sub-code (bits 12-15) names the bad
// argument of BAD_PARAM, otherwise a step of the failure.
#pragma once

#include <bvc/error_code.h>

#include <cstdint>

namespace vemrel {

using BVC::ErrorCode;

inline constexpr ErrorCode kLibraryCategory = 0x10000000;
constexpr ErrorCode libraryError(std::uint32_t index) { return kLibraryCategory | index << 16; }

// The names of category 0x10 by index, registered as the texts of language
// 0; indices 0x37-0x42 have none.
inline constexpr const char* kLibraryErrorNames[] = {
    "BVERROR_ERROR_CATEGORY_OPERATING_SYSTEM", "BVERROR_UNKNOWN_ERROR_CODE", "BVERROR_UNKNOWN_ERROR_CATEGORY",
    "BVERROR_UNKNOWN_ERROR_LANGUAGE", "BVERROR_CANNOT_FIND_LIBRARY", "BVERROR_CANNOT_FIND_ADDRESS",
    "BVERROR_BAD_PARAM", "BVERROR_BAD_VERSION", "BVERROR_INTERNAL", "BVERROR_UNKNOWN",
    "BVERROR_FUNCTION_NOT_AVAILABLE", "BVERROR_DRIVER_NOT_OPENED", "BVERROR_NOT_ENOUGH_MEMORY",
    "BVERROR_CANNOT_OPEN_KERNEL", "BVERROR_CANNOT_CLOSE_KERNEL", "BVERROR_BAD_KERNEL_VERSION",
    "BVERROR_CANNOT_FIND_KERNEL", "BVERROR_INVALID_HANDLE", "BVERROR_DEVICE_IO_FAILED", "BVERROR_REGISTRY_FAILURE",
    "BVERROR_CANNOT_START_KERNEL", "BVERROR_CANNOT_STOP_KERNEL", "BVERROR_ACCESS_DENIED",
    "BVERROR_DEVICE_NOT_OPENED", "BVERROR_FUNCTION_DENIED", "BVERROR_DEVICE_ALREADY_USED", "BVERROR_OUT_OF_MEMORY",
    "BVERROR_TOO_MANY_OPEN_PROCESSES", "BVERROR_SIGNAL_OVERFLOW", "BVERROR_CANNOT_SIGNAL",
    "BVERROR_FILE_NOT_FOUND", "BVERROR_DEVICE_NOT_FOUND", "BVERROR_ASSERTION_FAILED", "BVERROR_FUNCTION_FAILED",
    "BVERROR_OPERATION_ABORTED", "BVERROR_TIMEOUT", "BVERROR_REBOOT_NECESSARY", "BVERROR_DEVICE_DISABLED",
    "BVERROR_ATTACH_FAILED", "BVERROR_DEVICE_REMOVED", "BVERROR_TYPE_MISMATCH", "BVERROR_OPERATING_SYSTEM",
    "BVERROR_COMMUNICATION_BROKEN", "BVERROR_CANNOT_CREATE_EVENT", "BVERROR_CANNOT_CREATE_THREAD",
    "BVERROR_CANNOT_BLOCK_THREAD", "BVERROR_CANNOT_SIGNAL_EVENT", "BVERROR_CANNOT_POST_MESSAGE",
    "BVERROR_CANNOT_CREATE_SHARED", "BVERROR_SHARED_DIFFERENT_SIZE", "BVERROR_BAD_SHARED_MEM",
    "BVERROR_WAIT_TIMEOUT", "BVERROR_EVENT_NOT_SIGNALED", "BVERROR_CANNOT_CREATE_CALLBACK",
    "BVERROR_NO_DATA_AVAILABLE", "", "", "", "", "", "", "", "", "", "", "", "", "BVERROR_DEVICE_NOT_READY",
    "BVERROR_NO_RESPONSE", "BVERROR_OPERATION_PENDING"};
inline constexpr std::uint32_t kLibraryErrorCount = sizeof kLibraryErrorNames / sizeof kLibraryErrorNames[0];
static_assert(kLibraryErrorCount == 0x46);

// The codes the library returns by name.
inline constexpr ErrorCode kErrorCategoryOperatingSystem = libraryError(0x00);
inline constexpr ErrorCode kUnknownErrorCode = libraryError(0x01);
inline constexpr ErrorCode kUnknownErrorCategory = libraryError(0x02);
inline constexpr ErrorCode kUnknownErrorLanguage = libraryError(0x03);
inline constexpr ErrorCode kBadParam = libraryError(0x06);
inline constexpr ErrorCode kBadVersion = libraryError(0x07);
inline constexpr ErrorCode kInternal = libraryError(0x08);
inline constexpr ErrorCode kFunctionNotAvailable = libraryError(0x0a);
inline constexpr ErrorCode kDriverNotOpened = libraryError(0x0b);
inline constexpr ErrorCode kNotEnoughMemory = libraryError(0x0c);
inline constexpr ErrorCode kCannotOpenKernel = libraryError(0x0d);
inline constexpr ErrorCode kCannotCloseKernel = libraryError(0x0e);
inline constexpr ErrorCode kBadKernelVersion = libraryError(0x0f);
inline constexpr ErrorCode kCannotFindKernel = libraryError(0x10);
inline constexpr ErrorCode kInvalidHandle = libraryError(0x11);
inline constexpr ErrorCode kDeviceIoFailed = libraryError(0x12);
inline constexpr ErrorCode kCannotStartKernel = libraryError(0x14);
inline constexpr ErrorCode kCannotStopKernel = libraryError(0x15);
inline constexpr ErrorCode kAccessDenied = libraryError(0x16);
inline constexpr ErrorCode kDeviceAlreadyUsed = libraryError(0x19);
inline constexpr ErrorCode kOutOfMemory = libraryError(0x1a);
inline constexpr ErrorCode kDeviceNotFound = libraryError(0x1f);
inline constexpr ErrorCode kFunctionFailed = libraryError(0x21);
inline constexpr ErrorCode kOperationAborted = libraryError(0x22);
inline constexpr ErrorCode kTimeout = libraryError(0x23);
inline constexpr ErrorCode kAttachFailed = libraryError(0x26);

// BAD_PARAM for the argument at position 1 to 5.
constexpr ErrorCode badParam(std::uint32_t position) { return kBadParam | position << 12; }

// The sub-codes of the driver object's failures.
inline constexpr ErrorCode kKernelVersionNotOpened = kDriverNotOpened | 0x1000;  // version asked while closed
inline constexpr ErrorCode kNoDeviceOpen = kDriverNotOpened | 0x2000;            // a request without a device
inline constexpr ErrorCode kDeviceOpenFailed = kCannotOpenKernel | 0x1000;       // + the system's error
inline constexpr ErrorCode kDeviceMissingNoInstall = kCannotOpenKernel | 0x1002;
inline constexpr ErrorCode kDeviceStartDeclined = kCannotOpenKernel | 0x2000;
// The last close could not end an access of the ports within its limit
// (vemrel.h, BV_CLOSE_PORT_ACCESS_UNDER_WAY).
inline constexpr ErrorCode kPortAccessUnderWayAtClose = kTimeout | 0x1000;
// The service control's failures (+ the system's error).
inline constexpr ErrorCode kServiceCreateRefused = kCannotStartKernel | 0x1000;
inline constexpr ErrorCode kServiceStartRefused = kCannotStartKernel | 0x2000;
inline constexpr ErrorCode kServiceDeleteRefused = kCannotStopKernel | 0x1000;
inline constexpr ErrorCode kServiceStopRefused = kCannotStopKernel | 0x2000;
inline constexpr ErrorCode kServiceManagerNotOpened = kAccessDenied | 0x2000;
inline constexpr ErrorCode kNoServiceManager = kAccessDenied | 0xF000;
// The device set-up's failures (+ the system's error where it has one).
inline constexpr ErrorCode kDeviceSetupFailed = kFunctionFailed;
inline constexpr ErrorCode kDriverKeyNotOpened = kFunctionFailed | 0x1000;
inline constexpr ErrorCode kDriverValueNotRead = kFunctionFailed | 0x2000;
inline constexpr ErrorCode kNoDeviceOfHardwareId = kFunctionFailed | 0x2000;
inline constexpr ErrorCode kDisableParamsRefused = kFunctionFailed | 0x3000;
inline constexpr ErrorCode kDisableRefused = kFunctionFailed | 0x4000;
inline constexpr ErrorCode kEnableParamsRefused = kFunctionFailed | 0x6000;
inline constexpr ErrorCode kEnableRefused = kFunctionFailed | 0x7000;
inline constexpr ErrorCode kDeviceListFailed = kInvalidHandle;

// Categories of the managers' own codes.
inline constexpr ErrorCode kIoPortCategory = 0x14000000;
inline constexpr ErrorCode kClockCategory = 0x15000000;
inline constexpr ErrorCode kTimerCategory = 0x16000000;
inline constexpr ErrorCode kKernelCodeCategory = 0x18000000;
inline constexpr ErrorCode kDevicePortCategory = 0x19000000;

// The operating system's exception codes turn into INTERNAL codes.
static_assert(BVC::kErrorInternal == kInternal);

}  // namespace vemrel
