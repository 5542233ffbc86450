// FilePipe: a device over the two ends of an anonymous pipe, for the
// redirected standard handles of child processes. Handles are file
// descriptors; kNoHandle marks an end that is not there.
#pragma once

#include <bvc/file_base.h>

#include <cstdint>

namespace BVC {

class FilePipe : public FileBase {
 public:
  using Handle = int;
  static constexpr Handle kNoHandle = -1;

  FilePipe();  // no pipe yet; read and write make one
  FilePipe(Handle read_end, Handle write_end);  // takes over two existing ends, open
  // A copy refers to the same pipe through descriptors of its own, so each
  // object closes only what it holds.
  FilePipe(const FilePipe& other);
  FilePipe& operator=(const FilePipe& other);
  ~FilePipe() override;  // closes both ends

  // True when already open; otherwise a new pipe replaces any old ends.
  bool open(std::uint32_t mode = 0) override;
  void close() override;
  void closeRead();
  // Flushing has nothing to do on a pipe; the flag is accepted for callers that ask.
  void closeWrite(bool flush = false);

  // Make a new pipe when the end they need is missing. Reading waits for
  // data; 0 means the other end is closed or the read failed. Writing to a
  // pipe nobody reads any more gives 0 rather than a signal.
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  std::uint32_t write(const void* buffer, std::uint32_t count) override;

  Handle readHandle() const { return read_end_; }
  Handle writeHandle() const { return write_end_; }

 private:
  void takeCopies(const FilePipe& other);

  Handle read_end_ = kNoHandle;
  Handle write_end_ = kNoHandle;
};

}  // namespace BVC
