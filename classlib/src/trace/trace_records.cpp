// The trace records: construction, the wire form in both directions and the
// packed form.
#include <bvc/trace_records.h>

#include <algorithm>
#include <cstring>

#include "platform/process.h"
#include "platform/system_thread.h"
#include "trace/trace_clock.h"

namespace BVC {
namespace {

// Builds trace records and moves them between three forms: objects made at the trace call, a
// packed byte block walked by PackedCursor, and the stream form of write and read. Each derived
// class lets its base handle the leading fields first, so both byte forms follow the inheritance
// order. Errors are sticky, in the cursor's overrun flag or the stream's fail state, so a record
// is read through and judged at the end. readTraceRecord looks at the header to choose the class,
// then lets the new record read itself from its first byte.
constexpr std::size_t kReadPieceBytes = 4096;

// The Windows base priority of the calling thread's priority.
std::uint32_t basePriority() {
  switch (platform::CurrentThreadPriority()) {
    // Around the normal base of 8 the priority is simply added, so -2 gives 6 and 2 gives 10. The
    // two extremes do not add up: -15 and 15 are pinned to 1 and 15. A value outside the list
    // gives 0.
    case -15: return 1;
    case -2: return 6;
    case -1: return 7;
    case 0: return 8;
    case 1: return 9;
    case 2: return 10;
    case 15: return 15;
    default: return 0;
  }
}

// Reads count bytes in pieces, so that a count from damaged bytes makes no
// allocation larger than what the stream really holds.
bool readCounted(IBinStream& in, std::uint32_t count, std::vector<char>& bytes) {
  bytes.clear();
  if (in.failed() || count > kMaxTraceDataBytes) {
    in.setState(Ios::kFail);
    return false;
  }
  // The vector grows only after the previous piece has arrived: a count of 10000 is read as 4096,
  // 4096 and 1808 bytes. A short read discards the pieces already taken, so the caller gets the
  // whole count or nothing.
  while (bytes.size() < count) {
    const std::size_t piece = std::min<std::size_t>(count - bytes.size(), kReadPieceBytes);
    const std::size_t had = bytes.size();
    bytes.resize(had + piece);
    if (in.read(bytes.data() + had, static_cast<std::uint32_t>(piece)) != piece) {
      bytes.clear();
      in.setState(Ios::kFail);
      return false;
    }
  }
  return true;
}

void writeCounted(OBinStream& out, const std::vector<char>& bytes) {
  out << static_cast<std::uint32_t>(bytes.size());
  if (!bytes.empty()) out.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::uint16_t blockLength(const void* block) {
  std::uint16_t length = 0;
  // Copied bytewise because the block need not be aligned. A null block gives length 0, which the
  // caller treats as no block.
  if (block != nullptr) std::memcpy(&length, block, sizeof length);
  return length;
}

}  // namespace

// A request that does not fit takes nothing: the target is zeroed and the cursor jumps to its end.
// The flag then makes later takes fail as well, even small ones, so the fields after a gap are
// zeros and not misplaced bytes.
bool PackedCursor::take(void* target, std::size_t count) {
  if (overrun || count > left()) {
    overrun = true;
    at = end;
    std::memset(target, 0, count);
    return false;
  }
  std::memcpy(target, at, count);
  at += count;
  return true;
}

std::uint32_t PackedCursor::takeU32() {
  std::uint32_t value = 0;
  take(&value, sizeof value);
  return value;
}

LogMessage::LogMessage(std::uint32_t header)
    : header_(header | trace::headerClockBits()), time_stamp_(trace::timeStampNow()) {}

// The level starts at bit 16, so level 3 contributes 0x30000, and only bits 8-15 of the flags are
// used. Those bits overlap the extra-word count, which is cleared in the body because a new record
// has no extra word until setExtraWord.
LogMessage::LogMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags)
    : header_((kind & kTraceKindMask) | (flags & 0xFF00) | (level << 16) | trace::headerClockBits()),
      time_stamp_(trace::timeStampNow()) {
  header_ &= ~kTraceExtraCountMask;
}

LogMessage::LogMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text)
    : LogMessage(kind, level, flags) {
  // Set for an empty text too, so the flag and not the length decides whether write puts out a
  // string.
  header_ |= kTraceTextFollows;
  text_ = text;
}

