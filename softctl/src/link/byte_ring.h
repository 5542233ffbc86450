// A byte ring with one producer and one consumer and no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace tvlink {

// Index rules (size a power of two, indices wrap by the mask):
//   write_index  next slot the producer fills; stored only by the producer,
//                after the byte (release).
//   read_index   next slot the consumer takes; stored only by the consumer,
//                after it has read the byte (release).
//   empty        read_index == write_index.
//   full         write_index + 1 == read_index: a ring holds size - 1 bytes.
//                A byte that does not fit is dropped and counted (push_all:
//                every byte of a text that does not fit whole); unread
//                bytes are never overwritten. A producer may leave keep_free
//                slots to bytes that must get through when the ring fills.
// The storage is attached by the owner while neither side runs.
template <uint32_t kSize>
class ByteRing {
  static_assert((kSize & (kSize - 1)) == 0, "size must be a power of two");

 public:
  static constexpr uint32_t kMask = kSize - 1;
  static constexpr uint32_t kCapacity = kSize - 1;

  void attach(uint8_t* storage) {
    data_ = storage;
    reset();
  }
  void detach() { data_ = nullptr; }
  bool attached() const { return data_ != nullptr; }
  void reset() {
    write_index_.store(0, std::memory_order_relaxed);
    read_index_.store(0, std::memory_order_relaxed);
  }

  // Producer. False when the byte was dropped: no room beyond keep_free
  // free slots.
  bool push(uint8_t byte, uint32_t keep_free = 0) {
    if (room(keep_free) == 0) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    const uint32_t write = write_index_.load(std::memory_order_relaxed);
    data_[write] = byte;
    write_index_.store((write + 1) & kMask, std::memory_order_release);
    return true;
  }

  // Producer. Every byte of bytes, or none of them (all counted as dropped)
  // when they do not fit together beside keep_free free slots. False when
  // they were dropped.
  bool push_all(std::string_view bytes, uint32_t keep_free = 0) {
    if (bytes.size() > room(keep_free)) {
      dropped_.fetch_add(static_cast<uint32_t>(bytes.size()), std::memory_order_relaxed);
      return false;
    }
    for (char byte : bytes) push(static_cast<uint8_t>(byte));
    return true;
  }

  // Consumer. True and the next byte, or false when empty.
  bool pop(uint8_t* byte) {
    const uint32_t read = read_index_.load(std::memory_order_relaxed);
    if (data_ == nullptr || read == write_index_.load(std::memory_order_acquire)) return false;
    *byte = data_[read];
    read_index_.store((read + 1) & kMask, std::memory_order_release);
    return true;
  }

  // Either side: unread bytes, from the two indices.
  uint32_t fill() const {
    return (write_index_.load(std::memory_order_acquire) - read_index_.load(std::memory_order_acquire)) & kMask;
  }
  bool empty() const { return fill() == 0; }
  uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  // Producer: the slots it may still fill while keep_free stay free. The
  // consumer only frees slots meanwhile, so the room never shrinks.
  uint32_t room(uint32_t keep_free) const {
    const uint32_t free = data_ != nullptr ? kCapacity - fill() : 0;
    return free > keep_free ? free - keep_free : 0;
  }

  uint8_t* data_ = nullptr;
  std::atomic<uint32_t> write_index_{0};
  std::atomic<uint32_t> read_index_{0};
  std::atomic<uint32_t> dropped_{0};
};

}  // namespace tvlink
