// What a device does for the streams attached to it, and copying whole
// devices through streams.
#include <bvc/file_base.h>
#include <bvc/ios.h>

namespace BVC {

FileBase::~FileBase() {
  // The device is half gone already: the streams only forget it.
  if (input_ != nullptr) input_->forgetDevice();
  if (output_ != nullptr) output_->forgetDevice();
}

void FileBase::detachStreams() {
  if (input_ != nullptr) input_->attach(nullptr, false);
  if (output_ != nullptr) output_->attach(nullptr, false);
  input_ = nullptr;
  output_ = nullptr;
}

void FileBase::setInputStream(IStream* stream, bool attach) {
  if (!attach) {
    // A stream that was already replaced may still report its detaching; the comparison keeps that
    // from removing its successor.
    if (input_ == stream) input_ = nullptr;
    return;
  }
  // Nothing is handed over when the same stream is attached again or when stream is null.
  if (input_ != nullptr && input_ != stream && stream != nullptr) input_->handOver(*stream);
  input_ = stream;
}

void FileBase::setOutputStream(OStream* stream, bool attach) {
  if (!attach) {
    if (output_ == stream) output_ = nullptr;
    return;
  }
  if (output_ != nullptr && output_ != stream) {
    OStream* previous = output_;
    // Cleared before the old stream is detached, so the device no longer names it while it lets
    // go.
    output_ = nullptr;
    previous->attach(nullptr, false);  // flushes into this device
  }
  output_ = stream;
}

void FileBase::setStreams(IStream* input, OStream* output, bool attach) {
  setInputStream(input, attach);
  setOutputStream(output, attach);
}

FileBase& operator<<(OStream& stream, FileBase& device) {
  FileBase* target = stream.device();
  if (target == nullptr) return device;
  // Detaching first flushes the text still held by the stream, so it lands in the target ahead of
  // the copied content.
  stream.attach(nullptr, false);
  target->copyFrom(device);
  // Returns the device written to, so a chain can go on with it; without a target, the source
  // comes back and nothing is copied.
  return *target;
}

FileBase& operator>>(IStream& stream, FileBase& device) {
  FileBase* source = stream.device();
  if (source == nullptr) return device;
  stream.attach(nullptr, false);
  char piece[FileBase::kCopyPieceBytes];
  // Ends when a read gives 0 bytes or a write falls short. In the latter case the rest of that
  // piece has left the source without reaching device, and the caller gets no sign of it from the
  // return value.
  for (std::uint32_t count; (count = source->read(piece, sizeof piece)) != 0;) {
    if (device.write(piece, count) != count) break;
  }
  return device;
}

}  // namespace BVC
