// Path splitting and file-existence checks on std::string paths.
#include "core/base/file_name_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/base/file_names.h"
#include "core/base/line_tokens.h"
#include "core/base/text_file_io.h"
#include "platform/program_files.h"

namespace {

struct TPathParts {
  std::string directory;  // with its trailing separator; empty when none
  std::string stem;       // name without extension
};

TPathParts SplitPath(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  std::string name = path.substr(nameStart);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0 && name != "..") name.erase(dot);
  return {path.substr(0, nameStart), name};
}

std::string WithExt(const std::string& stem, const std::string& ext) {
  if (ext.empty()) return stem;
  return ext.front() == '.' ? stem + ext : stem + '.' + ext;
}

}  // namespace

std::string ChangeExt(const std::string& path, const std::string& ext) {
  const TPathParts parts = SplitPath(path);
  return parts.directory + WithExt(parts.stem, ext);
}

std::string NameWithExt(const std::string& path, const std::string& ext) {
  return WithExt(SplitPath(path).stem, ext);
}

std::string SameDirFile(const std::string& path, const std::string& name, const char* ext) {
  const std::string directory = SplitPath(path).directory;
  return ext == nullptr ? directory + name : directory + WithExt(name, ext);
}

bool FileExists(const std::string& path) {
  // Only a regular file counts (Linux opens directories for reading too). A
  // FIFO is never opened, and the open does not wait: a FIFO's open would
  // wait for a writer, a device's could act on it.
  struct stat info{};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular;
}

bool FileBesideProgram(const std::string& name) {
  return platform::FileExistsNoCase(platform::ProgramDir() + name);
}

void DeleteTransferFile() {
  // Only an ordinary file is ours to delete, never what a link points to. A
  // read-only file needs no attribute change first: deleting it depends on
  // the directory's permissions alone.
  if (!gTmpFile.empty()) DeleteRegularFile(gTmpFile);
}

bool NamesTransferFile(const std::string& path) { return UpperAscii(path).find(".TMP") != std::string::npos; }
