// A reader's input decoded ahead of its execution, in batches. The first
// batch of a file is decoded by the reader itself; when the file goes on, a
// helper thread decodes the following batches while the reader works through
// them. The helper is the only one to touch the reader input meanwhile: Stop
// must run before the input is closed or reopened.
//
// TBatch is made with its storage reserved, so that decoding never allocates
// (a helper thread has nobody to report to); it has `bool inputEnded` and
// `std::size_t Count() const`. The decode function empties a batch and fills
// it from the reader input until it is full or the input has ended.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/program_threads.h"

template <typename TBatch>
class TReadAhead {
 public:
  using TDecode = void (*)(TBatch&);

  explicit TReadAhead(TDecode decode) : decode_(decode) {}
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;
  ~TReadAhead() { Stop(); }

  // Forgets whatever an earlier conversion decoded; the next item is the
  // first of the input.
  void Start() {
    Stop();
    current_ = nullptr;
    next_ = 0;
    firstBatch_ = true;
    outOfMemory_ = false;
  }

  // No memory for the first batch: the input is not read at all.
  bool OutOfMemory() const { return outOfMemory_; }

  // The next item of the input: its batch and its index there; false when
  // the input has ended. The batch stays valid until the next call (or the stop).
  bool Next(const TBatch*& batch, std::size_t& index) {
    if (current_ == nullptr || next_ == current_->Count()) {
      if (current_ != nullptr && current_->inputEnded) return false;
      if (!TakeBatch()) return false;
    }
    batch = current_;
    index = next_++;
    return true;
  }

  // Stops the helper; the batches it decoded are dropped.
  void Stop() {
    if (helper_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        stop_ = true;
      }
      wake_.notify_all();
      helper_.join();
    }
    stop_ = false;
    helperEnded_ = false;
    for (TBatch* batch : ready_) spare_.push_back(batch);
    ready_.clear();
    if (current_ != nullptr) spare_.push_back(current_);
    current_ = nullptr;
    // After a stop the reader has nothing more to read until a new start.
    firstBatch_ = false;
    ended_ = true;
  }

  // Allowed (the default), a file longer than its first batch is decoded by
  // the helper; otherwise all by the reader (tests compare the two).
  void AllowThread(bool allowed) { threadAllowed_ = allowed; }

 private:
  // Batches decoded and waiting for the reader at most: enough to ride over
  // a stretch that is slow to execute, few enough to stay in the caches.
  static constexpr std::size_t kBatchesAhead = 4;
  // Every batch there can be: those ahead, the reader's and the helper's.
  static constexpr std::size_t kBatches = kBatchesAhead + 2;

  // The next batch into current_; false when there is none (no memory for
  // the first one, or the input was stopped).
  bool TakeBatch() {
    if (firstBatch_) {
      firstBatch_ = false;
      ended_ = false;
      if (current_ == nullptr && (current_ = SpareBatch()) == nullptr) {
        outOfMemory_ = true;
        return false;
      }
      decode_(*current_);
      next_ = 0;
      if (!current_->inputEnded && threadAllowed_) StartHelper();
      return current_->Count() != 0 || !current_->inputEnded;
    }
    if (ended_) return false;
    if (!helper_.joinable()) {  // decoded here, batch by batch
      decode_(*current_);
      next_ = 0;
      return current_->Count() != 0;
    }
    std::unique_lock lock(mutex_);
    spare_.push_back(current_);
    current_ = nullptr;
    if (ready_.empty() && !helperEnded_) {
      readerWaiting_ = true;
      if (helperWaiting_) wake_.notify_one();
      taken_.wait(lock, [this] { return !ready_.empty() || helperEnded_; });
      readerWaiting_ = false;
    }
    if (ready_.empty()) {
      ended_ = true;
      return false;
    }
    current_ = ready_.front();
    ready_.erase(ready_.begin());
    next_ = 0;
    // Waking costs a system call: only when the helper sleeps.
    if (helperWaiting_) wake_.notify_one();
    return current_->Count() != 0;
  }

  // A batch from the spares or a new one; nullptr without memory. The
  // spares have room for every batch there can be, so that giving one back
  // (also when stopping) never allocates.
  TBatch* SpareBatch() {
    if (!spare_.empty()) {
      TBatch* batch = spare_.back();
      spare_.pop_back();
      return batch;
    }
    try {
      spare_.reserve(kBatches);
      batches_.push_back(std::make_unique<TBatch>());
      return batches_.back().get();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  // The helper gets its batches made here, so that it never allocates;
  // without them, or without a thread, the reader decodes on its own.
  void StartHelper() {
    try {
      while (batches_.size() < kBatches) batches_.push_back(std::make_unique<TBatch>());
    } catch (const std::bad_alloc&) {
      if (batches_.size() < 3) return;
    }
    try {
      // Room for every batch: handing batches over never allocates.
      ready_.reserve(batches_.size());
    } catch (const std::bad_alloc&) {
      return;
    }
    for (const auto& batch : batches_) {
      if (batch.get() != current_ && std::find(spare_.begin(), spare_.end(), batch.get()) == spare_.end()) {
        spare_.push_back(batch.get());
      }
    }
    try {
      helper_ = platform::StartThread([this] { Help(); });
    } catch (const std::system_error&) {
      // The reader decodes on its own.
    }
  }

  void Help() {
    std::unique_lock lock(mutex_);
    for (;;) {
      helperWaiting_ = true;
      wake_.wait(lock, [this] { return stop_ || (ready_.size() < kBatchesAhead && !spare_.empty()); });
      helperWaiting_ = false;
      if (stop_) return;
      TBatch* batch = spare_.back();
      spare_.pop_back();
      lock.unlock();
      decode_(*batch);
      lock.lock();
      ready_.push_back(batch);
      if (readerWaiting_) taken_.notify_one();
      if (batch->inputEnded) {
        helperEnded_ = true;
        return;
      }
    }
  }

  // The reader (main thread) calls everything public; ready_, spare_, stop_
  // and helperEnded_ are shared with the helper under mutex_. A batch is in
  // use by the reader (current_), in ready_, in spare_, or being decoded by
  // the helper.
  TDecode decode_;
  std::vector<std::unique_ptr<TBatch>> batches_;
  TBatch* current_ = nullptr;
  std::size_t next_ = 0;  // item of current_ to give next
  bool firstBatch_ = false;
  bool ended_ = true;  // nothing more comes before a new start
  bool threadAllowed_ = true;
  bool outOfMemory_ = false;  // no memory for the first batch

  std::thread helper_;
  std::mutex mutex_;
  std::condition_variable wake_;   // the helper: a spare batch or the stop
  std::condition_variable taken_;  // the reader: a ready batch or the helper's end
  std::vector<TBatch*> ready_;  // oldest first
  std::vector<TBatch*> spare_;
  bool stop_ = false;
  bool helperEnded_ = false;
  bool helperWaiting_ = false;  // in wake_.wait
  bool readerWaiting_ = false;  // in taken_.wait
};
