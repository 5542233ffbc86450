// The posted-message service and its recording version.
#include "platform/window_messages.h"

#include <chrono>

#include "platform/windows_errors.h"

namespace platform {
namespace {

// Passes posted window messages to one process-wide sink, and provides a sink that keeps them in a
// list to be waited on. The sink is called with g_sink_mutex held, so once SetWindowMessageSink
// returns, no post is still inside the old sink.
std::mutex g_sink_mutex;
WindowMessageSink* g_sink = nullptr;

}  // namespace

void SetWindowMessageSink(WindowMessageSink* sink) {
  const std::lock_guard lock(g_sink_mutex);
  g_sink = sink;
}

bool PostWindowMessage(const WindowMessage& message) {
  const std::lock_guard lock(g_sink_mutex);
  if (g_sink == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return false;
  }
  // Because the lock is held here, a sink must not call PostWindowMessage or SetWindowMessageSink
  // from its Post.
  return g_sink->Post(message);
}

bool RecordingMessageSink::Post(const WindowMessage& message) {
  {
    const std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  arrived_.notify_all();
  return true;
}

std::vector<WindowMessage> RecordingMessageSink::Messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

void RecordingMessageSink::Clear() {
  const std::lock_guard lock(mutex_);
  messages_.clear();
}

bool RecordingMessageSink::WaitForCount(std::size_t count, uint32_t timeout_ms) const {
  std::unique_lock lock(mutex_);
  // Messages already recorded count, since the predicate is tested before sleeping.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return messages_.size() >= count; });
}

}  // namespace platform