LogMessage::LogMessage(PackedCursor& cursor) : header_(cursor.takeU32()) {
  sequence_ = cursor.takeU32();
  cursor.take(&time_stamp_, sizeof time_stamp_);
  const std::uint32_t extra_words = extraWordCount();
  extra_word_ = extra_words != 0 ? cursor.takeU32() : kNoExtraWord;
  // Only the first extra word is kept. The others must still be consumed, or a derived constructor
  // would start on them instead of on its own fields.
  for (std::uint32_t i = 1; i < extra_words; ++i) cursor.takeU32();
}

void LogMessage::setExtraWord(std::uint32_t word) {
  extra_word_ = word;
  header_ &= ~kTraceExtraCountMask;
  // Both 0 and kNoExtraWord leave the count at zero, so write puts out no extra word for them. Any
  // other word sets a count of one, whose lowest bit is bit 11.
  if (word != 0 && word != kNoExtraWord) header_ |= 1u << 11;
}

// The block is a 32-bit count followed by that many characters. It must not be null and must hold
// them all, since the count is taken as it stands.
void LogMessage::setText(const void* block) {
  std::uint32_t count = 0;
  std::memcpy(&count, block, sizeof count);
  text_ = String(static_cast<const char*>(block) + sizeof count, static_cast<std::int32_t>(count));
}

// The text is counted whether or not the header flag lets write put it out, so the result can be
// larger than the bytes written.
std::uint32_t LogMessage::wireBytesBound() const { return size() + 4 * extraWordCount() + text_.length() + 20 + 4; }

void LogMessage::write(OBinStream& out) const {
  out << header_ << sequence_ << time_stamp_;
  const std::uint32_t extra_words = extraWordCount();
  // The header may announce more extra words than the one kept here. Zeros stand in for the rest,
  // so that the number of words agrees with the header.
  for (std::uint32_t i = 0; i < extra_words; ++i) out << (i == 0 ? extra_word_ : 0u);
  if ((header_ & kTraceTextFollows) != 0) out << text_;
}

void LogMessage::read(IBinStream& in) {
  in >> header_ >> sequence_ >> time_stamp_;
  const std::uint32_t extra_words = extraWordCount();
  extra_word_ = kNoExtraWord;
  for (std::uint32_t i = 0; i < extra_words; ++i) {
    std::uint32_t word = 0;
    in >> word;
    if (i == 0) extra_word_ = word;
  }
  if ((header_ & kTraceTextFollows) != 0) in >> text_;
}

// Process, thread and priority are those of the caller, so the record has to be built on the
// thread it describes.
DbgMessage::DbgMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text)
    : LogMessage(kind, level, flags | kTraceDataFollows, text),
      process_id_(platform::CurrentProcessId()),
      thread_id_(platform::CurrentThreadId()),
      priority_(basePriority()) {}

DbgMessage::DbgMessage(PackedCursor& cursor) : LogMessage(cursor) {
  process_id_ = cursor.takeU32();
  thread_id_ = cursor.takeU32();
  priority_ = cursor.takeU32();
}

void DbgMessage::write(OBinStream& out) const {
  LogMessage::write(out);
  // size() includes the four bytes of this count, the count itself does not. A UsbMessage with 10
  // data bytes and no block has size() 36 and writes 32: 12 for the three ids, 4 for the value, 4
  // + 10 for the data and 2 for the block length.
  out << size() - 4 << process_id_ << thread_id_ << priority_;
}

// Kept apart from the check because size() depends on data that a derived class reads later. Each
// derived read therefore takes its fields first and calls checkPartBytes last.
void DbgMessage::readPart(IBinStream& in) {
  LogMessage::read(in);
  in >> part_bytes_ >> process_id_ >> thread_id_ >> priority_;
}

void DbgMessage::checkPartBytes(IBinStream& in) const {
  if (part_bytes_ + 4 != size()) in.setState(Ios::kFail);
}

void DbgMessage::read(IBinStream& in) {
  readPart(in);
  checkPartBytes(in);
}

