// Tests of the streams: text output by the format state and the
// manipulators, text input of numbers, words and lines, binary values and
// texts (damaged lengths included), read-ahead given back or handed over
// between streams and devices, and the CR LF round trip through a File.
#include <bvc/bin_streams.h>
#include <bvc/buffer.h>
#include <bvc/file.h>
#include <bvc/text_streams.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

#include "platform/tests/windows_root_for_test.h"

namespace BVC {
namespace {

// The bytes a Buffer holds.
std::string bytesOf(const Buffer& buffer) { return std::string(buffer.data(), buffer.fillLevel()); }

// A Buffer holding the text, positioned at its start.
class TextBuffer : public Buffer {
 public:
  explicit TextBuffer(const std::string& text) : Buffer(4096, 4096) {
    // The explicit size lets texts contain NUL bytes. Texts beyond the initial 4096 bytes make the
    // Buffer grow, and reading still starts at 0 after this write.
    write(text.data(), static_cast<std::uint32_t>(text.size()));
  }
};

std::string written(const std::function<void(OTxtStream&)>& writing) {
  Buffer buffer;
  {
    // The stream holds output back, so it must be destroyed, and thereby flushed, before the
    // Buffer is read.
    OTxtStream out(&buffer);
    writing(out);
  }
  return bytesOf(buffer);
}

TEST(BvcStreams, IntegersFollowTheFormatState) {
  // width() serves one output and then lapses, so the second 42 follows unpadded in "****4242";
  // without an adjust flag it has no effect at all. hexOnce and decOnce likewise change the base
  // for a single number. kShowPlus marks unsigned numbers too, but not 0.
  const struct {
    std::function<void(OTxtStream&)> writing;
    const char* text;
  } cases[] = {
      {[](OTxtStream& s) { s << -42; }, "-42"},
      {[](OTxtStream& s) { s << setFlags(TxtStream::kShowPlus) << 42 << " " << 0 << " " << 7u; }, "+42 0 +7"},
      {[](OTxtStream& s) { s << setFlags(TxtStream::kUpperCase | TxtStream::kShowBase) << hex << 255; }, "0XFF"},
      {[](OTxtStream& s) { s << hexOnce << 255 << " " << 255; }, "ff 255"},
      {[](OTxtStream& s) { s << hex << decOnce << 255 << " " << 255; }, "255 ff"},
      {[](OTxtStream& s) { s << width(6) << fill('*') << setFlags(TxtStream::kAdjustRight) << 42 << 42; }, "****4242"},
      {[](OTxtStream& s) { s << width(6) << fill('*') << 42; }, "42"},
      {[](OTxtStream& s) { s << setFlags(TxtStream::kAdjustLeft) << width(4) << 7 << "|"; }, "7   |"},
      {[](OTxtStream& s) {
         // Internal adjustment puts the fill between prefix and digits: "0x", two zeros and "ff"
         // make the width of 6.
         s << setFlags(TxtStream::kAdjustInternal | TxtStream::kShowBase) << hex << width(6) << fill('0') << 255;
       },
       "0x00ff"},
      {[](OTxtStream& s) { s << hex << std::int16_t{-1} << " " << std::int64_t{-1}; }, "ffff ffffffffffffffff"},
      {[](OTxtStream& s) { s << INT64_MIN; }, "-9223372036854775808"},
      {[](OTxtStream& s) { s << base(16) << 171u << base(10) << " " << 171u; }, "ab 171"},
      {[](OTxtStream& s) { s << zeroFilled(1) << " " << zeroFilledByte(0xA) << " " << zeroFilled16(0xBEEF); },
       "00000001 0a beef"},
      {[](OTxtStream& s) { s << fill('#') << zeroFilled(1) << setFlags(TxtStream::kAdjustRight) << width(3) << 5; },
       "00000001##5"},
      {[](OTxtStream& s) { s << 'x' << setFlags(TxtStream::kAdjustRight) << width(3) << 'y'; }, "x  y"},
  };
  // A lambda cannot be printed usefully, so a failure is identified by its index in the table.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(written(cases[i].writing), cases[i].text) << "case " << i;
  // ends writes a NUL into the output, so the expected text needs its length of 5; without it the
  // comparison would stop at "ab".
  EXPECT_EQ(written([](OTxtStream& s) { s << "ab" << ends << String("cd"); }), std::string("ab\0cd", 5));
}

TEST(BvcStreams, FloatingPointNotations) {
  // Without a notation flag the shorter general form is used, and a float prints as 0.1 rather
  // than with the digits it gains when widened to double. The scientific case shows the default
  // precision of 6.
  const struct {
    std::function<void(OTxtStream&)> writing;
    const char* text;
  } cases[] = {
      {[](OTxtStream& s) { s << 1.5 << " " << 0.1f; }, "1.5 0.1"},
      {[](OTxtStream& s) { s << setFlags(TxtStream::kFixed) << precision(2) << 3.14159; }, "3.14"},
      {[](OTxtStream& s) { s << setFlags(TxtStream::kScientific) << -1.0; }, "-1.000000e+00"},
      {[](OTxtStream& s) { s << 1e20; }, "1e+20"},
      {[](OTxtStream& s) { s << setFlags(TxtStream::kShowPlus) << 2.5; }, "+2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.writing), c.text);
}

TEST(BvcStreams, SetStateTakesFailAndBadAndGivesTheRestToTheFormat) {
  Buffer buffer;
  OTxtStream out(&buffer);
  // One word carries state bits and format flags together: kFail goes to the state and kHex to the
  // format, and neither displaces the other.
  out.setState(Ios::kFail | TxtStream::kHex);
  EXPECT_TRUE(out.failed());
  EXPECT_NE(out.flags() & TxtStream::kHex, 0u);
  EXPECT_EQ(out.state() & Ios::kEnd, 0u);
}

TEST(BvcStreams, EndOfLineFlushesAtOnce) {
  Buffer buffer;
  OTxtStream out(&buffer);
  out << "line";
  // Output waits in the stream until a flush, so the device has received nothing yet.
  EXPECT_EQ(buffer.fillLevel(), 0u);
  out << endl;
  // A Buffer receives a bare LF; the CR LF form appears with a File, as the file tests below show.
  EXPECT_EQ(bytesOf(buffer), "line\n");
}

TEST(BvcStreams, IntegersAreReadWithTheirPrefixes) {
  // The prefix 0x selects hexadecimal without a flag, but a leading 0 does not mean octal: "012"
  // is 12. In "0z" the zero is a complete number and z stays unread.
  const struct {
    const char* text;
    std::uint32_t flags;
    bool ok;
    // A failed read leaves the variable alone, so 99 marks the cases that stored nothing.
    std::int32_t value;
    // A character that cannot start a number stays in the stream, but a lone sign is consumed,
    // which leaves -1 for the end.
    int next;  // the first character left unread
  } cases[] = {
      {"  0x1A", TxtStream::kSkipWhite, true, 26, -1},
      {"012", 0, true, 12, -1},
      {"0z", 0, true, 0, 'z'},
      {"-", 0, false, 99, -1},
      {"+7;", 0, true, 7, ';'},
      {"-0x10", 0, true, -16, -1},
      {"ff", TxtStream::kHex, true, 255, -1},
      {" 5", 0, false, 99, ' '},
      {"x", 0, false, 99, 'x'},
  };
  for (const auto& c : cases) {
    TextBuffer buffer(c.text);
    ITxtStream in(&buffer, c.flags);
    std::int32_t value = 99;
    in >> value;
    EXPECT_EQ(!in.failed(), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(in.peek(), c.next) << c.text;
  }
  // The first and third numbers are the largest values of their types, so they must arrive without
  // clamping or a sign change.
  TextBuffer sizes("65535 -1 18446744073709551615");
  ITxtStream in(&sizes, TxtStream::kSkipWhite);
  std::uint16_t small = 0;
  std::int16_t negative = 0;
  std::uint64_t large = 0;
  in >> small >> negative >> large;
  EXPECT_EQ(small, 65535);
  EXPECT_EQ(negative, -1);
  EXPECT_EQ(large, UINT64_MAX);
}

TEST(BvcStreams, FloatingPointReadsClampToTheFiniteRange) {
  // A number too large is no failure: it becomes the largest finite value with its sign, and one
  // too small becomes 0. At least one digit is required before any exponent, so "." and "e5" fail.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1e400", true, DBL_MAX}, {"-1e400", true, -DBL_MAX}, {"1e-400", true, 0.0}, {"2.5", true, 2.5},
      {"-1.25e2", true, -125.0}, {".5", true, 0.5},          {"7.", true, 7.0},     {".", false, 0.0},
      {"e5", false, 0.0},        {"1e999999999", true, DBL_MAX},
  };
  for (const auto& c : cases) {
    TextBuffer buffer(c.text);
    ITxtStream in(&buffer);
    double value = 42;
    in >> value;
    EXPECT_EQ(!in.failed(), c.ok) << c.text;
    // Unlike the integers, a failed floating-point read does store something: the 42 is replaced
    // by 0.
    EXPECT_EQ(value, c.value) << c.text;
  }
  // 1e39 fits a double but not a float, so the limit applied is that of the target type.
  TextBuffer big("1e39");
  ITxtStream in(&big);
  float single = 0;
  in >> single;
  EXPECT_EQ(single, FLT_MAX);
}

TEST(BvcStreams, WordsAndLinesAreBoundedByTheirBuffers) {
  TextBuffer buffer("first second\nthe whole line\nx");
  ITxtStream in(&buffer, TxtStream::kSkipWhite);
  // The array's size bounds the read, so a longer word is split and its rest stays for the next
  // read.
  char small[4];
  in >> small;  // three characters and the NUL
  EXPECT_STREQ(small, "fir");
  String word;
  in >> word;
  EXPECT_EQ(word, "st");
  in >> width(3) >> small;
  EXPECT_STREQ(small, "se");
  in.readLine(word);
  // The width of 3 took "se" with room for the NUL, so the line continues in the middle of
  // "second". readLine() consumes the LF without storing it.
  EXPECT_EQ(word, "cond");
  char line[64];
  in.getLine(line, sizeof line);
  EXPECT_STREQ(line, "the whole line");
  in.getLine(line, 0);  // neither a count nor a width: nothing is read
  EXPECT_TRUE(in.failed());
  // Rewinding also lifts the failure of the previous call; otherwise the next read would deliver
  // nothing.
  in.rewind();
  // The limit includes the NUL, so 6 gives the five characters of "first".
  in.getLine(line, 6);
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(in.get(), ' ');  // the limit left the rest unread
}

TEST(BvcStreams, LongLinesNulBytesAndTheEnd) {
  const std::string long_line(10000, 'L');
  // The line is longer than the read blocks of a small buffer would hold, and the NUL is added
  // separately so that the std::string keeps it.
  TextBuffer buffer(long_line + "\nab" + std::string(1, '\0') + "cd");
  ITxtStream in(&buffer);
  String line;
  in.readLine(line);
  EXPECT_EQ(line.length(), 10000u);
  String word;
  in >> word;
  EXPECT_EQ(word, "ab");
  EXPECT_EQ(in.peek(), 0);  // the NUL stays unread
  // A word ends at a NUL without consuming it. Unless it is skipped, the next word would stop at
  // the same place.
  in.skip();
  in >> word;
  EXPECT_EQ(word, "cd");
  EXPECT_FALSE(in.failed());
  in >> word;  // the end before any character fails
  EXPECT_TRUE(in.failed());
  // The failed read emptied the String, which still held "cd".
  EXPECT_EQ(word, "");
}

TEST(BvcStreams, BinaryValuesAreLittleEndianWithLengthPrefixedTexts) {
  Buffer buffer;
  {
    OBinStream out(&buffer);
    // A text is written as a four-byte length and its characters without a NUL, so "" is just four
    // zero bytes. The first 16 bytes are 4 for the number, 6 for "ab", 4 for the empty text and 2
    // for -2.
    out << std::uint32_t{0x45504950} << String("ab") << "" << std::int16_t{-2} << 1.5 << 'z';
  }
  EXPECT_EQ(bytesOf(buffer), std::string("\x50\x49\x50\x45" "\x02\0\0\0ab" "\0\0\0\0" "\xFE\xFF", 16) +
                                 std::string("\0\0\0\0\0\0\xF8\x3F", 8) + "z");
  IBinStream in(&buffer);
  std::uint32_t word = 0;
  String text;
  // Filled beforehand, so that reading the empty text must clear it.
  String empty("x");
  std::int16_t small = 0;
  double number = 0;
  char c = 0;
  in >> word >> text >> empty >> small >> number >> c;
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(word, 0x45504950u);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(small, -2);
  EXPECT_EQ(number, 1.5);
  EXPECT_EQ(c, 'z');
  in >> word;
  EXPECT_TRUE(in.failed());
  // A failed read of a value stores 0 instead of leaving the earlier number.
  EXPECT_EQ(word, 0u);
}

// A length word from the data is not trusted: a short text fails with what
// came, and a length no stream holds allocates nothing and fails.
TEST(BvcStreams, DamagedTextLengthsFailSafely) {
  // The second literal is split after the length because a hex escape would otherwise swallow the
  // following a, b, c and d as further digits.
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {std::string("\x0A\0\0\0abcd", 8), "abcd"},
      {std::string("\xFF\xFF\xFF\xFF" "abcd", 8), ""},
      {std::string("\x05\0\0\0ab\0cd", 9), "ab"},
  };
  for (const auto& c : cases) {
    TextBuffer buffer(c.bytes);
    IBinStream in(&buffer);
    String text;
    in >> text;
    EXPECT_EQ(text, c.text);
    // Only the case starting with 05 has as many bytes as its length announces. Its text ends at
    // the embedded NUL, yet the read succeeds.
    EXPECT_EQ(in.failed(), c.bytes[0] != '\x05');
  }
  std::string big(5000, 'q');
  Buffer buffer;
  // The temporary stream is destroyed at the end of this statement, which flushes the text before
  // the next stream reads it.
  OBinStream(&buffer) << String(big.c_str());
  IBinStream in(&buffer);
  String text;
  in >> text;
  EXPECT_EQ(text.length(), 5000u);
}

TEST(BvcStreams, ASecondStreamContinuesWhereTheFirstStopped) {
  TextBuffer buffer("one two three");
  ITxtStream first(&buffer, TxtStream::kSkipWhite);
  String word;
  first >> word;
  // The stream fetched all 13 bytes and delivered 3, so 10 are its read-ahead.
  EXPECT_EQ(first.unreadBytes(), 10u);  // read ahead
  // Attaching takes the device away from the first input stream, which gives its 10 unread bytes
  // back; without that the second would start at the end.
  ITxtStream second(&buffer, TxtStream::kSkipWhite);
  EXPECT_EQ(first.device(), nullptr);
  second >> word;
  EXPECT_EQ(word, "two");

  Buffer out_buffer;
  OTxtStream out1(&out_buffer);
  out1 << "a";
  OTxtStream out2(&out_buffer);  // the first is flushed as it detaches
  EXPECT_EQ(bytesOf(out_buffer), "a");
  out2 << "b" << flush;
  EXPECT_EQ(bytesOf(out_buffer), "ab");
}

TEST(BvcStreams, TellSeekAndRewindOverAPositionableDevice) {
  TextBuffer buffer("0123456789");
  ITxtStream in(&buffer);
  in.get();
  in.get();
  // The position counts delivered characters, not the bytes already fetched from the device.
  EXPECT_EQ(in.tell(), 2);
  // Seeking discards the read-ahead, so the next character comes from the new position.
  EXPECT_EQ(in.seek(5, FileBase::kFromStart), 5);
  EXPECT_EQ(in.get(), '5');
  // The character put back need not be the one that was read. It lives in the stream, and the
  // source keeps its '5'.
  in.putBack('x');
  EXPECT_EQ(in.get(), 'x');
  EXPECT_TRUE(in.rewind());
  EXPECT_EQ(in.get(), '0');
}

TEST(BvcStreams, StreamsCopyWholeDevices) {
  TextBuffer source("payload");
  Buffer target;
  OTxtStream out(&target);
  out << "head:";
  // Writing a device copies its contents behind the pending "head:" and yields the target device.
  // The stream gives up its device in doing so.
  FileBase& result = out << source;
  EXPECT_EQ(&result, &target);
  EXPECT_EQ(out.device(), nullptr);
  EXPECT_EQ(bytesOf(target), "head:payload");

  TextBuffer rest("skip rest of it");
  ITxtStream in(&rest, TxtStream::kSkipWhite);
  String word;
  in >> word;
  Buffer copy;
  in >> static_cast<FileBase&>(copy);
  // The copy starts right after the word, so the blank that ended it comes along, including what
  // the stream had read ahead.
  EXPECT_EQ(bytesOf(copy), " rest of it");
}

// A device that goes first leaves its streams detached, not dangling.
TEST(BvcStreams, ADeviceThatGoesLeavesItsStreamsDetached) {
  // Both streams are declared outside the block so that they outlive the Buffer, which serves one
  // input and one output stream at once.
  ITxtStream in;
  OTxtStream out;
  {
    Buffer buffer;
    in.attach(&buffer, true);
    out.attach(&buffer, true);
    // This text is still pending when the Buffer goes, so detaching also has to cope with
    // unflushed output.
    out << "kept";
  }
  EXPECT_EQ(in.device(), nullptr);
  EXPECT_EQ(out.device(), nullptr);
  EXPECT_EQ(in.get(), -1);
}

class FileStreamsTest : public ::testing::Test {
 protected:
  // Maps paths such as C:\lines.txt to files which the test can place and inspect through this
  // object.
  platform::WindowsRootForTest root_;
};

TEST_F(FileStreamsTest, LinesRoundTripAsCrLf) {
  {
    File file("C:\\lines.txt");
    // Declared after the File, the stream is destroyed first and can still flush into it.
    OTxtStream out(&file);
    out << "first" << endl << "second " << 2 << endl;
  }
  EXPECT_EQ(root_.contents("lines.txt"), "first\r\nsecond 2\r\n");
  File file("C:\\lines.txt");
  ITxtStream in(&file);
  String line;
  in.readLine(line);
  EXPECT_EQ(line, "first");
  in.readLine(line);
  EXPECT_EQ(line, "second 2");
  // The final line end does not open another empty line, so the third read meets the end and
  // fails.
  in.readLine(line);
  EXPECT_TRUE(in.failed());
}

// One stream read from one File, then another, then the first again: the
// first continues where the stream stopped, though its CRs were dropped.
TEST_F(FileStreamsTest, AStreamHandedFromOneFileToAnother) {
  root_.put("a.txt", "a1\r\na2\r\na3\r\n");
  root_.put("b.txt", "b1\r\nb2\r\n");
  File a("C:\\a.txt");
  File b("C:\\b.txt");
  ITxtStream in(&a);
  String line;
  in.readLine(line);
  EXPECT_EQ(line, "a1");
  // Leaving the file must set it behind "a1\r\n", byte 4, although the stream delivered or dropped
  // only three characters after the CR was removed. Counting characters alone would land one byte
  // short for each line.
  in.attach(&b, true);
  in.readLine(line);
  EXPECT_EQ(line, "b1");
  in.attach(&a, true);
  in.readLine(line);
  EXPECT_EQ(line, "a2");
  in.readLine(line);
  EXPECT_EQ(line, "a3");
  // The second file, too, kept its own place while the stream was reading the first.
  in.attach(&b, true);
  in.readLine(line);
  EXPECT_EQ(line, "b2");
}

// A binary stream reads ahead in blocks of 16 KiB; when it leaves its file,
// the file stands right after what the stream delivered.
TEST_F(FileStreamsTest, ABinaryStreamGivesBackItsReadAheadWhenItDetaches) {
  std::string bytes(40000, '\0');
  // The step of 7 makes neighbouring bytes differ, so a position off by one shows in the value;
  // byte 4 is 28.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  root_.put("data.bin", bytes);
  File file("C:\\data.bin");
  {
    IBinStream in(&file);
    std::uint32_t first = 0;
    in >> first;
    // One block of 16384 bytes was fetched for a value of 4.
    EXPECT_EQ(in.unreadBytes() + 4, 16384u);
  }
  // The file itself had advanced by the whole block; the stream's destructor moved it back to the
  // first undelivered byte.
  EXPECT_EQ(file.tell(), 4);
  char next = 0;
  ASSERT_EQ(file.read(&next, 1), 1u);
  EXPECT_EQ(next, bytes[4]);
}

}  // namespace
}  // namespace BVC
