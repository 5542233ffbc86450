// The drill reader: the program body between "%" and "M30", its T, X and Y
// words, and the completion of coordinate digits of data format 1.
#include "job/readers/drill_reader.h"

#include <string>
#include <string_view>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"

namespace {

constexpr std::size_t kTokenSize = 35;
constexpr std::size_t kListingLimit = 1000;
// Data format 1 completes coordinates with trailing zeros to this many digits.
constexpr std::size_t kFormat1Digits = 5;

struct TDrillReader {
  std::string token;    // the line, or a piece of it, without blanks
  std::string carried;  // a word cut at the end of the previous piece
  std::string listing;  // the raw text read for the token
  bool inBody = false;
  int32_t lastX = 0;
  int32_t lastY = 0;
};
TDrillReader gDrill;

bool IsAsciiLetter(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void AppendListing(int32_t c) {
  if (gDrill.listing.size() < kListingLimit) gDrill.listing.push_back(static_cast<char>(c));
}

// A full piece that ends inside a word whose number goes on in the next
// piece gives that word to the next piece, so a coordinate is never cut in two.
void CarryCutWord() {
  TDrillReader& r = gDrill;
  int32_t c = NextReaderChar();
  while (c == ' ') {
    AppendListing(c);
    c = NextReaderChar();
  }
  UngetReaderChar(c);
  if (!IsNumberChar(c)) return;
  std::size_t start = r.token.size();
  while (start > 0 && IsNumberChar(static_cast<unsigned char>(r.token[start - 1]))) --start;
  if (start == 0 || !IsAsciiLetter(static_cast<unsigned char>(r.token[start - 1]))) return;
  --start;
  if (start == 0) return;  // a word as long as the piece cannot be carried
  r.carried = r.token.substr(start);
  r.token.resize(start);
}

// 0 at the end of the input, else 1. A last line without line feed is a
// line like the others: its hole must not be lost.
int32_t DrillReadLine() {
  TDrillReader& r = gDrill;
  r.token = r.carried;
  r.carried.clear();
  r.listing.clear();
  for (;;) {
    const int32_t c = NextReaderChar();
    if (c == 0) return r.token.empty() && r.listing.empty() ? 0 : 1;
    if (c == '\n') return 1;
    AppendListing(c);
    if (c == ' ') continue;
    r.token.push_back(static_cast<char>(c));
    if (r.token.size() >= kTokenSize) {
      CarryCutWord();
      return 1;
    }
  }
}

// The coordinate of a number text (points dropped); data format 1 completes
// the digits with trailing zeros. A sign does not count as a digit.
int32_t Coordinate(std::string number) {
  std::erase(number, '.');
  if (gParamTable[param::SP].value == dfDrill1) {
    const std::size_t sign = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
    if (number.size() < kFormat1Digits + sign) number.append(kFormat1Digits + sign - number.size(), '0');
  }
  return ParseInteger(number);
}

bool StartsWithM30(std::string_view token) {
  return token.size() >= 3 && (token[0] == 'M' || token[0] == 'm') && token[1] == '3' && token[2] == '0';
}

void ExecuteBodyLine(std::string_view line) {
  TDrillReader& r = gDrill;
  bool toolGiven = false;
  bool xGiven = false;
  bool yGiven = false;
  int32_t tool = 0;
  int32_t x = r.lastX;
  int32_t y = r.lastY;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // Any other character makes the line select nothing and drill nothing.
    if (letter != 'T' && letter != 'X' && letter != 'Y') return;
    std::size_t end = i + 1;
    while (end < line.size() && IsNumberChar(static_cast<unsigned char>(line[end]))) ++end;
    const std::string number(line.substr(i + 1, end - i - 1));
    if (letter == 'T') {
      tool = ParseInteger(number);
      toolGiven = true;
    } else if (letter == 'X') {
      x = Coordinate(number);
      xGiven = true;
    } else {
      y = Coordinate(number);
      yGiven = true;
    }
    i = end;
  }
  if (toolGiven) SelectTool(tool);
  if (xGiven || yGiven) {
    r.lastX = x;
    r.lastY = y;
    AddLineXY(x, y);
    PenDown();
    PenUp();
  }
}

}  // namespace

void DrillInit() {
  gDrill = TDrillReader{};
  EnableTransformByParams();
  StartNcListing();
}

int32_t DrillNext() {
  TDrillReader& r = gDrill;
  if (DrillReadLine() == 0) {
    CloseNcListing();
    gReaderAtEnd = 1;
    return 0;
  }
  WriteNumberedListingLine(r.listing);
  std::string_view token = r.token;
  if (!r.inBody) {
    if (token.empty() || token[0] != '%') return 1;  // header: tool table, format lines
    r.inBody = true;
    while (!token.empty() && token[0] == '%') token.remove_prefix(1);
  } else if (StartsWithM30(token)) {
    r.inBody = false;
    return 1;
  }
  ExecuteBodyLine(token);
  return 1;
}
