// The class library's String and formatter against std::string and snprintf
// on the same work: copies, appends, ordering and formatting.
#include <bvc/formatter.h>
#include <bvc/string.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Measures string work in pairs of benchmarks, one for each library, with the same input, so a
// change to the text, arguments or format of one belongs in its partner too. Sources and operands
// are built before the timed loop, and what the loop makes is built anew in each pass. Each result
// goes to DoNotOptimize, or the compiler could drop the work being timed. This text, 74 characters
// long, is the shared input for copying, ordering and string formatting.
const char kLine[] = "C:\\Programme\\Brenvo\\RT\\Treiber\\vemrel.dll version 8.1.4 build 2217 (setup)";

void BM_StringCopy(benchmark::State& state) {
  const BVC::String source(kLine);
  for (auto _ : state) {
    BVC::String copy(source);  // shares the block: one increment
    benchmark::DoNotOptimize(copy.text());
  }
}
BENCHMARK(BM_StringCopy);

void BM_StdStringCopy(benchmark::State& state) {
  const std::string source(kLine);
  for (auto _ : state) {
    // At 74 characters the text is too long for the usual in-object buffer, so each copy allocates
    // and copies the bytes.
    std::string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdStringCopy);

// Exact growth reallocates on every piece unless the caller reserves.
void BM_StringAppendPieces(benchmark::State& state) {
  const auto pieces = state.range(0);
  const bool reserve = state.range(1) != 0;
  for (auto _ : state) {
    BVC::String text;
    if (reserve) text.reserve(static_cast<std::uint32_t>(pieces * 8));
    for (int64_t i = 0; i < pieces; ++i) text.appendText("section;", 8);
    benchmark::DoNotOptimize(text.text());
  }
}
// The pairs are piece count and reserve flag: {256, 1} reserves 256 * 8 = 2048 characters first,
// {256, 0} grows from empty.
BENCHMARK(BM_StringAppendPieces)->Args({16, 0})->Args({256, 0})->Args({256, 1});

void BM_StdStringAppendPieces(benchmark::State& state) {
  const auto pieces = state.range(0);
  const bool reserve = state.range(1) != 0;
  for (auto _ : state) {
    std::string text;
    if (reserve) text.reserve(static_cast<std::size_t>(pieces * 8));
    for (int64_t i = 0; i < pieces; ++i) text.append("section;", 8);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_StdStringAppendPieces)->Args({16, 0})->Args({256, 0})->Args({256, 1});

void BM_StringLess(benchmark::State& state) {
  const BVC::String a(kLine);
  BVC::String b(kLine);
  // Swaps the final ")" for "x", so the operands have equal length and differ only in the last
  // character.
  b.setLength(static_cast<std::int32_t>(b.length()) - 1);
  b.appendText("x");
  for (auto _ : state) benchmark::DoNotOptimize(a.less(b));
}
BENCHMARK(BM_StringLess);

void BM_StdStringLess(benchmark::State& state) {
  const std::string a(kLine);
  std::string b(kLine);
  b.back() = 'x';
  for (auto _ : state) benchmark::DoNotOptimize(a < b);
}
BENCHMARK(BM_StdStringLess);

void BM_FormatToBuffer(benchmark::State& state) {
  char buffer[256];
  for (auto _ : state) {
    BVC::strFormatN(buffer, sizeof buffer, "%s: EXCEPTION (%08X)! addr=%p line %-6d|%5.3d", "BV_openDriver",
                    0xC0000005u, static_cast<void*>(buffer), 2217, 42);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_FormatToBuffer);

void BM_SnprintfToBuffer(benchmark::State& state) {
  char buffer[256];
  for (auto _ : state) {
    // Here %-6d pads 2217 on the right to six places, and %5.3d turns 42 into 042 behind two
    // spaces.
    std::snprintf(buffer, sizeof buffer, "%s: EXCEPTION (%08X)! addr=%p line %-6d|%5.3d", "BV_openDriver",
                  0xC0000005u, static_cast<void*>(buffer), 2217, 42);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_SnprintfToBuffer);

void BM_FormatString(benchmark::State& state) {
  for (auto _ : state) {
    BVC::String text = BVC::formatString("[%s] %d of %d files, %s", "Copy", 17, 230, kLine);
    benchmark::DoNotOptimize(text.text());
  }
}
BENCHMARK(BM_FormatString);

void BM_SnprintfStdString(benchmark::State& state) {
  for (auto _ : state) {
    const char* format = "[%s] %d of %d files, %s";
    // With no buffer and size 0 this pass only measures: 24 characters plus the 74 of kLine give
    // 98.
    const int length = std::snprintf(nullptr, 0, format, "Copy", 17, 230, kLine);
    std::string text(static_cast<std::size_t>(length), '\0');
    // The size counts the terminator, so without the + 1 the last character would be cut off.
    std::snprintf(text.data(), text.size() + 1, format, "Copy", 17, 230, kLine);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_SnprintfStdString);

}  // namespace
