// Tests of the pipe rings in a block of their exact size: fill and drain,
// wrapping, the message ring's wrap word and short buffers, and one producer
// thread against one consumer thread losing nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/pipe_rings.h"

namespace vemrel::test {
namespace {

template <class Ring>
struct RingBlock {
  RingBlock(std::uint32_t item_size, std::uint32_t item_count)
      : words((Ring::bytesFor(item_size, item_count) + 3) / 4) {
    ring().init(item_size, item_count);
  }
  Ring& ring() { return *reinterpret_cast<Ring*>(words.data()); }
  std::vector<std::uint32_t> words;
};

TEST(DataPipeTest, FillsDrainsAndWraps) {
  RingBlock<DataPipe> block(4, 4);
  DataPipe& ring = block.ring();
  const std::uint32_t items[] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ring.put(&items[i], 1), 1u);
  EXPECT_EQ(ring.put(&items[4], 1), 0u);
  EXPECT_EQ(ring.get(nullptr, 0), 4u);

  std::uint32_t out[6] = {};
  EXPECT_EQ(ring.get(out, 3), 3u);
  EXPECT_EQ(out[2], 3u);
  EXPECT_EQ(ring.put(nullptr, 0), 3u);
  EXPECT_EQ(ring.put(&items[1], 2), 2u);
  EXPECT_EQ(ring.get(out, 2), 2u);  // read offset now 4
  EXPECT_EQ(ring.put(&items[3], 3), 3u);  // 4 and 5 up to the end, 6 at offset 0
  EXPECT_EQ(ring.write_offset, 4u);
  ASSERT_TRUE(ring.peek(out));
  EXPECT_EQ(out[0], 3u);
  EXPECT_EQ(ring.get(out, 6), 4u);  // 3, 4, 5 from the end, 6 from the start
  EXPECT_EQ(out[0], 3u);
  EXPECT_EQ(out[1], 4u);
  EXPECT_EQ(out[2], 5u);
  EXPECT_EQ(out[3], 6u);
  EXPECT_EQ(ring.count, 0u);
  EXPECT_EQ(ring.read_offset, ring.write_offset);
  EXPECT_FALSE(ring.peek(out));
}

TEST(MessagePipeTest, WrapWordSendsTheReaderToTheStart) {
  RingBlock<MessagePipe> block(8, 3);  // 36 bytes of data
  MessagePipe& ring = block.ring();
  char out[16] = {};
  EXPECT_EQ(ring.put("abcdefgh", 8), 8u);
  EXPECT_EQ(ring.put("ijklmnop", 8), 8u);
  EXPECT_EQ(ring.get(out, 8), 8u);
  EXPECT_EQ(std::string(out, 8), "abcdefgh");
  // 12 bytes left at the end are too few for 6 + 8: it goes to offset 0.
  EXPECT_EQ(ring.put("qrstuv", 6), 6u);
  EXPECT_EQ(ring.write_offset, 10u);
  EXPECT_EQ(ring.get(out, 8), 8u);
  EXPECT_EQ(std::string(out, 8), "ijklmnop");
  EXPECT_EQ(ring.get(nullptr, 0), 6u);
  EXPECT_EQ(ring.get(out, 5), 6u);  // a buffer one byte short leaves it in the ring
  EXPECT_EQ(ring.used, 10u);
  EXPECT_EQ(ring.get(out, 6), 6u);
  EXPECT_EQ(std::string(out, 6), "qrstuv");
  EXPECT_EQ(ring.used, 0u);
  EXPECT_EQ(ring.get(out, 16), 0u);
}

TEST(MessagePipeTest, TooLargeMessageReportsTheFreeSpace) {
  RingBlock<MessagePipe> block(8, 2);  // 24 bytes of data
  MessagePipe& ring = block.ring();
  EXPECT_EQ(ring.put("x", 0), 16u);
  EXPECT_EQ(ring.put("0123456789abcdefg", 17), 16u);
  EXPECT_EQ(ring.used, 0u);
  EXPECT_EQ(ring.put("0123456789abcdef", 16), 16u);
  EXPECT_EQ(ring.put("y", 1), 0u);
}

TEST(PipeRingsTest, OneProducerOneConsumerLoseNothing) {
  constexpr std::uint32_t kItems = 1'000'000;
  RingBlock<DataPipe> data(4, 1000);
  RingBlock<MessagePipe> messages(16, 1000);
  std::thread producer([&] {
    for (std::uint32_t i = 0; i < kItems;) {
      if (data.ring().put(&i, 1) == 0) {
        std::this_thread::yield();
        continue;
      }
      const std::string text = std::to_string(i);
      while (messages.ring().put(text.data(), static_cast<std::uint32_t>(text.size())) != text.size()) {
        std::this_thread::yield();
      }
      ++i;
    }
  });
  std::uint32_t wrong = 0;
  char text[16];
  for (std::uint32_t expected = 0; expected < kItems;) {
    std::uint32_t item;
    if (data.ring().get(&item, 1) == 0) {
      std::this_thread::yield();
      continue;
    }
    std::uint32_t length;
    while ((length = messages.ring().get(text, sizeof(text))) == 0) std::this_thread::yield();
    if (item != expected || std::string(text, length) != std::to_string(expected)) ++wrong;
    ++expected;
  }
  producer.join();
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(data.ring().count, 0u);
  EXPECT_EQ(messages.ring().used, 0u);
}

}  // namespace
}  // namespace vemrel::test
