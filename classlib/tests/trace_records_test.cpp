// Tests of the trace records: their bytes on the wire and back for every
// class, the exact size bound, damaged counts from the wire, the packed
// form, and the clock fields of the shared data.
#include <bvc/bin_streams.h>
#include <bvc/buffer.h>
#include <bvc/trace_channel.h>
#include <bvc/trace_records.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace BVC {
namespace {

// The record as it goes down the pipe. LogMessage::write leaves out the marker, so it is put first
// here, and the sizes the tests compare, such as wireBytesBound(), count its four bytes.
std::string wireBytesOf(const LogMessage& record) {
  Buffer bytes;
  {
    // The inner scope ends the stream before the buffer is read, so the result doesn't depend on
    // when the stream hands its bytes on.
    OBinStream out(&bytes);
    out << kTraceRecordMarker;
    record.write(out);
  }
  return std::string(bytes.data(), bytes.fillLevel());
}

// Reverses wireBytesOf. The marker is taken here because readTraceRecord starts at the header; a
// null result means the record was refused.
std::unique_ptr<LogMessage> readBack(const std::string& wire) {
  // Both sizes are the wire's length, so the input ends at its last byte. The damaged and
  // shortened records rely on that end.
  Buffer bytes(const_cast<char*>(wire.data()), static_cast<std::int32_t>(wire.size()),
               static_cast<std::int32_t>(wire.size()));
  IBinStream in(&bytes);
  std::uint32_t marker = 0;
  in >> marker;
  // EXPECT rather than ASSERT, as a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_EQ(marker, kTraceRecordMarker);
  return readTraceRecord(in);
}

// Appends the value in host byte order with the width of T, so the type of each argument decides
// the layout: 0u adds four bytes, std::uint64_t{0} eight.
template <class T>
void put(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST(TraceRecordsTest, EveryClassReadsBackWhatItWrote) {
  // The first two bytes are the block's own length, low byte first, and count themselves: 5 is two
  // length bytes plus three of content.
  const unsigned char block[] = {5, 0, 1, 2, 3};
  const LogMessage log(kTraceLog, 5, 0, "log text");
  const DbgMessage dbg(kTraceDebug, 0, 0, "debug text");
  const ErrMessage err(kTraceError, 0x101E, 0, "error text", 0x101E0000);
  const ObjMessage obj(kTraceObject, 7, 0, "object text", 42);
  const BufMessage buf(kTraceBuffer, 3, 0, "buffer text", 9, "abcd", 4);
  const UsbMessage usb(kTraceUsb, 3, 0, "usb text", 9, "xy", 2, block);
  const UsbMessage usb_without(kTraceUsb, 3, 0, "usb text", 9, "xy", 2, nullptr);
  // The casts give the braced list a single pointer type, which the range-for needs to deduce it.
  for (const LogMessage* record : {&log, static_cast<const LogMessage*>(&dbg), static_cast<const LogMessage*>(&err),
                                   static_cast<const LogMessage*>(&obj), static_cast<const LogMessage*>(&buf),
                                   static_cast<const LogMessage*>(&usb), static_cast<const LogMessage*>(&usb_without)}) {
    const std::string wire = wireBytesOf(*record);
    EXPECT_EQ(wire.size(), record->wireBytesBound()) << record->text().text();
    const auto again = readBack(wire);
    ASSERT_NE(again, nullptr) << record->text().text();
    EXPECT_EQ(typeid(*again), typeid(*record));
    // Writing the copy again and comparing the bytes covers every field on the wire, sequence and
    // time stamp included, without a getter for each.
    EXPECT_EQ(wireBytesOf(*again), wire) << record->text().text();
  }
  EXPECT_EQ(dynamic_cast<const UsbMessage&>(*readBack(wireBytesOf(usb))).block(),
            std::vector<char>(block, block + sizeof block));
  // Without a block a u16 0 ends the record, and none comes back.
  EXPECT_EQ(wireBytesOf(usb_without).substr(wireBytesOf(usb_without).size() - 2), std::string(2, '\0'));
  EXPECT_TRUE(dynamic_cast<const UsbMessage&>(*readBack(wireBytesOf(usb_without))).block().empty());
}

TEST(TraceRecordsTest, HeaderCarriesKindFlagsLevelAndTheExtraWordCount) {
  LogMessage record(kTraceApi, 0x1234, kTraceDataFollows, "x");
  // The upper half is the level 0x1234, 0xC000 the text and data flags, and the low 2 the kind.
  // The clock bits are masked out because they depend on the source in use.
  EXPECT_EQ(record.header() & ~kTraceClockMask, 0x1234C002u);
  EXPECT_EQ(record.extraWord(), kNoExtraWord);
  record.setExtraWord(77);
  EXPECT_EQ(record.extraWordCount(), 1u);
  const auto again = readBack(wireBytesOf(record));
  EXPECT_EQ(again->extraWord(), 77u);
  // Zero counts as no extra word: none is written, so the reader reports kNoExtraWord and not 0.
  record.setExtraWord(0);
  EXPECT_EQ(record.extraWordCount(), 0u);
  EXPECT_EQ(readBack(wireBytesOf(record))->extraWord(), kNoExtraWord);
}

// The logger thread's empty record: marker, header, sequence 0, time stamp.
TEST(TraceRecordsTest, EmptyRecordIsTwentyBytes) {
  // The argument is a whole header: level 1 in the upper half, kind 0 and no text flag, so nothing
  // follows the time stamp.
  const LogMessage tick(0x10000);
  const std::string wire = wireBytesOf(tick);
  ASSERT_EQ(wire.size(), 20u);
  std::uint32_t header = 0;
  std::memcpy(&header, wire.data() + 4, 4);
  EXPECT_EQ(header & ~kTraceClockMask, 0x10000u);
  EXPECT_EQ(wire.substr(8, 4), std::string(4, '\0'));
}

// 1024 bytes still fit the posting's fixed area.
TEST(TraceRecordsTest, SizeBoundIsExactForTextRecords) {
  // 20 bytes up to the time stamp, 4 for the text count, 984 of text without a terminator, and 16
  // for the part's byte count, process id, thread id and priority make 1024.
  EXPECT_EQ(DbgMessage(kTraceDebug, 0, 0, String(std::string(984, 'x').c_str())).wireBytesBound(), 1024u);
  EXPECT_EQ(DbgMessage(kTraceDebug, 0, 0, String(std::string(985, 'x').c_str())).wireBytesBound(), 1025u);
  EXPECT_EQ(wireBytesOf(DbgMessage(kTraceDebug, 0, 0, String(std::string(984, 'x').c_str()))).size(), 1024u);
}

// Counts from the wire are checked before they are used: no read past the
// bytes, no allocation a count alone asks for.
TEST(TraceRecordsTest, DamagedCountsFailTheRead) {
  const std::string buffer_record = wireBytesOf(BufMessage(kTraceBuffer, 3, 0, "t", 9, "abcd", 4));
  const std::size_t count_at = buffer_record.size() - 8;  // the data count before "abcd"
  struct Case {
    const char* name;
    std::string wire;
  };
  std::string huge_count = buffer_record;
  // So close to the 32-bit limit that adding 16 wraps to 0; a bounds check that adds in 32 bits
  // would let it through.
  const std::uint32_t huge = 0xFFFFFFF0;
  std::memcpy(huge_count.data() + count_at, &huge, 4);
  std::string count_past_part = buffer_record;
  // One more than the four bytes left, the smallest excess.
  const std::uint32_t past = 5;
  std::memcpy(count_past_part.data() + count_at, &past, 4);
  std::string wrong_part_bytes = wireBytesOf(ErrMessage(kTraceError, 0, 0, "t", 1));
  // An error record ends in 20 bytes: the part's byte count, process id, thread id, priority and
  // code. This changes the low byte of the count.
  wrong_part_bytes[wrong_part_bytes.size() - 20] = 99;
  std::string block_of_one = wireBytesOf(UsbMessage(kTraceUsb, 3, 0, "t", 9, "", 0, nullptr));
  // A block length includes its own two bytes, so 1 is impossible, while 0 means no block.
  block_of_one[block_of_one.size() - 2] = 1;
  std::string huge_text;
  put(huge_text, kTraceRecordMarker);
  put(huge_text, kTraceLog | kTraceTextFollows);
  put(huge_text, 0u);
  put(huge_text, std::uint64_t{0});
  // A text of nearly 2 GB is announced and the input ends right there, so the read has to fail on
  // the count.
  put(huge_text, 0x7FFFFFFFu);
  const Case cases[] = {
      {"huge data count", huge_count},
      {"data count beyond the part", count_past_part},
      {"part byte count", wrong_part_bytes},
      {"block of one byte", block_of_one},
      {"text count", huge_text},
      {"cut short", buffer_record.substr(0, buffer_record.size() - 1)},
  };
  for (const Case& test : cases) EXPECT_EQ(readBack(test.wire), nullptr) << test.name;
}

TEST(TraceRecordsTest, PackedFormTakesItsFieldsAndStopsAtTheEnd) {
  std::string packed;
  // Bit 11 sets the header's extra word count to one. Unlike the wire form, the packed form has no
  // marker and no byte count before the process id.
  put(packed, kTraceUsb | (1u << 11));
  put(packed, 7u);                    // sequence
  put(packed, std::uint64_t{123});    // time stamp
  put(packed, 0xABCDu);               // extra word
  put(packed, 11u);                   // process id
  put(packed, 12u);                   // thread id
  put(packed, 8u);                    // priority
  put(packed, 99u);                   // value
  put(packed, 2u);                    // byte count
  packed += "hi";
  put(packed, std::uint16_t{3});      // block of 3 bytes
  packed += "!";
  PackedCursor cursor{packed.data(), packed.data() + packed.size()};
  const UsbMessage usb(cursor);
  EXPECT_FALSE(cursor.overrun);
  // All 45 bytes are used, so a field read too wide or left out would show here.
  EXPECT_EQ(cursor.at, packed.data() + packed.size());
  EXPECT_EQ(usb.sequence(), 7u);
  EXPECT_EQ(usb.timeStamp(), 123u);
  EXPECT_EQ(usb.extraWord(), 0xABCDu);
  EXPECT_EQ(usb.threadId(), 12u);
  EXPECT_EQ(usb.value(), 99u);
  EXPECT_EQ(std::string(usb.data().begin(), usb.data().end()), "hi");
  EXPECT_EQ(usb.block().size(), 3u);
  EXPECT_TRUE(usb.text().isEmpty());
  // Each shorter prefix must set overrun and leave the cursor at its own end, wherever the cut
  // falls: inside a number, the data or the block.
  for (std::size_t cut = 0; cut < packed.size(); ++cut) {
    PackedCursor short_cursor{packed.data(), packed.data() + cut};
    const UsbMessage partial(short_cursor);
    EXPECT_TRUE(short_cursor.overrun) << cut;
    EXPECT_EQ(short_cursor.at, packed.data() + cut);
  }
}

TEST(TraceClockTest, SelectedSourcesComeBeforeAvailableOnes) {
  struct Case {
    std::uint32_t flags;
    std::uint32_t source;
  };
  // Bit n of the low byte selects source n, bit n of the high byte offers it, and the highest
  // wins. 0x8602 offers 1, 2 and 7 and gives 7, as low bit 0x02 doesn't outrank a higher offer;
  // 0x8604 selects 2, which beats the offered 7; 0x86A4 selects 2, 5 and 7 and gives 7.
  const Case cases[] = {
      {0x0000, 4},  // none: the source stays
      {0x0202, 1},
      {0x0602, 2},
      {0x0800, 3},
      {0x1000, 4},
      {0x2000, 5},
      {0x8602, 7},
      {0x8604, 2},
      {0x86A4, 7},
  };
  for (const Case& test : cases) EXPECT_EQ(clockSourceOf(test.flags, 4), test.source) << std::hex << test.flags;
}

TEST(TraceClockTest, FirstClientFillsTheSharedData) {
  LogSharedData data{};
  prepareSharedData(data, 10000000);
  EXPECT_EQ(data.sequence, 1u);
  EXPECT_EQ(data.performance_frequency, 10000000);
  EXPECT_EQ(data.time_stamp_frequency, 0);
  EXPECT_EQ(data.clock_flags, 0x0202u);
  // Stands for numbers already drawn by other clients; starting again at 1 would repeat them.
  data.sequence = 5;
  prepareSharedData(data, 20000000);  // a later client changes nothing
  EXPECT_EQ(data.sequence, 5u);
  EXPECT_EQ(data.performance_frequency, 10000000);

  // At this frequency the time stamp counter is offered as well: 0x0400 joins 0x0202, and source 2
  // is taken over source 1.
  LogSharedData fast{};
  prepareSharedData(fast, 2400000000);
  EXPECT_EQ(fast.time_stamp_frequency, 2400000000);
  EXPECT_EQ(fast.clock_flags, 0x0602u);
  EXPECT_EQ(clockSourceOf(fast.clock_flags, 0), 2u);
}

}  // namespace
}  // namespace BVC
