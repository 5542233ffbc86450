// File: a Windows file as a device (FileBase) and a file-system object, with
// removing, renaming, copying, sizes, times, attributes and versions.
// TempFile removes its file when it goes.
#pragma once

#include <bvc/file_base.h>
#include <bvc/file_obj.h>

#include <cstdint>

namespace BVC {

class File : public FileBase, public FileObj {
 public:
  // Mode bit of open: create, or truncate, the file.
  static constexpr std::uint32_t kCreate = kDeviceSpecific;

  explicit File(const FileName& name = FileName(), const FileObj* parent = nullptr);
  // A new, unopened File with the same name and parent.
  File(const File& other);
  // Takes only the name and the parent.
  File& operator=(const File& other);
  ~File() override;

  // Creates the parent directory when missing; kCreate truncates, kWritable
  // opens or creates, else an existing file is opened for reading. True
  // when open already.
  bool open(std::uint32_t mode) override;
  // Also clears kWritable and kCreate, so a later open does not truncate.
  void close() override;
  std::int64_t tell() override;
  std::int64_t tellWrite() override { return tell(); }
  // Offset 0 from the current position goes back to the start.
  std::int64_t seek(std::int64_t offset, int origin) override;
  std::int64_t seekWrite(std::int64_t offset, int origin) override { return seek(offset, origin); }
  // Opens for reading when not open; text mode drops every CR.
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  // Opens for writing (creating) when not open; text mode drops a final NUL
  // and writes each LF as CR LF.
  std::uint32_t write(const void* buffer, std::uint32_t count) override;

  virtual bool remove();
  // The name becomes the new name; a relative one names a file beside this one.
  virtual bool rename(const FileName& new_name, bool replace);
  // The full path rename gives the file for a new name; empty when it has none.
  FileName renamedPath(const FileName& new_name) const;
  virtual bool renameInto(const FileObj& directory, bool replace);
  // Creates the target's directory when missing.
  virtual bool copy(const FileName& target, bool overwrite);
  virtual bool copyInto(const FileObj& directory, bool overwrite);

  // 0 when the file cannot be opened.
  std::uint32_t size();
  // The last-write time (Windows file time), 0 on failure.
  std::uint64_t time();
  // Creates the file when missing; an access time of 0 is left as it is.
  bool setTime(std::uint64_t write_time, std::uint64_t access_time = 0);
  // The attributes (0 when missing); a mode other than -1 also sets the
  // read-only attribute, or clears it when the mode has kWritable.
  std::uint32_t attributes(std::int32_t mode = -1);
  bool canOpen(std::uint32_t mode);
  // The file version in 16 bits (4 bits from each part), 0 without one.
  std::uint16_t version();
  // "8.10b" for 0x8102.
  static String versionText(std::uint16_t version);

 private:
  int handle_ = -1;
};

class TempFile : public File {
 public:
  // With an empty name, a new empty file "BV_%04X.TMP" in the directory (or
  // in "." without one); its name stays empty when none could be made.
  explicit TempFile(const char* name = "", const Directory* directory = nullptr);
  ~TempFile() override;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

}  // namespace BVC
