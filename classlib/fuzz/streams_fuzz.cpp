// Fuzz target of the stream readers: any bytes read as text items (numbers,
// words, lines) and as binary texts must be read without a fault and
// without reading outside the buffers.
#include <bvc/bin_streams.h>
#include <bvc/buffer.h>
#include <bvc/text_streams.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace BVC;
  Buffer text(const_cast<char*>(reinterpret_cast<const char*>(data)), static_cast<std::int32_t>(size),
              static_cast<std::int32_t>(size));
  ITxtStream in(&text, TxtStream::kSkipWhite);
  for (int item = 0; item < 64 && !in.atEnd(); ++item) {
    in.clearState(Ios::kFail);
    std::int32_t integer = 0;
    std::uint64_t large = 0;
    double number = 0;
    float single = 0;
    char word[8];
    char line[16];
    String text_word;
    String text_line;
    switch (item % 7) {
      case 0: in >> integer; break;
      case 1: in >> hex >> large >> dec; break;
      case 2: in >> number; break;
      case 3: in >> single; break;
      case 4: in >> word >> text_word; break;
      case 5: in.getLine(line, sizeof line); break;
      default: in.readLine(text_line); break;
    }
  }
  Buffer binary(const_cast<char*>(reinterpret_cast<const char*>(data)), static_cast<std::int32_t>(size),
                static_cast<std::int32_t>(size));
  IBinStream records(&binary);
  for (int item = 0; item < 64 && !records.failed(); ++item) {
    String text_item;
    std::uint16_t word = 0;
    records >> text_item >> word;
  }
  return 0;
}
