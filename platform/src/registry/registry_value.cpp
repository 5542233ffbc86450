// Registry values in the byte form Windows keeps them in.
#include "platform/registry.h"

namespace platform {

// Builds registry values as a type number plus raw bytes and reads them back, and gives the hives
// their printed names. The builders add the terminators and lay numbers out in little-endian
// order; the readers return nullopt when the type does not fit. Text bytes are copied as they are,
// without a change of encoding.
std::string_view RegHiveName(RegHive hive) {
  switch (hive) {
    case RegHive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegHive::CurrentUser: return "HKEY_CURRENT_USER";
    case RegHive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegHive::Users: return "HKEY_USERS";
  }
  return "HKEY_UNKNOWN";
}

RegValueData RegValueData::String(std::string_view text) {
  RegValueData data{kRegSz, std::string(text)};
  data.bytes += '\0';
  return data;
}

RegValueData RegValueData::ExpandString(std::string_view text) {
  RegValueData data = String(text);
  data.type = kRegExpandSz;
  return data;
}

RegValueData RegValueData::Dword(uint32_t number) {
  RegValueData data{kRegDword, std::string(4, '\0')};
  // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
  for (std::size_t i = 0; i < 4; ++i) data.bytes[i] = static_cast<char>(number >> (8 * i) & 0xFF);
  return data;
}

RegValueData RegValueData::Binary(std::string_view bytes) { return {kRegBinary, std::string(bytes)}; }

RegValueData RegValueData::MultiString(const std::vector<std::string>& texts) {
  RegValueData data{kRegMultiSz, {}};
  for (const std::string& text : texts) {
    data.bytes += text;
    data.bytes += '\0';
  }
  // One more terminator closes the list: {"a", "bc"} becomes a\0bc\0\0, and an empty list a single
  // \0.
  data.bytes += '\0';
  return data;
}

std::optional<std::string> RegValueData::AsString() const {
  if (type != kRegSz && type != kRegExpandSz) return std::nullopt;
  // If the data has no terminator, find gives npos and substr keeps all the bytes.
  return bytes.substr(0, bytes.find('\0'));
}

std::optional<uint32_t> RegValueData::AsDword() const {
  if (type != kRegDword || bytes.size() != 4) return std::nullopt;
  uint32_t number = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Going through unsigned char keeps a byte such as 0x80 from being sign-extended over the
    // higher bytes where char is signed.
    number |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return number;
}

std::optional<std::vector<std::string>> RegValueData::AsMultiString() const {
  if (type != kRegMultiSz) return std::nullopt;
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    // An empty text marks the end of the list; bytes behind it are ignored.
    if (end == start) break;
    texts.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

}  // namespace platform
