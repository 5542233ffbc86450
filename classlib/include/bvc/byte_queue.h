// LargeByteQueue: a first-in-first-out byte device made of a list of owned
// Buffer blocks, one per write, at most 100 of them. Reads, writes and
// clearing take the Synchronizable lock when one is set.
#pragma once

#include <bvc/buffer.h>
#include <bvc/file_base.h>
#include <bvc/list.h>
#include <bvc/synchronizable.h>
#include <bvc/vector.h>

#include <cstdint>

namespace BVC {

class LargeByteQueue : public FileBase, public Synchronizable {
 public:
  static constexpr std::uint32_t kMaximumBlocks = 100;

  LargeByteQueue();
  LargeByteQueue(const LargeByteQueue&) = delete;
  LargeByteQueue& operator=(const LargeByteQueue&) = delete;
  ~LargeByteQueue() override;

  // Copies the data into a new block; 0 (and nothing queued) when 100 blocks
  // are waiting or count is 0.
  std::uint32_t write(const void* data, std::uint32_t count) override;
  // Takes up to count bytes from the front blocks, dropping emptied blocks.
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  void clear();

  std::uint32_t queuedBytes() const { return total_; }
  std::uint32_t queuedBlocks() const { return blocks_.count(); }

 private:
  void destroyBlocks();

  _List<_Link<Buffer>> blocks_;
  std::uint32_t total_ = 0;
};

}  // namespace BVC
