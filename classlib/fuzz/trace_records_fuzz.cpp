// Fuzz target of the trace-record readers: any bytes read as a stream of
// records from the viewer's pipe, and as packed records, must be read
// without a fault, without reading outside the bytes and without
// allocating more than they could hold; a record that was read writes out
// to bytes that read back to the same record.
#include <bvc/bin_streams.h>
#include <bvc/buffer.h>
#include <bvc/trace_records.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace BVC;

void checkRoundTrip(const LogMessage& record) {
  Buffer bytes;
  {
    OBinStream out(&bytes);
    record.write(out);
  }
  IBinStream in(&bytes);
  const std::unique_ptr<LogMessage> again = readTraceRecord(in);
  if (again == nullptr || again->header() != record.header() || again->sequence() != record.sequence() ||
      again->timeStamp() != record.timeStamp() || !(again->text() == record.text()) ||
      again->size() != record.size()) {
    std::abort();
  }
}

void readPacked(const char* data, std::size_t size) {
  if (size == 0) return;
  PackedCursor cursor{data + 1, data + size};
  switch (static_cast<unsigned char>(data[0]) % 6) {
    case 0: LogMessage{cursor}; break;
    case 1: DbgMessage{cursor}; break;
    case 2: ErrMessage{cursor}; break;
    case 3: ObjMessage{cursor}; break;
    case 4: BufMessage{cursor}; break;
    default: UsbMessage{cursor}; break;
  }
  if (cursor.at < data + 1 || cursor.at > data + size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  readPacked(bytes, size);
  Buffer wire(const_cast<char*>(bytes), static_cast<std::int32_t>(size), static_cast<std::int32_t>(size));
  IBinStream in(&wire);
  for (int records = 0; records < 64; ++records) {
    std::uint32_t marker = 0;
    in >> marker;
    if (in.failed() || marker != kTraceRecordMarker) break;
    const std::unique_ptr<LogMessage> record = readTraceRecord(in);
    if (record == nullptr) break;
    checkRoundTrip(*record);
  }
  return 0;
}
