// Win32InstallerImp: cabinets, made and extracted in-process, and shell links.
#include <velinst/cabinet.h>

#include <bvc/file_name.h>
#include <bvc/file_obj.h>
#include <bvc/system_info.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/windows_installer_imp.h"
#include "platform/windows_files.h"

namespace velinst {

using BVC::String;

namespace {

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> fileBytes(const String& path) {
  const platform::FileHandle file = platform::OpenWindowsFile(path.text(), false, platform::FileCreation::kOpenExisting);
  if (file == platform::kNoFile) return std::nullopt;
  std::string bytes;
  char piece[65536];
  // The last value of got outlives the loop because it tells the end of the file (0) from a failed
  // read (negative). The handle is closed before that test, so both ways out release it.
  std::int64_t got = 0;
  while ((got = platform::ReadWindowsFile(file, piece, sizeof piece)) > 0) bytes.append(piece, static_cast<std::size_t>(got));
  platform::CloseWindowsFile(file);
  if (got < 0) return std::nullopt;
  return bytes;
}

// An existing file is replaced. The count written is compared in 64 bits with the full size, so a
// short write is reported as failure.
bool writeFileBytes(const String& path, const std::string& bytes) {
  const platform::FileHandle file = platform::OpenWindowsFile(path.text(), true, platform::FileCreation::kCreateAlways);
  if (file == platform::kNoFile) return false;
  const bool written = platform::WriteWindowsFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
                       static_cast<std::int64_t>(bytes.size());
  platform::CloseWindowsFile(file);
  return written;
}

// What stands in the Windows directory for the cabinet tool of older
// setups: this program reads and writes cabinets itself.
constexpr const char* kCabinetToolStandIn =
    "The cabinet tool of the setup program: velinst reads and writes cabinets itself.\r\n";

bool isFile(const String& path) {
  const std::uint32_t attributes = platform::WindowsFileAttributes(path.text());
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) == 0;
}

}  // namespace

bool Win32InstallerImp::placeCabinetTool() {
  const String tool = BVC::FileName((*fileSystem_)[BVC::FileSystemInfo::kWindows]).append("cabarc.exe");
  if (isFile(tool)) return true;
  log("\nAbout to extract missing CABARC.EXE...");
  // The result of the write is not used here: whether the file stands there afterwards decides,
  // and that also picks the log text.
  writeFileBytes(tool, kCabinetToolStandIn);
  const bool placed = isFile(tool);
  log(placed ? " done.\n" : " error!\n");
  return placed;
}

// Reads each listed file whole into memory before the cabinet is touched, so one unreadable file
// ends the call with an existing cabinet unchanged.
ErrorCode Win32InstallerImp::createCab(const String& cabinet, BVC::_Vector<String>& files) {
  std::vector<CabinetEntry> entries;
  for (const String& path : files) {
    auto bytes = fileBytes(path);
    if (!bytes) return BVERROR_FUNCTION_FAILED;
    // An entry carries the file name without its folder: "C:\drv\a.sys" is stored as "a.sys".
    entries.push_back({BVC::FileName(path).fileNamePart().text(), std::move(*bytes)});
  }
  const std::string stored = StoredCabinetBytes(entries);
  // No bytes from StoredCabinetBytes means that no cabinet could be built, and then nothing is
  // written.
  return !stored.empty() && writeFileBytes(cabinet, stored) ? kErrorSuccess : BVERROR_FUNCTION_FAILED;
}

ErrorCode Win32InstallerImp::extractCab(const String& cabinet, const String& targetDir) {
  if (!BVC::FileObj(BVC::FileName(cabinet)).exists()) return BVERROR_FILE_NOT_FOUND;
  if (!placeCabinetTool()) return BVERROR_INTERNAL;
  // Tested before the sink is given the folder, so a refused target ends the call before
  // extraction begins.
  if (writeLeavesRoot(targetDir)) return BVERROR_FUNCTION_FAILED;
  FolderCabinetSink sink(targetDir.text());
  const CabinetResult result = ExtractCabinetFile(cabinet.text(), sink);
  if (result.outcome == CabinetOutcome::kExtracted) return kErrorSuccess;
  // A refused name is the one outcome logged by itself; the caller gets the same code for it as
  // for the other failed extractions.
  if (result.outcome == CabinetOutcome::kUnsafeName) log("    (Unsafe file name '%s' refused!)\n", result.name.c_str());
  return BVERROR_FUNCTION_FAILED;
}

ErrorCode Win32InstallerImp::createLink(const String& target, const String& description, const String& linkFile,
                                        const String& arguments) {
  if (writeLeavesRoot(linkFile)) return BVERROR_FUNCTION_DENIED;
  BVC::FileName folder(linkFile);
  // popLastComponent takes the link's own name off folder, which leaves the directory that is to
  // hold the link. The result of create is not looked at; createShellLink decides what is
  // returned.
  if (!folder.popLastComponent().isEmpty()) BVC::Directory(folder).create(true);
  return BVC::createShellLink(target, description, linkFile, arguments) ? kErrorSuccess : BVERROR_FUNCTION_DENIED;
}

}  // namespace velinst
