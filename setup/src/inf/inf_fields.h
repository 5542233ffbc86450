// The fields of an INF line: separated by ",", taken from the left one at a
// time; a missing field is empty and a number field that is no number is 0.
#pragma once

#include <velinst/number_text.h>

#include <bvc/string.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <cstdint>

namespace velinst {

class InfFields {
 public:
  explicit InfFields(const BVC::String& text)
      : line_(text), at_(line_.text()), end_(line_.text() + line_.length()) {}

  BVC::String text() {
    const char* comma = std::find(at_, end_, ',');
    const BVC::String field(at_, comma);
    if (comma == end_) {
      at_ = end_;
    } else {
      // The rest reads to its first NUL, as a text taken after the comma does.
      at_ = comma + 1;
      end_ = at_ + BVC::strLengthN(at_, static_cast<std::size_t>(end_ - at_));
    }
    return field;
  }
  std::uint32_t number() { return static_cast<std::uint32_t>(readNumber(text().text())); }
  // What the fields taken so far left, commas included.
  BVC::String rest() const { return BVC::String(at_, end_); }

 private:
  // The fields are read off the line in place: a copy of the rest after each
  // field cost two blocks a field, on every line of a list section.
  BVC::String line_;
  const char* at_;
  const char* end_;
};

// A list section's line as it was written: its key, and "=" and the value
// when it had one, so that no part of the line is lost.
inline BVC::String wholeLine(const BVC::String& key, const BVC::String& value) {
  return value.isEmpty() ? key : key + "=" + value;
}

}  // namespace velinst
