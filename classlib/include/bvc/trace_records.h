// The records of the trace channel and their two byte forms: the wire form
// on the viewer's pipe (little-endian, texts as a 32-bit count and the
// bytes) and the packed in-memory form. Reading either form checks every
// count against the bytes there can be before it uses it.
//
//   LogMessage            header, sequence, time stamp, extra word, text
//     DbgMessage          + process id, thread id, priority
//       ErrMessage        + error code
//       ObjMessage        + value
//         BufMessage      + a copy of count bytes
//           UsbMessage    + a copy of a block that starts with its own u16 length
//     AnyMessage          + a Buffer of bytes
#pragma once

#include <bvc/bin_streams.h>
#include <bvc/buffer.h>
#include <bvc/error_code.h>
#include <bvc/string.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace BVC {

// Header word: kind in bits 0-7, clock source in 8-10, extra-word count in
// 11-13, the flags below, level (or trace class) in 16-31.
inline constexpr std::uint32_t kTraceKindMask = 0xFF;
inline constexpr std::uint32_t kTraceClockMask = 0x700;
inline constexpr std::uint32_t kTraceExtraCountMask = 0x3800;
inline constexpr std::uint32_t kTraceDataFollows = 0x4000;  // a DbgMessage part, or an AnyMessage's data
inline constexpr std::uint32_t kTraceTextFollows = 0x8000;
inline constexpr std::uint32_t kNoExtraWord = 0xFFF00000;

// Record kinds.
inline constexpr std::uint32_t kTraceTick = 0;  // the logger thread's empty record
inline constexpr std::uint32_t kTraceLog = 1;
inline constexpr std::uint32_t kTraceApi = 2;
inline constexpr std::uint32_t kTraceVerbose = 3;
inline constexpr std::uint32_t kTraceDebug = 4;
inline constexpr std::uint32_t kTraceClass = 5;
inline constexpr std::uint32_t kTraceObject = 6;
inline constexpr std::uint32_t kTraceError = 7;
inline constexpr std::uint32_t kTraceBuffer = 8;
inline constexpr std::uint32_t kTraceUsb = 9;

// "BVLG" in front of each record on the pipe, "STOP" after the last.
inline constexpr std::uint32_t kTraceRecordMarker = 0x474C5642;
inline constexpr std::uint32_t kTraceClosingWord = 0x504F5453;
// Data blocks read from outside longer than this are taken as damage.
inline constexpr std::uint32_t kMaxTraceDataBytes = 1u << 20;

// A read position in packed records: taking bytes past the end takes none,
// marks the cursor as overrun and gives zeros.
struct PackedCursor {
  const char* at;
  const char* end;
  bool overrun = false;

  bool take(void* target, std::size_t count);
  std::uint32_t takeU32();
  std::size_t left() const { return static_cast<std::size_t>(end - at); }
};

template <class T>
class _BinStreamable {
 public:
  virtual void write(OBinStream& out) const = 0;
  // Sets the stream's fail state for bytes that make no record.
  virtual void read(IBinStream& in) = 0;
  virtual ~_BinStreamable() = default;
  // The bytes of the subclass part.
  virtual std::uint32_t size() const = 0;
};

class LogMessage : public _BinStreamable<LogMessage> {
 public:
  // An empty record to read into.
  LogMessage() : header_(0) {}
  // The header as given with the channel's clock bits, stamped now.
  explicit LogMessage(std::uint32_t header);
  // Stamped now with the channel's clock; with a text, bit 15 is set.
  LogMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags);
  LogMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text);
  explicit LogMessage(PackedCursor& cursor);

  void write(OBinStream& out) const override;
  void read(IBinStream& in) override;
  std::uint32_t size() const override { return 0; }

  // The bytes of the record on the pipe, marker included: exact with a
  // text, 4 more than it takes without one.
  std::uint32_t wireBytesBound() const;
  // The text from a block of a 32-bit count and that many bytes.
  void setText(const void* block);
  void setText(const String& text) { text_ = text; }
  void setSequence(std::uint32_t sequence) { sequence_ = sequence; }
  // Also sets the extra-word count: 1 unless the word is 0 or kNoExtraWord.
  void setExtraWord(std::uint32_t word);

  std::uint32_t header() const { return header_; }
  std::uint32_t kind() const { return header_ & kTraceKindMask; }
  std::uint32_t level() const { return header_ >> 16; }
  std::uint32_t clockSource() const { return (header_ & kTraceClockMask) >> 8; }
  std::uint32_t extraWordCount() const { return (header_ & kTraceExtraCountMask) >> 11; }
  std::uint32_t sequence() const { return sequence_; }
  std::uint64_t timeStamp() const { return time_stamp_; }
  std::uint32_t extraWord() const { return extra_word_; }
  const String& text() const { return text_; }

 private:
  std::uint32_t header_;
  std::uint32_t sequence_ = 0;
  std::uint64_t time_stamp_ = 0;
  std::uint32_t extra_word_ = kNoExtraWord;
  String text_;
};

