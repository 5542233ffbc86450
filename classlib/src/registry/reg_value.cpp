// RegValue: reading once, changing in memory, writing on destruction.
#include <bvc/reg_value.h>
#include <bvc/text_functions.h>

#include <exception>

#include "registry/reg_store.h"

namespace BVC {
namespace {

// A type outside the five handled ones becomes 0. read() still keeps the bytes, so getData() and
// size() work while getString() gives null and getDword() gives 0.
std::uint32_t keptType(std::uint32_t type) {
  switch (type) {
    case RegValue::kText:
    case RegValue::kExpandableText:
    case RegValue::kBinary:
    case RegValue::kDword:
    case RegValue::kTextList:
      return type;
    default:
      return 0;
  }
}

}  // namespace

RegValue::RegValue(const RegKey& key, const String& name) : key_(key), name_(name) {}

RegValue::~RegValue() noexcept(false) {
  // An exception that leaves a destructor during unwinding would end the program, so a failed
  // write is reported only when no other exception is under way.
  if (std::uncaught_exceptions() == 0) {
    write();
    return;
  }
  try {
    write();
  } catch (...) {  // NOLINT(bugprone-empty-catch): the exception already in flight is the one to report
  }
}

void RegValue::read() {
  // Reads at most once, and not over data set in memory. A failed attempt counts too: a value that
  // appears in the store later is not noticed by this object.
  if ((state_ & (kReadAttempted | kChanged)) != 0) return;
  state_ |= kReadAttempted;
  if (!key_.open(false)) return;
  const auto location = reg_store::locate(key_);
  platform::RegValueData value;
  // A value larger than kMaxReadBytes is treated like a missing one: exists() stays false and no
  // data is kept.
  if (reg_store::store().QueryValue(location->hive, location->path, name_.text(), value) != platform::RegResult::Ok ||
      value.bytes.size() > kMaxReadBytes) {
    return;
  }
  type_ = keptType(value.type);
  data_.assign(value.bytes.begin(), value.bytes.end());
  // The extra 0 ends the text that getString() hands out. It is not part of the value: for 4 bytes
  // read, data_ holds 5, size() gives 4 and write() stores 4.
  data_.push_back(0);
  state_ |= kExists;
}

void RegValue::write() {
  if ((state_ & kChanged) == 0) return;
  key_.open(true);
  const auto location = reg_store::locate(key_);
  platform::RegValueData value;
  value.type = type_;
  value.bytes.assign(data_.begin(), data_.end() - (data_.empty() ? 0 : 1));
  const platform::RegResult result = reg_store::store().SetValue(location->hive, location->path, name_.text(), value);
  if (result != platform::RegResult::Ok) reg_store::fail("Cannot write registry data '%s'", name_, 0x10134000, result);
  // Reached only after success. A failed write throws before this and leaves kChanged set, so the
  // destructor tries again.
  state_ &= static_cast<std::uint8_t>(~kChanged);
}

bool RegValue::exists() {
  read();
  return (state_ & kExists) != 0;
}

std::uint32_t RegValue::getDword() {
  read();
  if (type_ != kDword) return 0;
  // Little-endian, as the store keeps numbers; a short value counts its missing bytes as 0.
  std::uint32_t number = 0;
  // Bytes 0x34 and 0x12 alone give 0x1234.
  for (std::uint32_t i = 0; i < 4 && i < size(); ++i) number |= static_cast<std::uint32_t>(data_[i]) << (8 * i);
  return number;
}

// Gives null for other types and for a missing value. The pointer leads into data_, so a later set
// call or remove() makes it invalid.
const char* RegValue::getString() {
  read();
  if (type_ != kText && type_ != kExpandableText) return nullptr;
  return reinterpret_cast<const char*>(data_.data());
}

const unsigned char* RegValue::getData() {
  read();
  // An existing value of no bytes still holds the added 0, so it gives a pointer with size() 0,
  // whereas null means there is no data.
  return data_.empty() ? nullptr : data_.data();
}

std::uint32_t RegValue::type() {
  read();
  return type_;
}

std::uint32_t RegValue::size() {
  read();
  return data_.empty() ? 0 : static_cast<std::uint32_t>(data_.size() - 1);
}

void RegValue::setDword(std::uint32_t number) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                                  static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24)};
  setData(kDword, bytes, 4);
}

// With count 0 the text is stored with its closing NUL, so "abc" becomes 4 bytes of kText.
// Otherwise exactly count bytes are stored as kTextList, and the caller supplies the NULs between
// and after the entries.
void RegValue::setString(const char* text, std::uint32_t count) {
  if (count == 0) {
    setData(kText, text != nullptr ? text : "", static_cast<std::uint32_t>(strLength(text) + 1));
  } else {
    setData(kTextList, text, count);
  }
}

void RegValue::setData(std::uint32_t type, const void* bytes, std::uint32_t size) {
  const auto* first = static_cast<const unsigned char*>(bytes);
  // Null bytes count as no data, whatever size says.
  data_.assign(first, first + (first != nullptr ? size : 0));
  data_.push_back(0);
  type_ = type;
  // kReadAttempted keeps a later getter from loading the store's old value over the new one;
  // kChanged makes write() or the destructor store it.
  state_ |= kExists | kReadAttempted | kChanged;
}

std::int32_t RegValue::remove() {
  // Dropping kChanged keeps the destructor from writing the value back after its deletion. With
  // kReadAttempted set, the getters report it as missing without asking the store.
  state_ = static_cast<std::uint8_t>((state_ & ~(kChanged | kExists)) | kReadAttempted);
  type_ = 0;
  data_.clear();
  if (!key_.open(false)) return static_cast<std::int32_t>(platform::RegResult::NotFound);
  const auto location = reg_store::locate(key_);
  return static_cast<std::int32_t>(reg_store::store().DeleteValue(location->hive, location->path, name_.text()));
}

}  // namespace BVC
