// Writing cabinets that store their files uncompressed: one folder, its
// bytes cut into data blocks of 32 KB, no checksums (the format allows 0).
#include <velinst/cabinet.h>

#include <cstring>

namespace velinst {
namespace {

constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kFolderBytes = 8;
constexpr std::size_t kFileBytes = 16;  // before the name and its NUL
constexpr std::size_t kDataHeaderBytes = 8;
constexpr std::size_t kBlockBytes = 32768;
constexpr std::uint64_t kMaxFolderBytes = 0x7FFF8000;  // the most one folder may hold
constexpr std::uint16_t kArchiveAttribute = 0x20;
constexpr std::uint16_t kDate1980 = 0x21;  // 1 January 1980 in the DOS date form

void put16(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}

void put32(std::string& bytes, std::uint32_t value) {
  put16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string StoredCabinetBytes(const std::vector<CabinetEntry>& entries) {
  std::uint64_t dataBytes = 0;
  std::size_t fileTableBytes = 0;
  for (const CabinetEntry& entry : entries) {
    if (entry.name.empty() || entry.name.size() > 255 || entry.name.find('\0') != std::string::npos) return {};
    dataBytes += entry.bytes.size();
    fileTableBytes += kFileBytes + entry.name.size() + 1;
  }
  const std::uint64_t blocks = (dataBytes + kBlockBytes - 1) / kBlockBytes;
  if (entries.size() > 0xFFFF || dataBytes > kMaxFolderBytes || blocks > 0xFFFF) return {};
  const std::uint64_t total = kHeaderBytes + kFolderBytes + fileTableBytes + blocks * kDataHeaderBytes + dataBytes;

  std::string cabinet;
  cabinet.reserve(static_cast<std::size_t>(total));
  cabinet += "MSCF";
  put32(cabinet, 0);
  put32(cabinet, static_cast<std::uint32_t>(total));
  put32(cabinet, 0);
  put32(cabinet, static_cast<std::uint32_t>(kHeaderBytes + kFolderBytes));  // the first file entry
  put32(cabinet, 0);
  cabinet += '\x03';  // format version 1.3
  cabinet += '\x01';
  put16(cabinet, 1);  // folders
  put16(cabinet, static_cast<std::uint16_t>(entries.size()));
  put16(cabinet, 0);  // flags: no reserved fields, no neighbouring cabinets
  put16(cabinet, 0);  // set id
  put16(cabinet, 0);  // number in the set

  put32(cabinet, static_cast<std::uint32_t>(kHeaderBytes + kFolderBytes + fileTableBytes));  // the first data block
  put16(cabinet, static_cast<std::uint16_t>(blocks));
  put16(cabinet, 0);  // stored, no compression

  std::uint32_t offset = 0;
  for (const CabinetEntry& entry : entries) {
    put32(cabinet, static_cast<std::uint32_t>(entry.bytes.size()));
    put32(cabinet, offset);
    put16(cabinet, 0);  // folder 0
    put16(cabinet, kDate1980);
    put16(cabinet, 0);  // time
    put16(cabinet, kArchiveAttribute);
    cabinet += entry.name;
    cabinet += '\0';
    offset += static_cast<std::uint32_t>(entry.bytes.size());
  }

  std::string data;
  data.reserve(static_cast<std::size_t>(dataBytes));
  for (const CabinetEntry& entry : entries) data += entry.bytes;
  for (std::size_t at = 0; at < data.size(); at += kBlockBytes) {
    const std::size_t count = std::min(kBlockBytes, data.size() - at);
    put32(cabinet, 0);  // no checksum
    put16(cabinet, static_cast<std::uint16_t>(count));
    put16(cabinet, static_cast<std::uint16_t>(count));
    cabinet.append(data, at, count);
  }
  return cabinet;
}

}  // namespace velinst
