// LargeByteQueue: queueing copies of written data and reading them in order.
#include <bvc/byte_queue.h>

#include <algorithm>
#include <memory>

namespace BVC {

// Each write is queued as a Buffer with its own copy of the data, and reads drain these blocks
// from the front, crossing from one to the next as needed. total_ counts the unread bytes of all
// blocks; write(), read() and clear() change it and the list under the same lock.
LargeByteQueue::LargeByteQueue() : FileBase(kOpen | kReadable | kWritable) {}

LargeByteQueue::~LargeByteQueue() {
  detachStreams();
  destroyBlocks();
}

void LargeByteQueue::destroyBlocks() {
  while (!blocks_.empty()) {
    delete blocks_.front().get();
    blocks_.popFront();
  }
  total_ = 0;
}

std::uint32_t LargeByteQueue::write(const void* data, std::uint32_t count) {
  if (count == 0) return 0;
  const Lock lock(*this);
  // A write is queued whole or refused with 0; the second test keeps total_ from overflowing.
  if (blocks_.count() >= kMaximumBlocks || count > UINT32_MAX - total_) return 0;
  auto block = std::make_unique<Buffer>(const_cast<void*>(data), count, Buffer::kCopyOwned);
  blocks_.pushBack(block.get());
  block.release();  // the list owns it now
  total_ += count;
  return count;
}

std::uint32_t LargeByteQueue::read(void* buffer, std::uint32_t count) {
  const Lock lock(*this);
  auto* out = static_cast<char*>(buffer);
  // Limiting the count to total_ ensures that the loop finds a front block each time round.
  const std::uint32_t wanted = std::min(count, total_);
  std::uint32_t copied = 0;
  while (copied < wanted) {
    Buffer* front = blocks_.front().get();
    copied += front->read(out + copied, wanted - copied);
    // A block read only in part stays in front, and its own read position marks where the next
    // read goes on.
    if (front->tell() == front->fillLevel()) {
      delete front;
      blocks_.popFront();
    }
  }
  total_ -= copied;
  return copied;
}

void LargeByteQueue::clear() {
  const Lock lock(*this);
  destroyBlocks();
}

}  // namespace BVC
