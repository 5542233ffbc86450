// The message loop of the default windows, and the transcript.
#include "uninstall_windows.h"

#include <algorithm>

#include "utf16_text.h"

namespace retrax {

// Hands the quit code from the posting thread to the waiting one, and writes down what the windows
// are told as lines of text. The state is guarded by mutex_, and record locks it itself, so the
// methods leave their own locked block before they call record.
int UninstallWindows::runMessageLoop() {
  std::unique_lock lock(mutex_);
  // The predicate also covers a quit posted before the wait began, and wake-ups without a post.
  posted_.wait(lock, [this] { return quitCode_.has_value(); });
  const int code = *quitCode_;
  // Cleared so that a later loop waits for a new post instead of returning this code again.
  quitCode_.reset();
  return code;
}

void UninstallWindows::postQuit(int code) {
  {
    const std::lock_guard lock(mutex_);
    quitCode_ = code;
  }
  posted_.notify_all();
}

void TranscriptWindows::setProgressCaption(const std::u16string& text) { record("caption: " + utf8Text(text)); }

void TranscriptWindows::setProgressLine(int item, const std::u16string& text) {
  record("line " + std::to_string(item) + ": " + utf8Text(text));
}

void TranscriptWindows::setProgressPosition(int position) {
  {
    const std::lock_guard lock(mutex_);
    // A repeated position adds no line to the transcript.
    if (position == position_) return;
    position_ = position;
  }
  record("progress " + std::to_string(position) + "/" + std::to_string(kProgressRange));
}

void TranscriptWindows::showProgress(bool visible) { record(visible ? "progress shown" : "progress hidden"); }

void TranscriptWindows::addLockedFile(const std::u16string& path) {
  {
    const std::lock_guard lock(mutex_);
    // The dialog's list box is sorted and holds each file once.
    const auto at = std::lower_bound(lockedFiles_.begin(), lockedFiles_.end(), path);
    // The search gives the first entry not less than path: either path itself, or the place where
    // inserting keeps the order.
    if (at != lockedFiles_.end() && *at == path) return;
    lockedFiles_.insert(at, path);
  }
  record("locked: " + utf8Text(path));
}

bool TranscriptWindows::askRestart(const RestartTexts& texts) {
  // The default answer is yes, or no when unattended; a queued answer overrides both.
  bool yes = !unattended_;
  bool answered = false;
  {
    const std::lock_guard lock(mutex_);
    if (!restartAnswers_.empty()) {
      yes = restartAnswers_.front();
      restartAnswers_.pop_front();
      answered = true;
    }
  }
  std::string question = "restart? " + utf8Text(texts.line1.value_or(u"")) + " |";
  // lockedFiles takes the mutex too, so this must stay outside the block above.
  for (const std::u16string& path : lockedFiles()) question += " " + utf8Text(path);
  // Unattended with an empty queue records "pending" and returns false; a queued no records "no".
  const char* answer = yes ? "yes" : (unattended_ && !answered ? "pending" : "no");
  record(question + " | " + utf8Text(texts.line3.value_or(u"")) + " -> " + answer);
  return yes;
}

std::string TranscriptWindows::transcript() const {
  const std::lock_guard lock(mutex_);
  return transcript_;
}

std::vector<std::u16string> TranscriptWindows::lockedFiles() const {
  const std::lock_guard lock(mutex_);
  return lockedFiles_;
}

void TranscriptWindows::record(const std::string& line) {
  const std::lock_guard lock(mutex_);
  transcript_ += line + "\n";
  if (echo_ != nullptr) {
    // Written under the lock, so echoed lines keep the transcript's order.
    const std::string echoed = "retrax16: " + line + "\n";
    std::fwrite(echoed.data(), 1, echoed.size(), echo_);
    std::fflush(echo_);
  }
}

}  // namespace retrax
