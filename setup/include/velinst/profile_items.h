// The items of a profile section: the key of one line and, by the item's
// type, its value (none, a number, a text, or a record of the INF dialect).
#pragma once

#include <bvc/buffer.h>
#include <bvc/string.h>
#include <bvc/text_streams.h>

#include <cstdint>

namespace velinst {

class ProfileItem {
 public:
  explicit ProfileItem(const BVC::String& key) : key_(key) {}
  ProfileItem(const ProfileItem&) = delete;
  ProfileItem& operator=(const ProfileItem&) = delete;
  virtual ~ProfileItem() = default;

  // The value as it is written; empty for an item without a value.
  virtual BVC::String valueText() const { return {}; }
  // The whole line: what decides whether two items of a section are the same line.
  virtual BVC::String lineText() const = 0;
  virtual void write(BVC::OTxtStream& stream) const = 0;

  const BVC::String& key() const { return key_; }

 private:
  BVC::String key_;
};

// A line without a value: only its key.
class ProfileNakedItem final : public ProfileItem {
 public:
  using ProfileItem::ProfileItem;
  BVC::String lineText() const override { return key(); }
  void write(BVC::OTxtStream& stream) const override { stream << key(); }
};

// A line whose value is a T, written by the text stream's operator<<.
template <class T>
class _ProfileItem : public ProfileItem {
 public:
  // With owns set the item deletes the value when it goes.
  _ProfileItem(const BVC::String& key, T* value, bool owns) : ProfileItem(key), value_(value), owns_(owns) {}
  ~_ProfileItem() override {
    if (owns_) delete value_;
  }

  T& value() const { return *value_; }

  BVC::String valueText() const override;
  BVC::String lineText() const override { return key().isEmpty() ? valueText() : key() + "=" + valueText(); }
  void write(BVC::OTxtStream& stream) const override {
    if (!key().isEmpty()) stream << key() << "=";
    stream << *value_;
  }

 private:
  T* value_;
  bool owns_;
};

// The text a value writes itself as through a text stream.
template <class T>
BVC::String writtenText(const T& value) {
  BVC::Buffer buffer;
  BVC::OTxtStream stream(&buffer);
  stream << value;
  stream.flush();
  return BVC::String(buffer.data(), static_cast<std::int32_t>(buffer.fillLevel()));
}

template <class T>
BVC::String _ProfileItem<T>::valueText() const {
  return writtenText(*value_);
}

// A number, written in decimal with its sign.
class ProfileIntItem final : public _ProfileItem<std::int32_t> {
 public:
  ProfileIntItem(const BVC::String& key, std::int32_t number)
      : _ProfileItem<std::int32_t>(key, &number_, false), number_(number) {}
  // Faster than the stream, with the same text.
  BVC::String valueText() const override { return BVC::intToString(number_); }

 private:
  std::int32_t number_;
};

// A text, written as it is, without quotes.
class ProfileStringItem final : public _ProfileItem<BVC::String> {
 public:
  ProfileStringItem(const BVC::String& key, const BVC::String& text)
      : _ProfileItem<BVC::String>(key, &text_, false), text_(text) {}
  BVC::String valueText() const override { return text_; }

 private:
  BVC::String text_;
};

}  // namespace velinst
