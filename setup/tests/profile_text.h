// Reading a profile from a text in memory and writing it back to one, for the
// tests of the profile and the INF dialect.
#pragma once

#include <velinst/profile.h>

#include <bvc/buffer.h>
#include <bvc/text_streams.h>

#include <string>

namespace velinst_test {

inline void readText(velinst::Profile& profile, const std::string& text) {
  BVC::Buffer buffer{BVC::String(text.c_str())};
  BVC::ITxtStream stream(&buffer);
  profile.read(stream);
}

inline std::string writtenText(const velinst::Profile& profile) {
  BVC::Buffer buffer;
  BVC::OTxtStream stream(&buffer);
  profile.write(stream);
  stream.flush();
  return std::string(buffer.data(), buffer.fillLevel());
}

// What an item holds, in one line: "int:16", "text:x", "naked:d", or "other".
inline std::string itemKind(const velinst::ProfileItem* item) {
  if (item == nullptr) return "none";
  if (dynamic_cast<const velinst::ProfileIntItem*>(item) != nullptr) return "int:" + std::string(item->valueText().text());
  if (dynamic_cast<const velinst::ProfileStringItem*>(item) != nullptr) return "text:" + std::string(item->valueText().text());
  if (dynamic_cast<const velinst::ProfileNakedItem*>(item) != nullptr) return "naked:" + std::string(item->key().text());
  return "other";
}

}  // namespace velinst_test
