// Tests of the memory devices: Buffer positions and growth, the byte queue's
// order and limit, pipes, and the chain of allocation blocks.
#include <bvc/buffer.h>
#include <bvc/byte_queue.h>
#include <bvc/file_pipe.h>
#include <bvc/list.h>
#include <bvc/string.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace BVC {
namespace {

// Checks the memory devices through their common read and write calls and through the figures they
// report, such as capacity, fill level and flags. Buffer keeps separate read and write positions
// and either grows or stays fixed, depending on how it was made. The queue keeps each write as a
// block, the pipe goes through real descriptors, and AllocationBlock chains itself up for freeAll.
// Many expectations build on the state left by the line before, so the order of the calls matters.
TEST(BvcBuffer, ConstructorsSetCapacityFillAndFlags) {
  char text[] = "hello";
  char memory[10] = "abc";
  const struct {
    Buffer buffer;
    std::uint32_t capacity;
    std::uint32_t fill;
    std::uint32_t flags;
  } cases[] = {
      {Buffer(), 4096, 0, 0x30F},
      {Buffer(100, 16), 4096, 0, 0x30F},
      {Buffer(100, 0), 100, 0, 0x10F},
      {Buffer(String("text")), 4, 4, 0x10F},
      {Buffer(text, -1, -1), 5, 5, 0x00F},
      {Buffer(text, 5, 2), 5, 2, 0x00F},
      {Buffer(memory, 10, Buffer::kCopyGrowable), 10, 10, 0x30F},
      {Buffer(memory, 10, Buffer::kCopyOwned), 10, 10, 0x10F},
      {Buffer(memory, 10, Buffer::kUseInPlace), 10, 10, 0x00F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.buffer.capacity(), c.capacity);
    EXPECT_EQ(c.buffer.fillLevel(), c.fill);
    EXPECT_EQ(c.buffer.flags(), c.flags);
  }
  const Buffer copy(cases[3].buffer);
  EXPECT_EQ(std::string(copy.data(), copy.fillLevel()), "text");
  EXPECT_EQ(copy.flags(), 0x10Fu);
}

TEST(BvcBuffer, FixedCallerMemoryTakesOnlyWhatFits) {
  char text[] = "hello";
  // A size of -1 measures the text, which gives 5 bytes without the terminator. Writing starts at
  // the front although the buffer counts as full, and the terminator behind it stays untouched, so
  // text can still be compared as a string.
  Buffer buffer(text, -1, -1);
  EXPECT_EQ(buffer.write("0123456789", 10), 5u);
  EXPECT_STREQ(text, "01234");
  EXPECT_FALSE(buffer.reserve(6));
  EXPECT_TRUE(buffer.reserve(5));
}

TEST(BvcBuffer, GrowsOnceByTheMissingAmount) {
  Buffer buffer;
  const std::string data(10000, 'd');
  EXPECT_EQ(buffer.write(data.data(), 10000), 10000u);
  EXPECT_EQ(buffer.capacity(), 10000u);  // 4096 + 5904, more than the 4096 step
  EXPECT_EQ(buffer.write("x", 1), 1u);
  EXPECT_EQ(buffer.capacity(), 14096u);  // then by the step
  char back[10001];
  // Reading has its own position, still 0 after the two writes, so all 10001 bytes come back.
  EXPECT_EQ(buffer.read(back, sizeof back), 10001u);
  EXPECT_EQ(std::string(back, 10000), data);
}

TEST(BvcBuffer, ReadPositions) {
  Buffer buffer(100, 0);
  buffer.write("0123456789abcdefghij", 20);
  // The position carries over from row to row: 15 from the fourth row plus 3 gives 18. Targets
  // outside the content are pulled to its nearest end, 100 to 20 and -50 to 0.
  const struct {
    std::int64_t offset;
    int origin;
    std::int64_t position;
  } seeks[] = {
      {7, FileBase::kFromStart, 7},
      {0, FileBase::kFromCurrent, 0},  // means: back to the start
      {100, FileBase::kFromStart, 20},
      {-5, FileBase::kFromEnd, 15},
      {3, FileBase::kFromCurrent, 18},
      {-50, FileBase::kFromCurrent, 0},
  };
  for (const auto& s : seeks) EXPECT_EQ(buffer.seek(s.offset, s.origin), s.position);
  char c;
  buffer.seek(10, FileBase::kFromStart);
  EXPECT_EQ(buffer.read(&c, 1), 1u);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(buffer.tell(), 11);
}

TEST(BvcBuffer, WritePositionsMayPassTheFillLevel) {
  Buffer buffer;
  // Moving the write position does not change the fill level; only the write does, and then it
  // counts the gap too: 50 + 1 is 51.
  EXPECT_EQ(buffer.seekWrite(50, FileBase::kFromStart), 50);
  EXPECT_EQ(buffer.fillLevel(), 0u);
  buffer.write("x", 1);
  EXPECT_EQ(buffer.fillLevel(), 51u);
  EXPECT_EQ(buffer.seekWrite(-1, FileBase::kFromStart), 51);  // below 0: ignored
  EXPECT_EQ(buffer.seekWrite(5000, FileBase::kFromStart), 5000);
  // The capacity has to exceed the position, so that at least one byte can be written there. For
  // the same reason position 10 is refused by the fixed buffer of 10 bytes below.
  EXPECT_GT(buffer.capacity(), 5000u);
  Buffer fixed(10, 0);
  EXPECT_EQ(fixed.seekWrite(10, FileBase::kFromStart), 0);  // cannot grow: ignored
  EXPECT_EQ(fixed.seekWrite(4, FileBase::kFromStart), 4);
  // Offset 0 from the current position means back to the start for writing as well, here from 4.
  EXPECT_EQ(fixed.seekWrite(0, FileBase::kFromCurrent), 0);
}

TEST(BvcBuffer, ReserveAndClear) {
  Buffer buffer;
  buffer.write("abc", 3);
  // The buffer grows to exactly the size asked for and not by the 4096 step, and keeps its
  // content.
  EXPECT_TRUE(buffer.reserve(5000));
  EXPECT_EQ(buffer.capacity(), 5000u);
  EXPECT_EQ(std::string(buffer.data(), 3), "abc");
  buffer.clear();
  EXPECT_EQ(buffer.fillLevel(), 0u);
  EXPECT_EQ(buffer.tellWrite(), 0);
  // This byte held 'b': clear wipes the memory as well as resetting the positions.
  EXPECT_EQ(buffer.data()[1], '\0');
}

TEST(BvcBuffer, CopyBetweenDevicesAndBackToString) {
  Buffer source;
  const std::string text(5000, 'q');
  source.write(text.data(), 5000);
  // Writes the terminator of the empty string as byte 5001, which ends the text when the target is
  // turned into a String.
  source.write("", 1);
  source.seek(100, FileBase::kFromStart);
  Buffer target;
  EXPECT_TRUE(target.copyFrom(source));  // rewinds the source first
  EXPECT_EQ(target.fillLevel(), 5001u);
  EXPECT_EQ(std::string(String(target).text()), text);
  // A fixed buffer of 10 bytes cannot take the 5001, so the copy reports failure.
  Buffer small(10, 0);
  EXPECT_FALSE(small.copyFrom(source));
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_STREQ(String(Buffer(unterminated, 4, 4)).text(), "abcd");  // never read past the block
}

TEST(BvcByteQueue, ReadsAcrossBlocksInOrder) {
  LargeByteQueue queue;
  EXPECT_EQ(queue.flags(), 0x007u);
  EXPECT_EQ(queue.write("ab", 2), 2u);
  EXPECT_EQ(queue.write("cd", 2), 2u);
  char out[8] = {};
  // Takes the whole first block and half of the second. The used-up block leaves the queue, so one
  // remains with 'd' in it.
  EXPECT_EQ(queue.read(out, 3), 3u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(queue.queuedBlocks(), 1u);
  EXPECT_EQ(queue.read(out, 8), 1u);
  EXPECT_EQ(out[0], 'd');
  EXPECT_EQ(queue.read(out, 8), 0u);
  EXPECT_EQ(queue.write("", 0), 0u);
  EXPECT_EQ(queue.queuedBlocks(), 0u);
}

TEST(BvcByteQueue, RefusesTheHundredAndFirstBlock) {
  LargeByteQueue queue;
  // The limit counts blocks and not bytes, and each write makes one block, however small.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(queue.write("x", 1), 1u);
  EXPECT_EQ(queue.write("y", 1), 0u);
  EXPECT_EQ(queue.queuedBytes(), 100u);
  queue.clear();
  EXPECT_EQ(queue.queuedBytes(), 0u);
  EXPECT_EQ(queue.write("y", 1), 1u);
}

// The count is raised while the mutex is held, so it needs no protection of its own.
class CountingLock : public Lockable {
 public:
  void lock() override {
    mutex_.lock();
    ++locks;
  }
  void unlock() override { mutex_.unlock(); }
  int locks = 0;

 private:
  std::mutex mutex_;
};

TEST(BvcByteQueue, LockedQueueBetweenTwoThreads) {
  LargeByteQueue queue;
  CountingLock lock;
  queue.setLockObject(&lock);
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i) {
      // The queue refuses a write while it holds 100 blocks, so the writer tries again until the
      // reader has made room.
      const unsigned char byte = static_cast<unsigned char>(i);
      while (queue.write(&byte, 1) == 0) std::this_thread::yield();
    }
  });
  int expected = 0;
  while (expected < 1000) {
    unsigned char byte;
    if (queue.read(&byte, 1) == 1) {
      // Both sides cut the number to one byte, so 256 is sent and expected as 0.
      ASSERT_EQ(byte, static_cast<unsigned char>(expected));
      ++expected;
    }
  }
  writer.join();
  // Each of the 1000 writes and 1000 reads that succeed takes the lock at least once; failed
  // attempts only add to that.
  EXPECT_GE(lock.locks, 2000);
}

