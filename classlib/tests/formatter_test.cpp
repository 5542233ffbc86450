// Tests of the formatter: every conversion and prefix, abandoned
// conversions, sinks that refuse, bounded buffers and Strings.
#include <bvc/formatter.h>
#include <bvc/string.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace BVC {
namespace {

// Runs the formatter through its different outlets and compares the text and the returned count.
// Most cases go through fmt, which formats into a fixed buffer with strFormatV and also checks
// that the count equals the text's length; its output must therefore stay below 4096 characters
// and hold no NUL. The later tests reach the same conversions through a callback sink, a bounded
// buffer and String.
std::string fmt(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  const int count = strFormatV(buffer, format, args);
  va_end(args);
  EXPECT_EQ(count, static_cast<int>(std::string(buffer).size())) << format;
  return buffer;
}

struct Case {
  std::string actual;
  const char* expected;
};

// A failure is reported from this one place for all tables, so the index, counted from 0, is what
// leads back to the case.
void expectAll(const Case* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

// Some flags cancel others. A precision switches zero padding off, so "%08.3d" of 7 gives 007
// after five spaces; "+" wins over a space and "-" over "0". A negative "*" width means
// left-justified, and a negative "*" precision counts as none. The lowest integer is included
// because its magnitude does not fit a signed 32-bit value.
TEST(BvcFormatter, IntegerConversions) {
  const Case cases[] = {
      {fmt("%d", -5), "-5"},
      {fmt("%i", 42), "42"},
      {fmt("%u", -1), "4294967295"},
      {fmt("%x", 255), "ff"},
      {fmt("%X", 255), "FF"},
      {fmt("%#X", 255), "0XFF"},
      {fmt("%#x", 0), "0"},
      {fmt("%o", 8), "10"},
      {fmt("%#o", 8), "010"},
      {fmt("%#.3o", 8), "010"},
      {fmt("%05d", -42), "-0042"},
      {fmt("%-5d|", 42), "42   |"},
      {fmt("%+d", 0), "+0"},
      {fmt("% d", 7), " 7"},
      {fmt("%+ d", 7), "+7"},
      {fmt("% +d", 7), "+7"},
      {fmt("%+u", 7), "7"},
      {fmt("%.0d|", 0), "|"},
      {fmt("%5.0d|", 0), "     |"},
      {fmt("%.3d", 7), "007"},
      {fmt("%.3d", -7), "-007"},
      {fmt("%08.3d", 7), "     007"},
      {fmt("%*d|", -4, 1), "1   |"},
      {fmt("%*d|", 4, 1), "   1|"},
      {fmt("%.*d", 3, 5), "005"},
      {fmt("%.*d", -1, 5), "5"},
      {fmt("%#08x", 255), "0x0000ff"},
      {fmt("%-05d|", 3), "3    |"},
      {fmt("%d", INT32_MIN), "-2147483648"},
  };
  expectAll(cases, std::size(cases));
}

// The plain %d after a 64-bit value shows that the right amount of argument was consumed. %hd
// keeps the low 16 bits with their sign, so 0x12345678 gives 0x5678 = 22136. I8 does not cut the
// value: 300 stays 300 rather than 44.
TEST(BvcFormatter, SizePrefixes) {
  const Case cases[] = {
      {fmt("%Ld %d", 0x100000000LL, 5), "4294967296 5"},
      {fmt("%I64d %d", -0x100000000LL, 5), "-4294967296 5"},
      {fmt("%I64x", 0x123456789ABCDEFLL), "123456789abcdef"},
      {fmt("%Lu", -1LL), "18446744073709551615"},
      {fmt("%hd", 0x12345678), "22136"},
      {fmt("%hd", 0xFFFF), "-1"},
      {fmt("%hu", 0xFFFF), "65535"},
      {fmt("%I16x", 0x12345678), "5678"},
      {fmt("%I32d", -3), "-3"},
      {fmt("%I8d", 300), "300"},
      {fmt("%ld", -9), "-9"},
      {fmt("%Id", 4), "4"},  // an "I" of no known size is passed over
      {fmt("%Nd %Fd", 1, 2), "1 2"},
  };
  expectAll(cases, std::size(cases));
}

// Pointers take at least eight upper-case digits, more if the value needs them, and "#" adds no
// prefix. Wide characters are converted to the single-byte code page, where the euro sign is 0x80;
// %C and %S take wide arguments unless "h" makes them narrow.
TEST(BvcFormatter, PointerCharacterTextAndCount) {
  int counted = -1;
  short counted16 = -1;
  const Case cases[] = {
      {fmt("%p", reinterpret_cast<void*>(1244992)), "0012FF40"},
      {fmt("%#p", reinterpret_cast<void*>(1244992)), "0012FF40"},
      {fmt("%10p|", reinterpret_cast<void*>(0xAB)), "  000000AB|"},
      {fmt("%p", reinterpret_cast<void*>(0x123456789ALL)), "123456789A"},
      {fmt("%c%c", 'a', 0x142), "aB"},
      {fmt("%3c|%-3c|", 'x', 'y'), "  x|y  |"},
      {fmt("%lc", 0x20AC), "\x80"},
      {fmt("%C", 0xE4), "\xE4"},
      {fmt("%hC", 0x1E4), "\xE4"},  // narrow: the low byte
      {fmt("[%lc]", 0x4E2D), "[]"},  // not in the code page
      {fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
      {fmt("%.2s", "abc"), "ab"},
      {fmt("%5s|%-5s|", "ab", "cd"), "   ab|cd   |"},
      {fmt("%05s", "ab"), "   ab"},
      {fmt("%ls", u"Gr\u00FC\u00DFe \u20AC"), "Gr\xFC\xDF" "e \x80"},
      {fmt("%S", u"abc"), "abc"},
      {fmt("%hS", "narrow"), "narrow"},
      {fmt("%ls|", u"ok\u4E2Dnot"), "ok|"},  // stops at the first unconvertible character
      {fmt("%.3ls|%4ls|", u"abcdef", u"x"), "abc|   x|"},
      {fmt("%ls", static_cast<const char16_t*>(nullptr)), "(null)"},
      {fmt("abc%n", &counted), "abc"},
      {fmt("ab%hn", &counted16), "ab"},
      {fmt("100%%"), "100%"},
  };
  expectAll(cases, std::size(cases));
  // The counters are filled while the table above is built, so they can be checked only after it.
  // They start at -1 to show that %n really wrote.
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(counted16, 2);
}

// Once a conversion is abandoned, the format is copied from its percent sign to the end, and
// conversions after it are no longer carried out: "%d %w %d" converts only the first %d.
TEST(BvcFormatter, MalformedConversionsAreCopiedLiterally) {
  const Case cases[] = {
      {fmt("Value %f"), "Value %f"},         // no argument taken
      {fmt("%fd", 12), "12"},                // the float letter is passed over
      {fmt("Value %q end", 1), "Value %q end"},
      {fmt("ends in %"), "ends in %"},
      {fmt("%d and %5%", 1), "1 and %5%"},
      {fmt("%5+d", 1), "%5+d"},              // a flag after the width
      {fmt("%0-5d", 1), "%0-5d"},
      {fmt("%*5d", 3, 1), "%*5d"},           // a digit after a "*" width
      {fmt("%5*d", 3, 1), "%5*d"},
      {fmt("%.5.d", 1), "%.5.d"},
      {fmt("%l5d", 1), "%l5d"},              // a digit after a size prefix
      {fmt("%d%\xE4", 7), "7%\xE4"},         // a character above 127
      {fmt("a%\tb"), "a%\tb"},               // a character below 32
      {fmt("%d %w %d", 1, 2), "1 %w %d"},    // the output ends at the abandoned conversion
  };
  expectAll(cases, std::size(cases));
}

struct CountingSink {
  int calls = 0;
  // The number of the call to refuse; calls starts at 1 in the sink, so 0 refuses none.
  int fail_on_call = 0;
  std::string taken;
};

// Returns nonzero to go on and 0 to refuse. A refused chunk is counted in calls but not added to
// taken.
int countingSink(const char* chunk, int count, void* data) {
  auto* sink = static_cast<CountingSink*>(data);
  ++sink->calls;
  if (sink->calls == sink->fail_on_call) return 0;
  sink->taken.append(chunk, static_cast<std::size_t>(count));
  return 1;
}

int callFormat(CountingSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = formatPrintf(countingSink, &sink, format, args);
  va_end(args);
  return result;
}

// 1000 characters arrive as 512 + 488. A refusal turns the result into -1 and ends the calls, and
// an empty output does not call the sink at all.
TEST(BvcFormatter, SinkGetsChunksOfFiveHundredTwelve) {
  const std::string thousand(1000, 'x');
  CountingSink sink;
  EXPECT_EQ(callFormat(sink, "%s", thousand.c_str()), 1000);
  EXPECT_EQ(sink.calls, 2);
  EXPECT_EQ(sink.taken, thousand);

  CountingSink failing;
  failing.fail_on_call = 2;
  EXPECT_EQ(callFormat(failing, "%s", thousand.c_str()), -1);
  EXPECT_EQ(failing.calls, 2);

  CountingSink empty;
  EXPECT_EQ(callFormat(empty, ""), 0);
  EXPECT_EQ(empty.calls, 0);
}

// The result is the full length, whatever fits: "abcdef-12345" counts 12, while eight bytes hold
// seven characters and the NUL. A null buffer of size 0 can thus be used to measure.
TEST(BvcFormatter, BoundedBufferTruncatesAndTerminates) {
  char buffer[8];
  EXPECT_EQ(strFormatN(buffer, sizeof buffer, "%s-%d", "abcdef", 12345), 12);
  EXPECT_STREQ(buffer, "abcdef-");
  EXPECT_EQ(strFormatN(buffer, sizeof buffer, "%d", 42), 2);
  EXPECT_STREQ(buffer, "42");
  EXPECT_EQ(strFormatN(nullptr, 0, "%d", 12345), 5);
  const std::string long_text(2000, 'y');
  // 600 bytes let the cut fall in the second chunk, after 512 + 87 characters, so the limit must
  // hold across chunks.
  char small[600];
  EXPECT_EQ(strFormatN(small, sizeof small, "%s", long_text.c_str()), 2000);
  EXPECT_EQ(std::string(small), long_text.substr(0, 599));
}

// After formatting, the capacity equals the length exactly, without the terminating NUL: 40000
// characters and two brackets give 40002.
TEST(BvcStringFormat, GrowsPastTheReserveAndShrinks) {
  String s;
  s.format("%s=%d", "x", 5);
  EXPECT_STREQ(s.text(), "x=5");
  EXPECT_EQ(s.capacity(), 3u);
  const std::string big(40000, 'z');
  s.format("[%s]", big.c_str());
  EXPECT_EQ(s.length(), 40002u);
  EXPECT_EQ(s.capacity(), 40002u);
  EXPECT_EQ(std::string(s.text()), "[" + big + "]");
}

// The old text must stay readable until the new one is complete, since both arguments point into
// it. The copy made beforehand must not change either.
TEST(BvcStringFormat, ArgumentsMayComeFromTheStringItself) {
  String s("abc");
  const String shared(s);
  s.format("%s-%s", s.text(), s.text());
  EXPECT_STREQ(s.text(), "abc-abc");
  EXPECT_STREQ(shared.text(), "abc");
  EXPECT_STREQ(formatString("%05.1d|%s", 3, "t").text(), "    3|t");
}

// The 64-bit values do not fit in 32 bits, so a shortened argument would show. Hex texts are lower
// case and have no prefix.
TEST(BvcStringFormat, NumberTexts) {
  EXPECT_STREQ(intToString(-12).text(), "-12");
  EXPECT_STREQ(hexToString(0xBEEF).text(), "beef");
  EXPECT_STREQ(int64ToString(-5000000000LL).text(), "-5000000000");
  EXPECT_STREQ(hex64ToString(0xFFFFFFFFFFull).text(), "ffffffffff");
}

}  // namespace
}  // namespace BVC
