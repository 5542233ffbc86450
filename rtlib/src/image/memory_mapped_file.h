// MemoryMappedFile: a buffer over a whole file, read-only or writable. The
// file is mapped as one view; reads, writes and positions of the buffer act
// on that view. With write access the view goes back into the file when it
// is closed.
#pragma once

#include <bvc/buffer.h>
#include <bvc/error_code.h>
#include <bvc/file_name.h>

#include <cstdint>
#include <memory>

#include "platform/named_objects.h"
#include "platform/windows_files.h"

namespace vemrel {

class MemoryMappedFile : public BVC::Buffer {
 public:
  // Failure codes of open, combined with the system's error number.
  static constexpr BVC::ErrorCode kCannotOpenFile = 0x10211000;
  static constexpr BVC::ErrorCode kCannotCreateMapping = 0x10212000;
  static constexpr BVC::ErrorCode kCannotMapView = 0x10213000;

  explicit MemoryMappedFile(const BVC::FileName& name);
  ~MemoryMappedFile() override;

  // True at once when open; false for an empty name or a failure, which
  // lastError() then describes. kWritable in flags maps for reading and
  // writing, else read-only. The flags join the buffer's on success.
  bool open(std::uint32_t flags) override;
  void close() override;

  std::int64_t tell() override;
  std::int64_t tellWrite() override;
  std::int64_t seek(std::int64_t offset, int origin) override;
  std::int64_t seekWrite(std::int64_t offset, int origin) override;
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  // Within the view only: a mapped file does not grow.
  std::uint32_t write(const void* buffer, std::uint32_t count) override;

  // The mapped view and its size (the file's); null when closed.
  const std::uint8_t* view() const;
  std::uint8_t* view();
  std::uint32_t viewSize() const;
  const BVC::FileName& fileName() const { return name_; }

  // The last failure of an open in this process; 0 after one that succeeded.
  static BVC::ErrorCode lastError();

 private:
  bool fail(BVC::ErrorCode code, std::uint32_t system_error);

  platform::FileHandle file_ = platform::kNoFile;
  std::unique_ptr<platform::FileMapping> mapping_;
  BVC::FileName name_;
  std::unique_ptr<BVC::Buffer> view_;  // the buffer's operations on the mapped view
  bool write_access_ = false;
};

}  // namespace vemrel