ErrMessage::ErrMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text,
                       ErrorCode code)
    : DbgMessage(kind, level, flags, text), code_(code) {}

ErrMessage::ErrMessage(PackedCursor& cursor) : DbgMessage(cursor), code_(cursor.takeU32()) {}

void ErrMessage::write(OBinStream& out) const {
  DbgMessage::write(out);
  out << code_;
}

void ErrMessage::read(IBinStream& in) {
  readPart(in);
  in >> code_;
  checkPartBytes(in);
}

ObjMessage::ObjMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text,
                       std::uint32_t value)
    : DbgMessage(kind, level, flags, text), value_(value) {}

ObjMessage::ObjMessage(PackedCursor& cursor) : DbgMessage(cursor), value_(cursor.takeU32()) {}

void ObjMessage::write(OBinStream& out) const {
  DbgMessage::write(out);
  out << value_;
}

void ObjMessage::readPart(IBinStream& in) {
  DbgMessage::readPart(in);
  in >> value_;
}

void ObjMessage::read(IBinStream& in) {
  readPart(in);
  checkPartBytes(in);
}

BufMessage::BufMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text,
                       std::uint32_t value, const void* data, std::uint32_t count)
    : ObjMessage(kind, level, flags, text, value) {
  // With null data the count is ignored and the record carries no data bytes.
  if (data != nullptr) data_.assign(static_cast<const char*>(data), static_cast<const char*>(data) + count);
}

BufMessage::BufMessage(PackedCursor& cursor) : ObjMessage(cursor) {
  const std::uint32_t count = cursor.takeU32();
  // The bytes are copied straight from the cursor and not through take, so this test must come
  // before the assignment. After an earlier overrun the count is 0 and the data stays empty.
  if (count > cursor.left()) {
    cursor.overrun = true;
    cursor.at = cursor.end;
    return;
  }
  data_.assign(cursor.at, cursor.at + count);
  cursor.at += count;
}

void BufMessage::write(OBinStream& out) const {
  ObjMessage::write(out);
  writeCounted(out, data_);
}

void BufMessage::readPart(IBinStream& in) {
  ObjMessage::readPart(in);
  // The 20 bytes are the three ids, the value and this count. The sum is made in 64 bits because
  // in 32 bits a count of 0xFFFFFFFF would wrap to 19 and pass.
  std::uint32_t count = 0;
  in >> count;
  // The part's byte count covers the data: a count beyond it is damage.
  if (static_cast<std::uint64_t>(count) + 20 > partBytes()) {
    data_.clear();
    in.setState(Ios::kFail);
    return;
  }
  readCounted(in, count, data_);
}

void BufMessage::read(IBinStream& in) {
  readPart(in);
  checkPartBytes(in);
}

UsbMessage::UsbMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text,
                       std::uint32_t value, const void* data, std::uint32_t count, const void* block)
    : BufMessage(kind, level, flags, text, value, data, count) {
  const std::uint16_t length = blockLength(block);
  // The length covers its own two bytes, so a value below 2 cannot describe a block and leaves
  // block_ empty.
  if (length >= sizeof length) block_.assign(static_cast<const char*>(block), static_cast<const char*>(block) + length);
}

UsbMessage::UsbMessage(PackedCursor& cursor) : BufMessage(cursor) {
  std::uint16_t length = 0;
  cursor.take(&length, sizeof length);
  if (length == 0) return;
  // Length 1 is refused before the subtraction, which is unsigned and would wrap. A length of 18
  // needs 16 more bytes in the cursor.
  if (length < sizeof length || length - sizeof length > cursor.left()) {
    cursor.overrun = true;
    cursor.at = cursor.end;
    return;
  }
  block_.resize(length);
  // The length goes back in front of the bytes, so block_ has the same layout as when it is copied
  // from a caller's block.
  std::memcpy(block_.data(), &length, sizeof length);
  cursor.take(block_.data() + sizeof length, length - sizeof length);
}

