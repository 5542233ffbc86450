// Element blocks made ready ahead of need by helper threads.
#include "job/model/block_prefetch.h"

#include <system_error>

#include "platform/bulk_memory.h"
#include "platform/program_threads.h"

TBlockPrefetch::~TBlockPrefetch() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  FreeReady();
}

void* TBlockPrefetch::Take() {
  void* block = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (helpers_.empty() && helperCount_ > 0) {
      try {
        for (std::size_t i = 0; i < helperCount_; ++i) helpers_.push_back(platform::StartThread([this] { Help(); }));
      } catch (const std::system_error&) {
        // Without threads every block is made when it is needed.
      }
    }
    wanted_ = true;
    if (!ready_.empty()) {
      block = ready_.back();
      ready_.pop_back();
    }
  }
  wake_.notify_all();
  return block;
}

void TBlockPrefetch::FreeReady() {
  const std::lock_guard lock(mutex_);
  for (void* block : ready_) platform::FreeBulkMemory(block, platform::kBulkBlockBytes);
  ready_.clear();
  wanted_ = false;
  systemRefused_ = false;
}

void TBlockPrefetch::Help() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (wanted_ && !systemRefused_ && ready_.size() + making_ < ahead_); });
    if (stop_) return;
    ++making_;
    lock.unlock();
    auto* block = static_cast<volatile char*>(platform::AllocateBulkMemory(platform::kBulkBlockBytes));
    // Fresh pages read as zero: writing a zero into each changes nothing but
    // makes the system provide it now.
    if (block != nullptr) {
      for (std::size_t at = 0; at < platform::kBulkBlockBytes; at += platform::kPageBytes) block[at] = 0;
    }
    lock.lock();
    --making_;
    if (block == nullptr) {
      systemRefused_ = true;
    } else {
      ready_.push_back(const_cast<char*>(block));
    }
  }
}
