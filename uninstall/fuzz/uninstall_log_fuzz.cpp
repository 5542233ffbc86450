// libFuzzer target of the install log reader: the header, the embedded
// library's extent, the scan and a walk over every record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "uninstall/core/install_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<retrax::InstallLogHeader> header = retrax::parseInstallLogHeader(bytes);
  if (!header) return 0;
  uint64_t recordsStart = retrax::kInstallLogHeaderSize;
  if (!header->textsFromLanguageFiles()) recordsStart += header->languageWord;
  retrax::MemoryLogBytes log(bytes);
  const retrax::LogScan scan = retrax::scanInstallLog(log, recordsStart);
  retrax::InstallLogRecords records(log, recordsStart);
  retrax::InstallLogRecord record;
  uint32_t count = 0;
  while (records.next(record) == retrax::LogRead::Record) ++count;
  if (!scan.damaged && count != scan.recordCount) __builtin_trap();
  return 0;
}
