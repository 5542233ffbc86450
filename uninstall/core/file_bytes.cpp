// Reading a whole file through the platform's file calls.
#include "file_bytes.h"

#include "platform/windows_errors.h"
#include "platform/windows_files.h"

namespace retrax {

// Gathers the file in pieces of up to 64 KiB, so the limit applies to the bytes actually read and
// not to a size asked for beforehand.
std::optional<std::string> readFileBytes(std::string_view path, uint64_t max_bytes) {
  const platform::FileHandle file = platform::OpenWindowsFile(path, false, platform::FileCreation::kOpenExisting);
  if (file == platform::kNoFile) return std::nullopt;
  std::optional<std::string> bytes = std::string();
  char piece[65536];
  for (int64_t got; (got = platform::ReadWindowsFile(file, piece, sizeof piece)) > 0;) {
    // Checked before the append, so bytes never grows past max_bytes; a file of exactly max_bytes
    // still passes.
    if (bytes->size() + static_cast<uint64_t>(got) > max_bytes) {
      platform::SetLastError(platform::kErrorFileTooLarge);
      bytes.reset();
      break;
    }
    bytes->append(piece, static_cast<std::size_t>(got));
  }
  platform::CloseWindowsFile(file);
  return bytes;
}

}  // namespace retrax
