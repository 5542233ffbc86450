// The tracer exports: each carries one call to the kernel driver's
// driver-stack tracer through TracerMgr and answers a truth value.
#include <cstdint>

#include "base/api_frame.h"
#include "driver/tracer_mgr.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KernelRequest;

namespace {

constexpr const char* kSource = "tracermgr";
constexpr std::uint32_t kRequestCreateNode = 560;
constexpr std::uint32_t kRequestRemoveNode = 561;
constexpr std::uint32_t kRequestEnumDeviceStacks = 562;
constexpr std::uint32_t kRequestEnumDriverLists = 563;
constexpr std::uint32_t kRequestInitHook = 564;
constexpr std::uint32_t kRequestExitHook = 565;
constexpr std::uint32_t kRequestAddWatch = 566;

// The kernel's status; what is thrown (no tracer manager, a failing device)
// is reported to the trace channel and answered as the code. answered, when
// given, tells whether the reply words are the kernel's.
ErrorCode sendToTracer(const char* function, int line, std::uint32_t number, KernelRequest& request,
                       bool* answered = nullptr) {
  return vemrel::guardedCall(function, kSource, line, [&] {
    const ErrorCode status = vemrel::TracerMgr::_getInstance().devIoControl(request, number);
    if (answered != nullptr) *answered = true;
    return status;
  });
}

int32_t succeeded(ErrorCode status) { return status == 0 ? 1 : 0; }

int32_t enumerate(const char* function, int line, std::uint32_t number, const std::uint32_t (&values)[6],
                  std::uint32_t* count) {
  if (count == nullptr) return 0;
  KernelRequest request;
  for (std::size_t i = 0; i < 6; ++i) request.words[i + 1] = values[i];
  request.words[7] = *count;
  bool answered = false;
  const ErrorCode status = sendToTracer(function, line, number, request, &answered);
  if (answered) *count = static_cast<std::uint32_t>(request.words[1]);
  return succeeded(status);
}

}  // namespace

extern "C" {

int32_t _initHook(void) {
  KernelRequest request;
  return succeeded(sendToTracer("_initHook", __LINE__, kRequestInitHook, request));
}

int32_t _exitHook(void) {
  KernelRequest request;
  return succeeded(sendToTracer("_exitHook", __LINE__, kRequestExitHook, request));
}

int32_t _addWatch(uint32_t watch) {
  KernelRequest request;
  request.words[1] = watch;
  return succeeded(sendToTracer("_addWatch", __LINE__, kRequestAddWatch, request));
}

int32_t _enumDeviceStacks(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                          uint32_t value6, uint32_t* pCount) {
  return enumerate("_enumDeviceStacks", __LINE__, kRequestEnumDeviceStacks,
                   {value1, value2, value3, value4, value5, value6}, pCount);
}

int32_t _enumDriverLists(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                         uint32_t value6, uint32_t* pCount) {
  return enumerate("_enumDriverLists", __LINE__, kRequestEnumDriverLists,
                   {value1, value2, value3, value4, value5, value6}, pCount);
}

// A null node pointer or a first value 0 answers true without asking the
// kernel: callers may take that answer as it is.
int32_t _createTracerNode(uint32_t* phNode, uint32_t value1, uint32_t value2) {
  if (phNode == nullptr) return 1;
  *phNode = 0;
  if (value1 == 0) return 1;
  KernelRequest request;
  request.words[1] = value1;
  request.words[2] = value2;
  bool answered = false;
  const ErrorCode status = sendToTracer("_createTracerNode", __LINE__, kRequestCreateNode, request, &answered);
  if (answered) *phNode = static_cast<std::uint32_t>(request.words[1]);
  return succeeded(status);
}

// True when the removal failed: the kernel driver's own convention.
int32_t _removeTracerNode(uint32_t hNode) {
  if (hNode == 0) return 1;
  KernelRequest request;
  request.words[1] = hNode;
  return sendToTracer("_removeTracerNode", __LINE__, kRequestRemoveNode, request) != 0 ? 1 : 0;
}

}  // extern "C"
