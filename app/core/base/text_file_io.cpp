// Line reader, program file names and replacing saves of the program's text files.
#include "core/base/text_file_io.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "platform/folder_listings.h"
#include "platform/program_files.h"
#include "platform/text_mode.h"

// Reads text files line by line and puts the program's file rules on top of the platform layer.
// The folder of a parameter file decides how it is opened: beside the program through OpenOwnFile,
// elsewhere through OpenForReading. ProgramFileName builds the paths that the start's check and
// the link removal work on. Saves convert the whole text first and hand it over in one call.
bool TTextLineReader::Next(std::string& line) {
  line.clear();
  int c = std::getc(file_);
  // EOF as the very first character means no line, so a file that ends in LF yields no extra empty
  // line.
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::getc(file_);
  }
  // CR LF and a CR before the end of the file both end the line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string ProgramFileName(const char* ext) {
  // The platform's path serves as long as gProgramPath is empty.
  const std::string& program = gProgramPath.empty() ? platform::ProgramPath() : gProgramPath;
  return ChangeExt(program, ext);
}

std::FILE* OpenForReading(const std::string& path) {
  if (!platform::FileExistsNoCase(path)) return nullptr;
  return platform::OpenFile(path, "rb");
}

std::FILE* OpenOwnFile(const std::string& path) { return platform::OpenOwnFile(path); }

bool OwnFileExists(const std::string& path) { return platform::OwnFileExists(path); }

void RemoveLinksAtProgramFiles() { platform::RemoveLinkAtOwnFile(ProgramFileName(kProgramTemporaryExtension)); }

std::string ProgramFilesRefusal() {
  // One listing of the program's folder answers for every name.
  platform::FolderListingRun listings;
  std::vector<std::string> paths;
  for (const char* extension : kProgramReadFileExtensions) paths.push_back(ProgramFileName(extension));
  const std::string refused = platform::FirstOwnFileRefusal(paths);
  if (refused.empty()) return {};
  return refused +
         " Das Programm startet nicht, damit die Maschine nicht mit Vorgabewerten l\xE4uft. Bitte die Datei "
         "wiederherstellen und das Programm neu starten.";
}

std::FILE* OpenParamFile(const std::string& path) {
  const std::string programFolder = SameDirFile(ProgramFileName(""), "");
  // Both folders pass through SameDirFile, so the same folder is compared in the same form.
  const bool own = SameDirFile(path, "") == programFolder;
  return own ? OpenOwnFile(path) : OpenForReading(path);
}

bool SaveTextFile(const std::string& path, const std::string& tempPath, std::string_view text) {
  return platform::ReplaceFileBytes(path, tempPath, platform::TextModeBytes(text));
}

void DeleteRegularFile(const std::string& path) {
  const auto found = platform::FindFileNoCase(path);
  if (!found) return;
  std::error_code error;
  // symlink_status judges the entry itself, so a link is not a regular file and stays. A failed
  // query also ends here.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(*found, error))) return;
  platform::DeleteFileEntry(*found);
}
