// Cabinet files, read and written in-process. Reading decodes every
// compression method (libmspack) and hands each file to a sink that places
// it; the names are checked first, so that a cabinet whose names would land
// outside the target folder places nothing. Writing makes cabinets that
// store their files uncompressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velinst {

struct CabinetFileInfo {
  std::string name;  // as the cabinet spells it, in Windows-1252
  std::uint32_t size = 0;
  std::uint32_t folderOffset = 0;  // where its bytes start in its folder's uncompressed stream
};

// Where the files of a cabinet go, one after the other.
class CabinetSink {
 public:
  virtual ~CabinetSink() = default;
  // A file starts; false refuses it (its extraction fails).
  virtual bool begin(const CabinetFileInfo& file) = 0;
  // Decoded bytes of the file; false stops its extraction.
  virtual bool write(const char* bytes, std::size_t count) = 0;
  // The file ends, complete (every byte decoded and checked) or not; false
  // when it could not be placed.
  virtual bool finish(bool complete) = 0;
};

enum class CabinetOutcome : std::uint8_t {
  kExtracted,    // every file placed
  kUnreadable,   // no cabinet, or its header is damaged
  kUnsafeName,   // a name that would leave the target folder, or that no Windows file can have
  kFileFailed,   // a file could not be decoded or placed (the others were)
};

struct CabinetResult {
  CabinetOutcome outcome = CabinetOutcome::kExtracted;
  std::string name;  // the file that was refused or failed first
};

// True for a relative name ("a.sys", "sub\b.dll") that stays inside the
// folder it is placed in: no drive, no leading separator, no ".." (nor a
// component of dots and blanks that Windows would read as one), no
// character that Windows file names cannot hold.
bool IsSafeCabinetName(std::string_view name);

// The cabinet at a Windows path, or in memory.
CabinetResult ExtractCabinetFile(std::string_view windowsPath, CabinetSink& sink);
CabinetResult ExtractCabinetBytes(std::string_view bytes, CabinetSink& sink);

// Places the files below a Windows folder (made when missing), each written
// beside its place first and renamed there once complete.
class FolderCabinetSink final : public CabinetSink {
 public:
  explicit FolderCabinetSink(std::string windowsFolder) : folder_(std::move(windowsFolder)) {}
  ~FolderCabinetSink() override;
  bool begin(const CabinetFileInfo& file) override;
  bool write(const char* bytes, std::size_t count) override;
  bool finish(bool complete) override;

 private:
  std::string folder_;
  std::string target_;
  std::string partial_;
  int handle_ = -1;
};

struct CabinetEntry {
  std::string name;
  std::string bytes;
};

// A cabinet of one folder that stores the entries uncompressed, in order;
// empty when they do not fit the format (more than 65535 files, a name
// longer than 255 bytes, more than about 2 GB in all).
std::string StoredCabinetBytes(const std::vector<CabinetEntry>& entries);

}  // namespace velinst
