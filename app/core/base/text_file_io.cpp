// Line reader, program file names and replacing saves of the program's text files.
#include "core/base/text_file_io.h"

#include <filesystem>
#include <system_error>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "platform/program_files.h"
#include "platform/text_mode.h"

bool TTextLineReader::Next(std::string& line) {
  line.clear();
  int c = std::getc(file_);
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
  const std::string& program = gProgramPath.empty() ? platform::ProgramPath() : gProgramPath;
  return ChangeExt(program, ext);
}

std::FILE* OpenForReading(const std::string& path) {
  if (!platform::FileExistsNoCase(path)) return nullptr;
  return platform::OpenFile(path, "rb");
}

bool SaveTextFile(const std::string& path, const std::string& tempPath, std::string_view text) {
  const std::string target = platform::ResolveFileName(path);
  const std::string temp = platform::ResolveFileName(tempPath);
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = platform::WriteText(file, text);
  written &= std::fflush(file) == 0 && std::ferror(file) == 0;
  written &= std::fclose(file) == 0;
  std::error_code error;
  if (written) {
    std::filesystem::rename(temp, target, error);
    if (!error) return true;
  }
  std::filesystem::remove(temp, error);
  return false;
}

void DeleteRegularFile(const std::string& path) {
  const auto found = platform::FindFileNoCase(path);
  if (!found) return;
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(*found, error))) return;
  std::filesystem::remove(*found, error);
}
