// Writes install logs and language files as the outside installer does, for
// the tests: records with their fixed payloads, and damage on request.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvik_test {

class InstallLogWriter {
 public:
  // flags: bit 0/1 unregistration, bit 2 language files; word at offset 112.
  explicit InstallLogWriter(uint8_t flags = 0, uint32_t word = 0, uint32_t marker = 512);

  // An embedded language library after the header (sets the word to its size).
  InstallLogWriter& library(const std::string& image);
  InstallLogWriter& product(const std::u16string& name, const std::u16string& destination);
  InstallLogWriter& file(const std::u16string& path);
  InstallLogWriter& systemFile(const std::u16string& path);
  InstallLogWriter& directory(const std::u16string& path);
  InstallLogWriter& registryValue(int8_t root, const std::u16string& key, const std::u16string& value);
  InstallLogWriter& iniEntry(uint32_t base, const std::u16string& file, const std::u16string& section,
                             const std::u16string& key);
  InstallLogWriter& customRun(const std::u16string& program, const std::u16string& parameters);
  // A record of any type with the payload as given and its length.
  InstallLogWriter& record(uint8_t type, const std::string& payload);
  InstallLogWriter& raw(const std::string& bytes);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string payload(uint32_t size) const { return std::string(size, '\0'); }
  InstallLogWriter& pathRecord(uint8_t type, const std::u16string& path);
  std::string bytes_;
};

// A text put into a fixed field of chars characters: a text that fills the
// field leaves no room for its NUL (an over-long field).
void putField(std::string& payload, std::size_t offset, std::size_t chars, const std::u16string& text);

// A .UDB language file with these entries; count overrides N when not -1.
std::string languageFile(const std::vector<std::pair<std::string, std::u16string>>& entries, int64_t count = -1);

}  // namespace torvik_test