std::uint32_t UsbMessage::size() const {
  const auto data_bytes = static_cast<std::uint32_t>(data().size());
  // The fixed 24 bytes are six 32-bit fields, from the part's byte count to the data count.
  // Without a block a two-byte zero length is added; a block already contains its length, so 10
  // data bytes and an 18-byte block give 52.
  return block_.empty() ? data_bytes + 26 : data_bytes + static_cast<std::uint32_t>(block_.size()) + 24;
}

void UsbMessage::write(OBinStream& out) const {
  BufMessage::write(out);
  if (block_.empty()) {
    out << std::uint16_t{0};
  } else {
    out.write(block_.data(), static_cast<std::uint32_t>(block_.size()));
  }
}

void UsbMessage::read(IBinStream& in) {
  BufMessage::readPart(in);
  block_.clear();
  std::uint16_t length = 0;
  in >> length;
  if (length == 1) {
    in.setState(Ios::kFail);  // a block holds at least its own length
  } else if (length != 0) {
    std::vector<char> rest;
    if (readCounted(in, length - sizeof length, rest)) {
      block_.resize(length);
      std::memcpy(block_.data(), &length, sizeof length);
      std::copy(rest.begin(), rest.end(), block_.begin() + sizeof length);
    }
  }
  checkPartBytes(in);
}

AnyMessage::AnyMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text,
                       const void* data, std::uint32_t count, bool copy)
    : LogMessage(kind, level, data != nullptr && count != 0 ? flags | kTraceDataFollows : flags, text) {
  if (data != nullptr && count != 0) {
    // Without a copy the record refers to the caller's memory, which must stay valid as long as
    // the record is used.
    data_ = std::make_unique<Buffer>(const_cast<void*>(data), count, copy ? Buffer::kCopyOwned : Buffer::kUseInPlace);
  }
}

void AnyMessage::write(OBinStream& out) const {
  LogMessage::write(out);
  if ((header() & kTraceDataFollows) == 0) return;
  // The flag can be set while there is no data, for instance after reading a count of 0. The count
  // is still written, since read expects one whenever the flag is set.
  const std::uint32_t count = data_ != nullptr ? data_->fillLevel() : 0;
  out << count;
  if (count != 0) out.write(data_->data(), count);
}

void AnyMessage::read(IBinStream& in) {
  LogMessage::read(in);
  data_.reset();
  if ((header() & kTraceDataFollows) == 0) return;
  std::uint32_t count = 0;
  in >> count;
  std::vector<char> bytes;
  if (readCounted(in, count, bytes) && !bytes.empty()) {
    data_ = std::make_unique<Buffer>(bytes.data(), count, Buffer::kCopyOwned);
  }
}

std::unique_ptr<LogMessage> readTraceRecord(IBinStream& in) {
  std::uint32_t header = 0;
  in >> header;
  if (in.failed()) return nullptr;
  std::unique_ptr<LogMessage> record;
  switch (header & kTraceKindMask) {
    case kTraceVerbose:
    case kTraceDebug:
    case kTraceClass: record = std::make_unique<DbgMessage>(); break;
    case kTraceObject: record = std::make_unique<ObjMessage>(); break;
    case kTraceError: record = std::make_unique<ErrMessage>(); break;
    case kTraceBuffer: record = std::make_unique<BufMessage>(); break;
    case kTraceUsb: record = std::make_unique<UsbMessage>(); break;
    default:
      // Of the kinds without a case of their own, only those above kTraceApi that announce data
      // get a class that reads it.
      if ((header & kTraceDataFollows) != 0 && (header & kTraceKindMask) > kTraceApi) {
        record = std::make_unique<AnyMessage>();
      } else {
        record = std::make_unique<LogMessage>();
      }
  }
  // The header was read to choose the class; the record reads it again.
  in.putBack(static_cast<char>(header >> 24));
  // The highest byte goes back first so that the lowest comes out first: 0x01020304 is pushed as
  // 01, 02, 03, 04 and read again as 04, 03, 02, 01, the stream's little-endian order.
  in.putBack(static_cast<char>(header >> 16));
  in.putBack(static_cast<char>(header >> 8));
  in.putBack(static_cast<char>(header));
  record->read(in);
  // Null stands for the end of the stream and for a damaged record alike; a half-read record is
  // never handed out.
  if (in.failed()) return nullptr;
  return record;
}

}  // namespace BVC
