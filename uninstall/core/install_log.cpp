// Reading the install log: the header, record heads and payloads, and the
// texts in their fixed fields, never beyond the record.
#include "install_log.h"

#include <cstring>
#include <limits>

namespace retrax {
namespace {

// Turns the bytes of an install log into records. The header is parsed on its own;
// InstallLogRecords then steps through a LogBytes source, reading a head, choosing the payload
// size by its type and passing the payload to decodeRecordPayload. scanInstallLog makes one such
// walk to count the records and pick up the product's name and folder. The position belongs to the
// walker and each read names its own, so several walks can follow one another over the same open
// log.
uint32_t u32At(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);  // callers check the size; little-endian as the host
  return value;
}

// A UTF-16 text of chars characters at offset, ending at its first NUL,
// which must lie inside the field.
bool fieldText(std::string_view payload, std::size_t offset, std::size_t chars, std::u16string& text) {
  // Copied by memcpy because a field need not start at an address aligned for char16_t. Nothing is
  // checked here: offset + chars * 2 must lie within the payload.
  std::u16string field(chars, u'\0');
  std::memcpy(field.data(), payload.data() + offset, chars * 2);
  const std::size_t end = field.find(u'\0');
  if (end == std::u16string::npos) return false;
  text = field.substr(0, end);
  return true;
}

// The field from offset to the end of the payload.
bool restText(std::string_view payload, std::size_t offset, std::u16string& text) {
  // The subtraction is unsigned, so offset must not exceed the payload size.
  return fieldText(payload, offset, (payload.size() - offset) / 2, text);
}

}  // namespace

std::optional<InstallLogHeader> parseInstallLogHeader(std::string_view bytes) {
  // The size test has to come first: it keeps u32At from reading past a short buffer.
  if (bytes.size() < kInstallLogHeaderSize || u32At(bytes, 84) != kInstallLogMarker) return std::nullopt;
  InstallLogHeader header;
  header.flags = static_cast<uint8_t>(bytes[88]);
  header.languageWord = u32At(bytes, 112);
  return header;
}

uint32_t fixedPayloadSize(uint8_t type) {
  switch (type) {
    case RecordProduct: return 688;
    case RecordFile:
    case RecordSystemFile:
    case RecordDirectory: return 520;
    case RecordRegistryValue: return 2076;
    case RecordIniEntry: return 2088;
    case RecordCustomRun: return 1040;
    default: return 0;
  }
}

bool decodeRecordPayload(uint8_t type, std::string_view payload, InstallLogRecord& record) {
  record = InstallLogRecord{};
  record.type = type;
  // This exact match is what makes the constant offsets below valid. An unknown type with an empty
  // payload passes it (0 equals 0) and is refused by the default case.
  if (payload.size() != fixedPayloadSize(type)) return false;
  switch (type) {
    case RecordProduct:
      // The name's 80 characters fill bytes 0 to 159; the folder gets the other 528 bytes, 264
      // characters.
      return fieldText(payload, 0, 80, record.productName) && restText(payload, 160, record.destinationFolder);
    case RecordFile:
    case RecordSystemFile:
    case RecordDirectory:
      return fieldText(payload, 0, 260, record.path);
    case RecordRegistryValue:
      record.registryRoot = static_cast<int8_t>(payload[0]);
      // The substr ends the key path at byte 528, where the value name starts; without it a path
      // lacking its NUL would run on into the name.
      return restText(payload.substr(0, 528), 2, record.keyPath) && restText(payload, 528, record.valueName);
    case RecordIniEntry:
      record.iniBase = u32At(payload, 0);
      return fieldText(payload, 4, 260, record.iniFile) && fieldText(payload, 524, 260, record.iniSection) &&
             restText(payload, 1044, record.iniKey);
    case RecordCustomRun:
      return fieldText(payload, 0, 260, record.program) && fieldText(payload, 520, 260, record.parameters);
    default:
      return false;
  }
}

int64_t MemoryLogBytes::readAt(uint64_t position, void* buffer, uint32_t count) {
  // Returning here keeps the subtraction below from wrapping.
  if (position >= bytes_.size()) return 0;
  const std::size_t got = std::min<uint64_t>(count, bytes_.size() - position);
  std::memcpy(buffer, bytes_.data() + position, got);
  return static_cast<int64_t>(got);
}

bool InstallLogFile::open(std::string_view path) {
  close();
  file_ = platform::OpenWindowsFile(path, false, platform::FileCreation::kOpenExisting);
  return isOpen();
}

void InstallLogFile::close() {
  platform::CloseWindowsFile(file_);
  // Forgetting the handle makes isOpen false and keeps a later close, such as the destructor's,
  // from closing the same handle again.
  file_ = platform::kNoFile;
}

int64_t InstallLogFile::readAt(uint64_t position, void* buffer, uint32_t count) {
  // The seek takes a signed offset; a larger position would turn negative in the cast.
  if (position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
      platform::SeekWindowsFile(file_, static_cast<int64_t>(position), 0) < 0) {
    return -1;
  }
  int64_t total = 0;
  // One read may give fewer bytes than asked, so reading goes on until count is reached or a read
  // gives 0, the end of the file.
  while (total < count) {
    const int64_t got = platform::ReadWindowsFile(file_, static_cast<char*>(buffer) + total, count - static_cast<uint32_t>(total));
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

uint64_t InstallLogFile::size() {
  const int64_t size = platform::WindowsFileSize(file_);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

LogRead InstallLogRecords::next(InstallLogRecord& record) {
  char head[kRecordHeadSize];
  const int64_t got = bytes_.readAt(position_, head, kRecordHeadSize);
  if (got < 0) return LogRead::Damaged;
  if (got < kRecordHeadSize) return LogRead::End;
  const uint8_t type = static_cast<uint8_t>(head[0]);
  const uint32_t fixed = fixedPayloadSize(type);
  const uint64_t payloadStart = position_ + kRecordHeadSize;
  if (fixed == 0) {
    // Another type: skipped by its length, which must stay inside the log.
    const uint64_t length = u32At(std::string_view(head, kRecordHeadSize), 4);
    // Comparing length with the size first keeps the subtraction from wrapping. In a log of 1000
    // bytes with payloadStart 908, a length of 92 passes and the next call returns End; 93 is
    // damage.
    if (length > bytes_.size() || payloadStart > bytes_.size() - length) return LogRead::Damaged;
    record = InstallLogRecord{};
    record.type = type;
    position_ = payloadStart + length;
    return LogRead::Record;
  }
  std::string payload(fixed, '\0');
  if (bytes_.readAt(payloadStart, payload.data(), fixed) != fixed) return LogRead::Damaged;
  position_ = payloadStart + fixed;
  return decodeRecordPayload(type, payload, record) ? LogRead::Record : LogRead::Damaged;
}

// Every record is read whole here, so a damaged log is refused before
// anything is removed.
LogScan scanInstallLog(LogBytes& bytes, uint64_t recordsStart) {
  LogScan scan;
  InstallLogRecords records(bytes, recordsStart);
  InstallLogRecord record;
  for (LogRead read; (read = records.next(record)) != LogRead::End;) {
    // A further record after the highest count is treated as damage, so recordCount cannot wrap to
    // 0.
    if (read == LogRead::Damaged || scan.recordCount == std::numeric_limits<uint32_t>::max()) {
      scan.damaged = true;
      return scan;
    }
    ++scan.recordCount;
    if (record.type == RecordProduct) {
      scan.hasProduct = true;
      scan.productName = record.productName;
      scan.destinationFolder = record.destinationFolder;
    }
  }
  return scan;
}

}  // namespace retrax
