// The formatter's per-call state: the 512-character chunk on the stack, the
// sink it is handed to, the running total and the failure mark; and the
// conversion being read.
#pragma once

#include <bvc/formatter.h>

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace BVC::detail {

class FormatOutput {
 public:
  static constexpr int kChunkSize = 512;

  FormatOutput(FormatSink sink, void* sink_data) : sink_(sink), sink_data_(sink_data) {}

  // formatPutChar: adds one character, flushing first when the chunk is full.
  void put(char c) {
    if (fill_ == kChunkSize) flush();
    chunk_[fill_++] = c;
    ++total_;
  }
  void put(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) put(text[i]);
  }
  void putRepeated(char c, int count) {
    for (int i = 0; i < count; ++i) put(c);
  }
  // formatFlush: hands a non-empty chunk to the sink; a refusal marks the call failed.
  void flush() {
    if (fill_ == 0) return;
    if (sink_(chunk_, fill_, sink_data_) == 0) failed_ = true;
    fill_ = 0;
  }

  // What "%n" stores: the count so far, as far as an int holds it.
  int total() const { return total_ > INT_MAX ? INT_MAX : static_cast<int>(total_); }
  // -1 when a sink refused a chunk or the count does not fit an int.
  int result() const { return failed_ || total_ > INT_MAX ? -1 : static_cast<int>(total_); }

 private:
  char chunk_[kChunkSize];
  int fill_ = 0;
  FormatSink sink_;
  void* sink_data_;
  std::int64_t total_ = 0;
  bool failed_ = false;
};

// va_list is an array type on some platforms; wrapping it lets helpers take
// the argument list by reference and advance the caller's position.
struct FormatArgs {
  va_list list;
};

enum class ArgSize { kPlain, k16, k32, k64 };

struct Conversion {
  char sign = 0;  // '+', ' ' or none
  bool left = false;
  bool zero_pad = false;
  bool alternate = false;
  ArgSize size = ArgSize::kPlain;
  bool h_given = false;
  bool l_given = false;
  int width = -1;
  int precision = -1;
};

// One conversion letter with its argument; each returns nothing and prints
// through out.
void convertInteger(FormatOutput& out, const Conversion& conv, char letter, FormatArgs& args);
void convertPointer(FormatOutput& out, const Conversion& conv, FormatArgs& args);
void convertCharacter(FormatOutput& out, const Conversion& conv, char letter, FormatArgs& args);
void convertText(FormatOutput& out, const Conversion& conv, char letter, FormatArgs& args);

}  // namespace BVC::detail
