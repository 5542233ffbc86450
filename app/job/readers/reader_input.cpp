// The job file under conversion and the readers' character input.
#include "job/readers/reader_input.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"

std::string gLineEndCopy;
TReaderLine gReaderLine;

namespace {

constexpr std::size_t kBlockSize = 1 << 16;
constexpr char kCopyExtension[] = "$$$";

struct TReaderInput {
  std::FILE* file = nullptr;
  bool loneCrIsLineEnd = false;  // reading a CR-only file without its copy
  // Block read from the file, handed out line by line.
  char block[kBlockSize];
  std::size_t blockPos = 0;
  std::size_t blockLen = 0;
  bool atEnd = false;  // the file gave no more bytes
};
TReaderInput gInput;

// Set by FixLineEnds when the first CR of the job file was not followed by LF.
bool gJobFileCrOnly = false;

bool RefillBlock() {
  gInput.blockPos = 0;
  gInput.blockLen = gInput.file != nullptr ? std::fread(gInput.block, 1, kBlockSize, gInput.file) : 0;
  gInput.atEnd = gInput.blockLen == 0;
  return !gInput.atEnd;
}

// The byte the next line starts with, without taking it; -1 at the end.
int32_t PeekByte() {
  if (gInput.blockPos == gInput.blockLen && !RefillBlock()) return -1;
  return static_cast<unsigned char>(gInput.block[gInput.blockPos]);
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec));
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Copies source to copyPath with an LF after every CR. A stale copy is
// replaced only when it is a regular file; the new one is created
// exclusively, so no link is ever followed.
bool WriteLineEndCopy(std::FILE* source, const std::string& copyPath) {
  if (PathExists(copyPath)) {
    if (!IsRegularFile(copyPath)) return false;
    std::error_code ec;
    if (!std::filesystem::remove(copyPath, ec)) return false;
  }
  std::FILE* copy = std::fopen(copyPath.c_str(), "wbx");
  if (copy == nullptr) return false;
  std::rewind(source);
  static char in[kBlockSize];
  bool ok = true;
  std::size_t got = 0;
  while (ok && (got = std::fread(in, 1, sizeof in, source)) > 0) {
    // Runs up to and including each CR go out whole, an LF after each CR.
    const char* from = in;
    const char* const end = in + got;
    while (ok && from < end) {
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
      const char* const runEnd = cr != nullptr ? cr + 1 : end;
      const auto run = static_cast<std::size_t>(runEnd - from);
      ok = std::fwrite(from, 1, run, copy) == run && (cr == nullptr || std::fputc('\n', copy) != EOF);
      from = runEnd;
    }
  }
  ok = ok && !std::ferror(source);
  if (std::fclose(copy) != 0) ok = false;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(copyPath, ec);
  }
  return ok;
}

// First LF or CR: in a CR-only file read without its copy, CR ends lines too.
const void* FindLineEnd(const char* from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (from[i] == '\n' || from[i] == '\r') return from + i;
  }
  return nullptr;
}

}  // namespace

int32_t FixLineEnds() {
  gLineEndCopy.clear();
  gJobFileCrOnly = false;
  std::FILE* file = std::fopen(gJobFile.c_str(), "rb");
  if (file == nullptr) return 1;

  // The first CR decides: followed by LF, the file has CR LF line ends.
  bool crLf = false;
  bool crOnly = false;
  static char scan[kBlockSize];
  std::size_t got = 0;
  while (!crOnly && !crLf && (got = std::fread(scan, 1, sizeof scan, file)) > 0) {
    const char* cr = static_cast<const char*>(std::memchr(scan, '\r', got));
    if (cr == nullptr) continue;
    const std::size_t at = static_cast<std::size_t>(cr - scan);
    const int after = at + 1 < got ? static_cast<unsigned char>(scan[at + 1]) : std::getc(file);
    crLf = after == '\n';
    crOnly = !crLf;
  }
  // Without any CR the copy would hold the same bytes: the file is read as it is.
  if (!crOnly) {
    std::fclose(file);
    return 1;
  }
  gJobFileCrOnly = true;
  const std::string copyPath = ChangeExt(gJobFile, kCopyExtension);
  const bool copied = WriteLineEndCopy(file, copyPath);
  std::fclose(file);
  if (!copied) return 1;
  gLineEndCopy = copyPath;
  return 0;
}

bool OpenConversionInput() {
  CloseConversionInput();
  const bool readJobFile = FixLineEnds() == 1;
  const std::string& path = readJobFile ? gJobFile : gLineEndCopy;
  gInput.file = std::fopen(path.c_str(), "rb");
  gInput.loneCrIsLineEnd = readJobFile && gJobFileCrOnly;
  gInput.blockPos = gInput.blockLen = 0;
  gInput.atEnd = false;
  ResetReaderInput();
  return gInput.file != nullptr;
}

bool ConversionInputOpen() { return gInput.file != nullptr; }

void CloseConversionInput() {
  if (gInput.file != nullptr) std::fclose(gInput.file);
  gInput.file = nullptr;
  gInput.blockPos = gInput.blockLen = 0;
  gInput.atEnd = true;
}

void DeleteLineEndCopy() {
  if (!gLineEndCopy.empty() && IsRegularFile(gLineEndCopy)) {
    std::error_code ec;
    std::filesystem::remove(gLineEndCopy, ec);
  }
  gLineEndCopy.clear();
}

void ReadReaderLine() {
  TReaderLine& line = gReaderLine;
  std::size_t len = 0;
  while (len < kReaderLineSize) {
    if (gInput.blockPos == gInput.blockLen && !RefillBlock()) break;
    const std::size_t room = std::min(gInput.blockLen - gInput.blockPos, kReaderLineSize - len);
    const char* from = gInput.block + gInput.blockPos;
    const void* lf = gInput.loneCrIsLineEnd ? FindLineEnd(from, room) : std::memchr(from, '\n', room);
    const std::size_t take = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : room;
    std::memcpy(line.text + len, from, take);
    len += take;
    gInput.blockPos += take;
    if (lf != nullptr) break;
  }
  // A CR before an LF is dropped, also when the LF starts the next line.
  if (len >= 2 && line.text[len - 1] == '\n' && line.text[len - 2] == '\r') {
    line.text[len - 2] = '\n';
    --len;
  } else if (len == kReaderLineSize && line.text[len - 1] == '\r' && PeekByte() == '\n') {
    --len;
  }
  if (gInput.loneCrIsLineEnd && len > 0 && line.text[len - 1] == '\r') line.text[len - 1] = '\n';
  // A NUL byte would read as the end of the file; it carries nothing, so it goes.
  if (std::memchr(line.text, '\0', len) != nullptr) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < len; ++i) {
      if (line.text[i] != '\0') line.text[kept++] = line.text[i];
    }
    len = kept;
  }
  line.length = len;
  line.pos = 0;
}

// A line of NUL bytes alone comes back empty before the end; reading goes on.
bool FillReaderLine() {
  TReaderLine& line = gReaderLine;
  while (line.pos >= line.length) {
    if (gInput.file == nullptr) return false;
    ReadReaderLine();
    if (line.length == 0 && gInput.atEnd) return false;
  }
  return true;
}

int32_t NextReaderCharSlow() {
  TReaderLine& line = gReaderLine;
  if (line.pushBack != 0) {
    const int32_t c = line.pushBack;
    line.pushBack = 0;
    return c;
  }
  if (!FillReaderLine()) return 0;
  return static_cast<unsigned char>(line.text[line.pos++]);
}

void ResetReaderInput() {
  gReaderLine.length = gReaderLine.pos = 0;
  gReaderLine.pushBack = 0;
}
