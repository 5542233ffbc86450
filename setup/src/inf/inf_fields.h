// The fields of an INF line: separated by ",", taken from the left one at a
// time; a missing field is empty and a number field that is no number is 0.
#pragma once

#include <velinst/number_text.h>

#include <bvc/string.h>

#include <cstdint>

namespace velinst {

class InfFields {
 public:
  explicit InfFields(const BVC::String& text) : rest_(text) {}

  BVC::String text() { return rest_.cutHead(",", true); }
  std::uint32_t number() { return static_cast<std::uint32_t>(readNumber(text().text())); }
  // What the fields taken so far left, commas included.
  const BVC::String& rest() const { return rest_; }

 private:
  BVC::String rest_;
};

// A list section's line as it was written: its key, and "=" and the value
// when it had one, so that no part of the line is lost.
inline BVC::String wholeLine(const BVC::String& key, const BVC::String& value) {
  return value.isEmpty() ? key : key + "=" + value;
}

}  // namespace velinst
