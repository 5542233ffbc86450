// The job file under conversion and the readers' character input.
#include "job/readers/reader_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "job/readers/din_line_ahead.h"
#include "platform/program_files.h"

std::string gLineEndCopy;
TReaderLine gReaderLine;

namespace {

constexpr std::size_t kBlockSize = 1 << 16;
constexpr char kCopyExtension[] = "$$$";

struct TReaderInput {
  std::FILE* file = nullptr;
  // Open from OpenConversionInput to CloseConversionInput; file itself may
  // change to the "$$$" copy on the thread that reads ahead.
  bool open = false;
  // Named at the opening: the job file's name may change meanwhile (a new
  // load names its file before this one is closed) on another thread.
  std::string copyPath;
  // Until the first CR has been read, the line ends are not known; bytes
  // without CR read the same from the job file and from a copy.
  bool lineEndsKnown = false;
  bool loneCrIsLineEnd = false;  // reading a CR-only file without its copy
  long nextOffset = 0;           // of the next byte fread gives
  // Block read from the file, its line ends made single LFs in place.
  char block[kBlockSize];
  // A CR that ended the last block waits at the start of the next one: an
  // LF there makes the two one line end.
  bool crCarried = false;
  bool atEnd = false;  // the file gave no more bytes
};
TReaderInput gInput;

// Drops every CR that an LF follows (in a CR-only file read without its copy,
// every CR becomes an LF instead), then every NUL byte: a NUL would read as
// the end of the file and carries nothing. The new length is returned.
std::size_t MakeSingleLineEnds(char* text, std::size_t length, bool loneCrIsLineEnd) {
  char* const end = text + length;
  char* cr = static_cast<char*>(std::memchr(text, '\r', length));
  if (cr != nullptr && loneCrIsLineEnd) {
    for (; cr != nullptr; cr = static_cast<char*>(std::memchr(cr + 1, '\r', static_cast<std::size_t>(end - cr - 1)))) {
      *cr = '\n';
    }
  } else if (cr != nullptr) {
    char* kept = cr;
    for (const char* from = cr; from < end; ++from) {
      if (!(*from == '\r' && from + 1 < end && from[1] == '\n')) *kept++ = *from;
    }
    length = static_cast<std::size_t>(kept - text);
  }
  char* nul = static_cast<char*>(std::memchr(text, '\0', length));
  if (nul != nullptr) length = static_cast<std::size_t>(std::remove(nul, text + length, '\0') - text);
  return length;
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
// replaced only when it is a regular file of one name (one that shares its
// data with another name is that name's too); the new one is created
// exclusively, so no link is ever followed, and by the platform, which never
// writes out of the Windows root through a link on the way.
bool WriteLineEndCopy(std::FILE* source, const std::string& copyPath) {
  if (PathExists(copyPath)) {
    std::error_code ec;
    if (!IsRegularFile(copyPath) || std::filesystem::hard_link_count(copyPath, ec) != 1) return false;
    if (!platform::DeleteFileEntry(copyPath)) return false;
  }
  std::FILE* copy = platform::OpenFileAsNamed(copyPath, "wbx");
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
  if (!ok) platform::DeleteFileEntry(copyPath);
  return ok;
}

// The first CR of the job file decides how its lines end; block holds the
// bytes read from offset on, and no CR came before them. Followed by
// LF (or in a file without CR) the lines end in CR LF or LF and the file is
// read as it is. A lone CR makes it a CR-only file: its "$$$" copy, with an
// LF written after every CR, is read from here on, or without the copy the
// file itself with every CR read as LF. False when the block must be read
// again from the new input.
bool DecideLineEnds(const char* block, std::size_t length, long offset) {
  const auto* const cr = static_cast<const char*>(std::memchr(block, '\r', length));
  if (cr == nullptr) return true;
  gInput.lineEndsKnown = true;
  const auto at = static_cast<std::size_t>(cr - block);
  int after = EOF;
  if (at + 1 < length) {
    after = static_cast<unsigned char>(block[at + 1]);
  } else if ((after = std::getc(gInput.file)) != EOF) {
    std::ungetc(after, gInput.file);
  }
  if (after == '\n') return true;

  const std::string& copyPath = gInput.copyPath;
  const bool copied = !copyPath.empty() && WriteLineEndCopy(gInput.file, copyPath);
  std::FILE* const copy = copied ? std::fopen(copyPath.c_str(), "rb") : nullptr;
  if (copy != nullptr) {
    std::fclose(gInput.file);
    gInput.file = copy;
    gLineEndCopy = copyPath;
  } else {
    if (copied) platform::DeleteFileEntry(copyPath);
    gInput.loneCrIsLineEnd = true;
  }
  // Up to the first CR the copy holds the same bytes at the same places.
  std::fseek(gInput.file, offset, SEEK_SET);
  gInput.nextOffset = offset;
  gInput.crCarried = false;
  return false;
}

}  // namespace

bool OpenConversionInput() {
  CloseConversionInput();
  gLineEndCopy.clear();
  gInput.file = std::fopen(gJobFile.c_str(), "rb");
  gInput.copyPath = ChangeExt(gJobFile, kCopyExtension);
  // A job that already bears the copy's extension is read as it is: its copy
  // would be the job file itself, deleted before it was written.
  std::error_code ec;
  if (std::filesystem::equivalent(gInput.copyPath, gJobFile, ec)) gInput.copyPath.clear();
  gInput.lineEndsKnown = false;
  gInput.loneCrIsLineEnd = false;
  gInput.crCarried = false;
  gInput.atEnd = false;
  gInput.nextOffset = 0;
  ResetReaderInput();
  gInput.open = gInput.file != nullptr;
  return gInput.open;
}

bool ConversionInputOpen() { return gInput.open; }

void CloseConversionInput() {
  // The DIN/ISO lines read ahead: nothing else reads the input meanwhile.
  StopDinLineAhead();
  gInput.open = false;
  if (gInput.file != nullptr) std::fclose(gInput.file);
  gInput.file = nullptr;
  gInput.crCarried = false;
  gInput.atEnd = true;
}

void DeleteLineEndCopy() {
  if (!gLineEndCopy.empty() && IsRegularFile(gLineEndCopy)) platform::DeleteFileEntry(gLineEndCopy);
  gLineEndCopy.clear();
}

void ReadReaderLine() {
  TReaderLine& line = gReaderLine;
  line.text = gInput.block;
  line.length = line.pos = 0;
  if (gInput.file == nullptr) return;
  std::size_t length = 0;
  if (gInput.crCarried) gInput.block[length++] = '\r';
  gInput.crCarried = false;
  const long offset = gInput.nextOffset - static_cast<long>(length);
  const std::size_t got = std::fread(gInput.block + length, 1, kBlockSize - length, gInput.file);
  gInput.nextOffset += static_cast<long>(got);
  gInput.atEnd = got == 0;
  length += got;
  if (!gInput.lineEndsKnown && !DecideLineEnds(gInput.block, length, offset)) {
    ReadReaderLine();
    return;
  }
  if (got > 0 && !gInput.loneCrIsLineEnd && gInput.block[length - 1] == '\r') {
    gInput.crCarried = true;
    --length;
  }
  line.length = MakeSingleLineEnds(gInput.block, length, gInput.loneCrIsLineEnd);
}

// A block of NUL bytes alone comes back empty before the end; reading goes on.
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
  gReaderLine.text = gInput.block;
  gReaderLine.length = gReaderLine.pos = 0;
  gReaderLine.pushBack = 0;
}
