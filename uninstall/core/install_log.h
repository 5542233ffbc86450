// The binary install log that the outside installer leaves beside the
// installed application: a 116-byte header, an optional embedded language
// library, then records of an 8-byte head and a payload. Little-endian;
// texts are UTF-16 ending with a NUL inside fixed fields.
//
//   header:  84 marker (512)   88 flags   112 word (.UDB selector or library size)
//   record:  0 type   4 payload length (used only to skip unknown types)
//
// Every field and payload is read within its record: a record that ends
// early or a text without its NUL in its field makes the record damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows_files.h"

namespace retrax {

inline constexpr uint32_t kInstallLogHeaderSize = 116;
inline constexpr uint32_t kInstallLogMarker = 512;
inline constexpr uint32_t kRecordHeadSize = 8;

struct InstallLogHeader {
  uint8_t flags = 0;
  uint32_t languageWord = 0;  // offset 112

  // Servers (.dll, .ocx) are unregistered only with bit 0 clear and bit 1 set.
  bool unregistrationAllowed() const { return (flags & 0x03) == 0x02; }
  bool textsFromLanguageFiles() const { return (flags & 0x04) != 0; }
};

// nullopt for fewer than 116 bytes or a marker other than 512.
std::optional<InstallLogHeader> parseInstallLogHeader(std::string_view bytes);

enum RecordType : uint8_t {
  RecordProduct = 2,
  RecordFile = 3,
  RecordSystemFile = 4,
  RecordDirectory = 5,
  RecordRegistryValue = 7,
  RecordIniEntry = 8,
  RecordCustomRun = 9,
};

// The payload size of a known type (which the reader takes, whatever the
// length field says), 0 for other types.
uint32_t fixedPayloadSize(uint8_t type);

// One record with the fields of its type; the others stay empty.
struct InstallLogRecord {
  uint8_t type = 0;
  std::u16string productName;        // RecordProduct
  std::u16string destinationFolder;  // RecordProduct
  std::u16string path;               // RecordFile, RecordSystemFile, RecordDirectory
  int8_t registryRoot = 0;           // RecordRegistryValue: 0..3 HKCR, HKCU, HKLM, HKU
  std::u16string keyPath;            // RecordRegistryValue
  std::u16string valueName;          // RecordRegistryValue
  uint32_t iniBase = 0;              // RecordIniEntry: 0 SEL_DESTPATH, 1 WINDIR, 2 WINSYSDIR, 3 full path
  std::u16string iniFile;            // RecordIniEntry
  std::u16string iniSection;         // RecordIniEntry
  std::u16string iniKey;             // RecordIniEntry
  std::u16string program;            // RecordCustomRun
  std::u16string parameters;         // RecordCustomRun
};

// Decodes the payload of a known type; false when a text has no NUL in its field.
bool decodeRecordPayload(uint8_t type, std::string_view payload, InstallLogRecord& record);

// Where a log's bytes come from: the open log file, or bytes in memory.
class LogBytes {
 public:
  virtual ~LogBytes() = default;
  // Up to count bytes at position, fewer at the end; -1 on a read error.
  virtual int64_t readAt(uint64_t position, void* buffer, uint32_t count) = 0;
  virtual uint64_t size() = 0;
};

class MemoryLogBytes final : public LogBytes {
 public:
  explicit MemoryLogBytes(std::string_view bytes) : bytes_(bytes) {}
  int64_t readAt(uint64_t position, void* buffer, uint32_t count) override;
  uint64_t size() override { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// The install log file, open for reading from openInstallLog until the
// removal is over.
class InstallLogFile final : public LogBytes {
 public:
  InstallLogFile() = default;
  ~InstallLogFile() override { close(); }
  InstallLogFile(const InstallLogFile&) = delete;
  InstallLogFile& operator=(const InstallLogFile&) = delete;

  bool open(std::string_view path);
  void close();
  bool isOpen() const { return file_ != platform::kNoFile; }
  int64_t readAt(uint64_t position, void* buffer, uint32_t count) override;
  uint64_t size() override;

 private:
  platform::FileHandle file_ = platform::kNoFile;
};

enum class LogRead { Record, End, Damaged };

// The records one after the other from the records start. A head that
// cannot be read whole ends them; a payload that ends early, an unknown
// type's length that reaches past the end of the log, or a text without its
// NUL is damage, and nothing after it is read.
class InstallLogRecords {
 public:
  InstallLogRecords(LogBytes& bytes, uint64_t recordsStart) : bytes_(bytes), position_(recordsStart) {}

  LogRead next(InstallLogRecord& record);

 private:
  LogBytes& bytes_;
  uint64_t position_;
};

// What the scan of openInstallLog finds: every record counted, the last
// product record's name and destination.
struct LogScan {
  bool damaged = false;
  uint32_t recordCount = 0;
  bool hasProduct = false;
  std::u16string productName;
  std::u16string destinationFolder;
};

LogScan scanInstallLog(LogBytes& bytes, uint64_t recordsStart);

}  // namespace retrax
