// PostMessage, a replaceable service: the program's window system takes the
// messages posted to its windows; tests record them. Without a service no
// window exists, and posting fails with kErrorInvalidWindowHandle.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

struct WindowMessage {
  uint32_t window = 0;
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  friend bool operator==(const WindowMessage&, const WindowMessage&) = default;
};

class WindowMessageSink {
 public:
  virtual ~WindowMessageSink() = default;
  // True when queued for the window; false with the last error set.
  virtual bool Post(const WindowMessage& message) = 0;
};

// Installs a sink (not owned); nullptr restores the default. Callable from any thread.
void SetWindowMessageSink(WindowMessageSink* sink);
bool PostWindowMessage(const WindowMessage& message);

// Takes every message and keeps them in order; for tests.
class RecordingMessageSink final : public WindowMessageSink {
 public:
  bool Post(const WindowMessage& message) override;
  std::vector<WindowMessage> Messages() const;
  void Clear();
  // True once count messages arrived within timeout_ms.
  bool WaitForCount(std::size_t count, uint32_t timeout_ms) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<WindowMessage> messages_;
};

}  // namespace platform