TEST(BvcFilePipe, CarriesBytesAndSurvivesAGoneReader) {
  FilePipe pipe;
  EXPECT_FALSE(pipe.isOpen());
  EXPECT_EQ(pipe.write("data", 4), 4u);  // makes the pipe on first use
  EXPECT_TRUE(pipe.isOpen());
  char out[8] = {};
  EXPECT_EQ(pipe.read(out, sizeof out), 4u);
  EXPECT_STREQ(out, "data");
  EXPECT_EQ(pipe.write("", 0), 0u);

  // The copy has descriptors of its own for the same pipe, so what one object writes the other can
  // read.
  FilePipe copy(pipe);
  EXPECT_NE(copy.readHandle(), pipe.readHandle());
  copy.write("c", 1);
  EXPECT_EQ(pipe.read(out, 1), 1u);
  EXPECT_EQ(out[0], 'c');

  // Both read ends must be closed before the pipe has no reader, since the copy's descriptor would
  // keep it alive.
  copy.closeRead();
  pipe.closeRead();
  EXPECT_EQ(pipe.write("lost", 4), 0u);  // no reader left: no signal, a short count
  pipe.close();
  EXPECT_EQ(pipe.readHandle(), FilePipe::kNoHandle);
}

TEST(BvcFilePipe, EndOfDataWhenTheWriterCloses) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FilePipe pipe(ends[0], ends[1]);
  EXPECT_TRUE(pipe.isOpen());
  pipe.write("z", 1);
  // With the only write end closed, a read first gets the byte still in the pipe and then 0 for
  // the end of the data.
  pipe.closeWrite(true);
  char out[4];
  EXPECT_EQ(pipe.read(out, 4), 1u);
  EXPECT_EQ(pipe.read(out, 4), 0u);
}

TEST(BvcAllocationBlock, FreeAllEmptiesTheChainAndAllocatorsStartAfresh) {
  // Whatever earlier tests left on the chain; no container is alive here.
  AllocationBlock::freeAll();
  AllocationBlock::freeAll();  // on an empty chain: nothing happens
  new AllocationBlock(64);     // owned by the chain from now on
  new AllocationBlock(128);
  AllocationBlock::freeAll();
  // Made only after freeAll, which would take the storage away from a container already using the
  // chain. The ten elements show that new blocks can be obtained afterwards.
  _List<int> list;
  for (int i = 0; i < 10; ++i) list.pushBack(i);
  EXPECT_EQ(list.count(), 10u);
}

}  // namespace
}  // namespace BVC
