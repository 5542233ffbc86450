// The rings' get and put. The producer alone moves the write offset, the
// consumer alone the read offset; the fill level is published with release
// after the data is in place and read with acquire before the data is used.
#include "driver/pipe_rings.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vemrel {

namespace {

// Moves items or messages from one producer to one consumer through a byte ring without a lock.
// Each side copies data at its own offset and then changes the shared fill level. A run of items
// may be split across the ring's end; a message stays in one piece, and a zero length word marks
// an early jump to the start.
std::uint32_t load(std::uint32_t& field) { return std::atomic_ref(field).load(std::memory_order_acquire); }
void add(std::uint32_t& field, std::uint32_t n) { std::atomic_ref(field).fetch_add(n, std::memory_order_acq_rel); }
void subtract(std::uint32_t& field, std::uint32_t n) { std::atomic_ref(field).fetch_sub(n, std::memory_order_acq_rel); }
std::uint32_t loadOther(const std::uint32_t& field) {
  return std::atomic_ref(const_cast<std::uint32_t&>(field)).load(std::memory_order_acquire);
}

}  // namespace

void DataPipe::init(std::uint32_t item_bytes, std::uint32_t items) {
  count = 0;
  item_size = item_bytes;
  item_count = items;
  read_offset = 0;
  write_offset = 0;
  size = item_bytes * items;
  buffer = 0;
}

std::uint32_t DataPipe::get(void* out, std::uint32_t n) {
  const std::uint32_t waiting = load(count);
  if (n == 0 || waiting == 0) return waiting;
  n = std::min(n, waiting);
  const std::uint32_t bytes = n * item_size;
  // Splits the copy at the ring's end: with size 32, read_offset 24 and three 4-byte items, first
  // is 8, the other 4 bytes come from offset 0, and read_offset becomes 36 - 32 = 4.
  const std::uint32_t first = std::min(bytes, size - read_offset);
  auto* target = static_cast<unsigned char*>(out);
  std::memcpy(target, data() + read_offset, first);
  std::memcpy(target + first, data(), bytes - first);
  const std::uint32_t next = read_offset + bytes;
  read_offset = next >= size ? next - size : next;
  subtract(count, n);
  return n;
}

bool DataPipe::peek(void* out) {
  if (load(count) == 0) return false;
  // Needs no split, as offsets move by whole items and size is a multiple of item_size.
  std::memcpy(out, data() + read_offset, item_size);
  return true;
}

std::uint32_t DataPipe::put(const void* in, std::uint32_t n) {
  const std::uint32_t free_items = item_count - load(count);
  if (n == 0 || free_items == 0) return n == 0 ? free_items : 0;
  n = std::min(n, free_items);
  const std::uint32_t bytes = n * item_size;
  const std::uint32_t first = std::min(bytes, size - write_offset);
  const auto* source = static_cast<const unsigned char*>(in);
  std::memcpy(data() + write_offset, source, first);
  std::memcpy(data(), source + first, bytes - first);
  const std::uint32_t next = write_offset + bytes;
  write_offset = next >= size ? next - size : next;
  add(count, n);
  return n;
}

void MessagePipe::init(std::uint32_t item_size, std::uint32_t item_count) {
  used = 0;
  read_offset = 0;
  write_offset = 0;
  size = item_count * (item_size + 4);
  buffer = 0;
}

std::uint32_t MessagePipe::get(void* out, std::uint32_t len) {
  if (load(used) == 0) return 0;
  std::uint32_t length;
  std::memcpy(&length, data() + read_offset, 4);
  // The zero word is not counted in used, so a non-zero used means that a message does wait at
  // offset 0.
  if (length == 0) {
    std::atomic_ref(read_offset).store(0, std::memory_order_release);
    std::memcpy(&length, data(), 4);
  }
  if (len == 0 || len < length) return length;
  std::memcpy(out, data() + read_offset + 4, length);
  subtract(used, length + 4);
  std::atomic_ref(read_offset).store(read_offset + length + 4, std::memory_order_release);
  return length;
}

std::uint32_t MessagePipe::freeSpace() const {
  const std::int64_t read = loadOther(read_offset);
  const std::int64_t write = write_offset;
  std::int64_t space;
  if (write < read) {
    // The 4 covers the new message's length word. Write may catch up with read, and the used test
    // below tells that full ring from an empty one.
    space = read - write - 4;
  } else if (write == read && loadOther(used) != 0) {
    space = 0;
  } else {
    // The 8 covers the length word and 4 spare bytes for a later zero word; the alternative is the
    // gap before read. An empty ring of size 80 with both offsets at 76 gives max(-4, 72) = 72,
    // which needs signed arithmetic.
    space = std::max<std::int64_t>(static_cast<std::int64_t>(size) - write - 8, read == 0 ? 0 : read - 4);
  }
  return static_cast<std::uint32_t>(std::max<std::int64_t>(space, 0));
}

std::uint32_t MessagePipe::put(const void* in, std::uint32_t len) {
  const std::uint32_t space = freeSpace();
  if (space == 0 || len == 0 || len > space) return space;
  // With size 80, write_offset 76 and a 72-byte message, 4 is below 80, so the zero word goes to
  // 76 and the message to 0.
  if (size - write_offset < len + 8) {
    const std::uint32_t wrap = 0;
    std::memcpy(data() + write_offset, &wrap, 4);
    write_offset = 0;
  }
  std::memcpy(data() + write_offset, &len, 4);
  std::memcpy(data() + write_offset + 4, in, len);
  write_offset += len + 4;
  add(used, len + 4);
  return len;
}

}  // namespace vemrel
