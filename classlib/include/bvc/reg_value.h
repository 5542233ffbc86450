// RegValue: one value of a registry key, read once and cached; changed data
// is written when the object is destroyed (or by write).
#pragma once

#include <bvc/reg_key.h>
#include <bvc/string.h>

#include <cstdint>
#include <vector>

namespace BVC {

class RegValue {
 public:
  // State bits.
  static constexpr std::uint8_t kExists = 0x01;
  static constexpr std::uint8_t kReadAttempted = 0x02;
  static constexpr std::uint8_t kChanged = 0x04;  // not yet written

  // Value types that a read keeps; any other type reads as 0.
  static constexpr std::uint32_t kText = 1;
  static constexpr std::uint32_t kExpandableText = 2;
  static constexpr std::uint32_t kBinary = 3;
  static constexpr std::uint32_t kDword = 4;
  static constexpr std::uint32_t kTextList = 7;

  // A value with more data than this counts as missing.
  static constexpr std::uint32_t kMaxReadBytes = 4096;

  RegValue(const RegKey& key, const String& name);
  RegValue(const RegValue&) = default;
  RegValue& operator=(const RegValue&) = default;
  RegValue& assign(const RegValue& other) { return *this = other; }
  // Writes changed data and throws XRegistry when the store refuses it;
  // while another exception unwinds the stack the failure is dropped, since
  // a second exception would end the program.
  ~RegValue() noexcept(false);

  bool exists();
  // The number of a 32-bit value, else 0.
  std::uint32_t getDword();
  // The text of a text or expandable text value, else null.
  const char* getString();
  // The data (always followed by a NUL that size does not count), or null.
  const unsigned char* getData();
  std::uint32_t type();
  std::uint32_t size();

  void setDword(std::uint32_t number);
  // count 0: the text and its NUL as a text value; else exactly count bytes
  // as a text list.
  void setString(const char* text, std::uint32_t count = 0);
  void setData(std::uint32_t type, const void* bytes, std::uint32_t size);

  // Deletes the value; 0, or the store's error number.
  std::int32_t remove();
  // Reads the value from the store once (not after a change).
  void read();
  // Writes changed data, making missing keys; throws XRegistry on failure.
  void write();

  const String& name() const { return name_; }
  RegKey& key() { return key_; }
  std::uint8_t state() const { return state_; }

 private:
  RegKey key_;
  String name_;
  std::uint8_t state_ = 0;
  std::uint32_t type_ = 0;
  std::vector<unsigned char> data_;  // the data and a NUL behind it; empty when there is none
};

}  // namespace BVC
