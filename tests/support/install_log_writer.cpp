// The test-side writer of install logs and language files.
#include "support/install_log_writer.h"

#include <cstring>

namespace torvik_test {
namespace {

// Overwrites four bytes that must already exist, in the host's byte order; the string never grows
// here.
void put32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

std::string le32(uint32_t value) {
  std::string bytes(4, '\0');
  put32(bytes, 0, value);
  return bytes;
}

}  // namespace

void putField(std::string& payload, std::size_t offset, std::size_t chars, const std::u16string& text) {
  // A longer text is cut to the field and gets no NUL; a shorter one is ended by the zeros the
  // payload was filled with. Each unit takes two bytes, so the payload must reach offset + chars *
  // 2.
  const std::size_t units = std::min(text.size(), chars);
  std::memcpy(&payload[offset], text.data(), units * 2);
}

// The header is 116 zero bytes with three values set; the word at 112 is its last four bytes, so
// whatever is appended next starts at 116.
InstallLogWriter::InstallLogWriter(uint8_t flags, uint32_t word, uint32_t marker) : bytes_(116, '\0') {
  put32(bytes_, 84, marker);
  bytes_[88] = static_cast<char>(flags);
  put32(bytes_, 112, word);
}

// Appends at the current end, so it has to be called before any record for the image to stand
// directly behind the header.
InstallLogWriter& InstallLogWriter::library(const std::string& image) {
  put32(bytes_, 112, static_cast<uint32_t>(image.size()));
  bytes_ += image;
  return *this;
}

InstallLogWriter& InstallLogWriter::product(const std::u16string& name, const std::u16string& destination) {
  // 80 units take bytes 0 to 159 and 264 units the 528 from 160 on, which makes 688.
  std::string p = payload(688);
  putField(p, 0, 80, name);
  putField(p, 160, 264, destination);
  return record(2, p);
}

InstallLogWriter& InstallLogWriter::pathRecord(uint8_t type, const std::u16string& path) {
  std::string p = payload(520);
  putField(p, 0, 260, path);
  return record(type, p);
}

InstallLogWriter& InstallLogWriter::file(const std::u16string& path) { return pathRecord(3, path); }

InstallLogWriter& InstallLogWriter::systemFile(const std::u16string& path) { return pathRecord(4, path); }

InstallLogWriter& InstallLogWriter::directory(const std::u16string& path) { return pathRecord(5, path); }

InstallLogWriter& InstallLogWriter::registryValue(int8_t root, const std::u16string& key, const std::u16string& value) {
  // Two single bytes, then 263 units up to 528 and 774 units up to 2076: the fields fill the
  // payload without a gap.
  std::string p = payload(2076);
  p[0] = static_cast<char>(root);
  p[1] = '\x5A';  // not interpreted
  putField(p, 2, 263, key);
  putField(p, 528, 774, value);
  return record(7, p);
}

InstallLogWriter& InstallLogWriter::iniEntry(uint32_t base, const std::u16string& file, const std::u16string& section,
                                             const std::u16string& key) {
  // The fields start at 4, 524 and 1044; the last one's 522 units end at 2088.
  std::string p = payload(2088);
  put32(p, 0, base);
  putField(p, 4, 260, file);
  putField(p, 524, 260, section);
  putField(p, 1044, 522, key);
  return record(8, p);
}

InstallLogWriter& InstallLogWriter::customRun(const std::u16string& program, const std::u16string& parameters) {
  std::string p = payload(1040);
  putField(p, 0, 260, program);
  putField(p, 520, 260, parameters);
  return record(9, p);
}

InstallLogWriter& InstallLogWriter::record(uint8_t type, const std::string& payload) {
  std::string head(8, '\0');
  head[0] = static_cast<char>(type);
  head[1] = '\x11';  // not interpreted
  // The length counts the payload only, not the 8 bytes of the head. It is taken from the payload
  // itself, so a record with a false length has to be built through raw().
  put32(head, 4, static_cast<uint32_t>(payload.size()));
  bytes_ += head + payload;
  return *this;
}

InstallLogWriter& InstallLogWriter::raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

std::string languageFile(const std::vector<std::pair<std::string, std::u16string>>& entries, int64_t count) {
  std::string bytes(904, '\0');
  std::memcpy(&bytes[0], "Packrun language file", 21);
  std::memcpy(&bytes[128], "Deutsch", 7);
  // Any negative count means the real number of entries; another value lets the header disagree
  // with the entries that follow.
  put32(bytes, 896, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(entries.size()));
  put32(bytes, 900, 0x0407);
  for (const auto& [key, text] : entries) {
    // The key's length is in bytes but the text's in UTF-16 units: key "Ok" with text "Ja" takes 4
    // + 2 + 4 + 4 = 14 bytes.
    bytes += le32(static_cast<uint32_t>(key.size())) + key + le32(static_cast<uint32_t>(text.size()));
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  }
  return bytes;
}

}  // namespace torvik_test
