// FileTime: 100-ns units since 1 January 1601, with its calendar fields,
// local and UTC conversions and the English date text of version stamps.
#pragma once

#include <cstdint>

namespace BVC {

class FileTime {
 public:
  FileTime() = default;
  explicit FileTime(std::uint64_t value) : value_(value) {}
  // Calendar fields (month 1..12, day 1..31); 0 when they name no valid instant.
  FileTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour = 0, std::int32_t minute = 0,
           std::int32_t second = 0, std::int32_t millisecond = 0);

  static FileTime now();     // local time
  static FileTime nowUtc();
  // Reads "<month> <day> <year>" with the English abbreviations ("Oct 3 1990")
  // as that day at 00:00; 0 when the text does not match.
  static FileTime parse(const char* text);

  std::uint64_t value() const { return value_; }
  std::uint32_t low() const { return static_cast<std::uint32_t>(value_); }
  std::uint32_t high() const { return static_cast<std::uint32_t>(value_ >> 32); }

  // Calendar fields; all 0 for values past the last representable date.
  std::int32_t year() const;
  std::int32_t month() const;  // 1..12
  std::int32_t day() const;    // 1..31
  std::int32_t hour() const;
  std::int32_t minute() const;
  std::int32_t second() const;
  std::int32_t millisecond() const;
  std::int32_t dayOfWeek() const;  // 0 = Monday .. 6 = Sunday

  // Between UTC and the local time zone, with the offset that applies at that instant.
  FileTime toUtc() const;
  FileTime toLocal() const;

  bool equals(const FileTime& other) const { return value_ == other.value_; }
  // The high halves compare as signed 32-bit numbers, the low halves unsigned.
  bool less(const FileTime& other) const;

 private:
  std::uint64_t value_ = 0;
};

}  // namespace BVC
