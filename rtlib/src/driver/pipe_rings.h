// DataPipe and MessagePipe, the two rings of a kernel pipe, laid out byte by
// byte as the shared block holds them so that a user thread and kernel code
// share one ring: one producer and one consumer, no lock; the fill level
// (count, used) changes only by atomic add and subtract.
#pragma once

#include <cstdint>

namespace vemrel {

// A ring of fixed-size items; the data follows the header when buffer is 0.
struct DataPipe {
  std::uint32_t count;  // items in the ring
  std::uint32_t item_size;
  std::uint32_t item_count;
  std::uint32_t read_offset;
  std::uint32_t write_offset;
  std::uint32_t size;    // item_size x item_count
  std::uint32_t buffer;  // 0: the data follows at offset 28

  // Bytes a ring of these dimensions takes with its data behind it, counted
  // wide enough that no product wraps.
  static constexpr std::uint64_t bytesFor(std::uint32_t item_size, std::uint32_t item_count) {
    return 28 + std::uint64_t{item_size} * item_count;
  }
  // Prepares an empty ring in place, its data behind the header.
  void init(std::uint32_t item_size, std::uint32_t item_count);
  // Takes up to n items into out (n 0: the waiting items, nothing taken); the items taken.
  std::uint32_t get(void* out, std::uint32_t n);
  // Copies the next item into out without taking it; false when empty.
  bool peek(void* out);
  // Puts up to n items (n 0: the free items, nothing put); the items put.
  std::uint32_t put(const void* in, std::uint32_t n);

 private:
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};
static_assert(sizeof(DataPipe) == 28);

// A ring of messages of varying length: each a 32-bit length and its bytes;
// a length of 0 sends the reader to offset 0.
struct MessagePipe {
  std::uint32_t used;  // bytes in use, length words included
  std::uint32_t read_offset;
  std::uint32_t write_offset;
  std::uint32_t size;    // item_count x (item_size + 4)
  std::uint32_t buffer;  // 0: the data follows at offset 20

  static constexpr std::uint64_t bytesFor(std::uint32_t item_size, std::uint32_t item_count) {
    return 20 + std::uint64_t{item_count} * (std::uint64_t{item_size} + 4);
  }
  void init(std::uint32_t item_size, std::uint32_t item_count);
  // Copies the next message into out when it fits in len bytes and takes it;
  // otherwise (len too small, or 0) only reports its length. 0 when empty.
  std::uint32_t get(void* out, std::uint32_t len);
  // Puts the message when it fits and returns len; otherwise (len 0 or too
  // large) puts nothing and returns the free space.
  std::uint32_t put(const void* in, std::uint32_t len);

 private:
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
  std::uint32_t freeSpace() const;
};
static_assert(sizeof(MessagePipe) == 20);

}  // namespace vemrel