class DbgMessage : public LogMessage {
 public:
  DbgMessage() = default;
  // Bit 14 set; the calling thread's process id, thread id and priority.
  DbgMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text);
  explicit DbgMessage(PackedCursor& cursor);

  void write(OBinStream& out) const override;
  void read(IBinStream& in) override;
  std::uint32_t size() const override { return 16; }

  std::uint32_t processId() const { return process_id_; }
  std::uint32_t threadId() const { return thread_id_; }
  std::uint32_t priority() const { return priority_; }

 protected:
  // Each class's part of a read, its base's first; the whole read then
  // checks the part's byte count from the wire against what it read.
  void readPart(IBinStream& in);
  std::uint32_t partBytes() const { return part_bytes_; }
  void checkPartBytes(IBinStream& in) const;

 private:
  std::uint32_t process_id_ = 0;
  std::uint32_t thread_id_ = 0;
  std::uint32_t priority_ = 0;
  std::uint32_t part_bytes_ = 0;  // as read from the wire
};

class ErrMessage : public DbgMessage {
 public:
  ErrMessage() = default;
  ErrMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text, ErrorCode code);
  explicit ErrMessage(PackedCursor& cursor);

  void write(OBinStream& out) const override;
  void read(IBinStream& in) override;
  std::uint32_t size() const override { return 20; }
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_ = 0;
};

class ObjMessage : public DbgMessage {
 public:
  ObjMessage() = default;
  ObjMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text, std::uint32_t value);
  explicit ObjMessage(PackedCursor& cursor);

  void write(OBinStream& out) const override;
  void read(IBinStream& in) override;
  std::uint32_t size() const override { return 20; }
  std::uint32_t value() const { return value_; }

 protected:
  void readPart(IBinStream& in);

 private:
  std::uint32_t value_ = 0;
};

class BufMessage : public ObjMessage {
 public:
  BufMessage() = default;
  BufMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text, std::uint32_t value,
             const void* data, std::uint32_t count);
  explicit BufMessage(PackedCursor& cursor);

  void write(OBinStream& out) const override;
  void read(IBinStream& in) override;
  std::uint32_t size() const override { return static_cast<std::uint32_t>(data_.size()) + 24; }
  const std::vector<char>& data() const { return data_; }

 protected:
  void readPart(IBinStream& in);

 private:
  std::vector<char> data_;
};

class UsbMessage : public BufMessage {
 public:
  UsbMessage() = default;
  // A block starts with its total byte count as a u16; null: none.
  UsbMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text, std::uint32_t value,
             const void* data, std::uint32_t count, const void* block);
  explicit UsbMessage(PackedCursor& cursor);

  void write(OBinStream& out) const override;
  void read(IBinStream& in) override;
  std::uint32_t size() const override;
  // The block as given, its length included; empty when there is none.
  const std::vector<char>& block() const { return block_; }

 private:
  std::vector<char> block_;
};

class AnyMessage : public LogMessage {
 public:
  AnyMessage() = default;
  // Bit 14 when data and count are both set; the Buffer lies over the data,
  // or over a copy of it with copy set.
  AnyMessage(std::uint32_t kind, std::uint32_t level, std::uint32_t flags, const String& text, const void* data,
             std::uint32_t count, bool copy);

  void write(OBinStream& out) const override;
  void read(IBinStream& in) override;
  std::uint32_t size() const override { return data_ != nullptr ? data_->fillLevel() + 4 : 4; }
  const Buffer* data() const { return data_.get(); }

 private:
  std::unique_ptr<Buffer> data_;
};

// The record after a "BVLG" marker, of the class its kind names (an
// unknown kind with bit 14: AnyMessage, else LogMessage); null, with the
// stream failed, when the bytes make no whole record.
std::unique_ptr<LogMessage> readTraceRecord(IBinStream& in);

}  // namespace BVC
