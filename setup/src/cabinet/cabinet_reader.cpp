// Reading cabinets with libmspack: its file calls are served from memory or
// from a Windows file, and its output goes to the sink, file by file, after
// every name has been checked.
#include <velinst/cabinet.h>

#include <mspack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/cp1252.h"
#include "platform/windows_files.h"

namespace velinst {
namespace {

// libmspack's view of the outside world; it hands the object back to open.
struct CabSystem {
  mspack_system calls;  // first, so that the object is what libmspack holds
  // Set by ExtractCabinetBytes; it picks which kind of file openFile makes for every read.
  bool inMemory = false;
  std::string_view memory;
  CabinetSink* sink = nullptr;
};

// One open file as libmspack sees it. Its kind decides which calls work: memory and Windows files
// can be read and sought, a sink can only be written.
struct CabFile {
  enum class Kind : std::uint8_t { kMemory, kWindowsFile, kSink };
  Kind kind;
  CabSystem* system;
  // Used for memory files only, so several opens of the same bytes each keep their own place; a
  // Windows file's place lives in its handle.
  std::int64_t position = 0;
  platform::FileHandle handle = platform::kNoFile;
};

CabFile* fileOf(mspack_file* file) { return reinterpret_cast<CabFile*>(file); }

// The mode alone separates input from output: reading opens the cabinet, writing stands for the
// sink and ignores the file name. Other modes, such as update or append, are refused with null.
mspack_file* openFile(mspack_system* self, const char* filename, int mode) {
  auto* system = reinterpret_cast<CabSystem*>(self);
  CabFile::Kind kind = CabFile::Kind::kSink;
  platform::FileHandle handle = platform::kNoFile;
  if (mode == MSPACK_SYS_OPEN_READ) {
    kind = system->inMemory ? CabFile::Kind::kMemory : CabFile::Kind::kWindowsFile;
    if (!system->inMemory) {
      handle = platform::OpenWindowsFile(filename, false, platform::FileCreation::kOpenExisting);
      if (handle == platform::kNoFile) return nullptr;
    }
  } else if (mode != MSPACK_SYS_OPEN_WRITE) {
    return nullptr;
  }
  auto* file = new (std::nothrow) CabFile{kind, system, 0, handle};
  if (file == nullptr) platform::CloseWindowsFile(handle);
  return reinterpret_cast<mspack_file*>(file);
}

void closeFile(mspack_file* file) {
  CabFile* cab = fileOf(file);
  if (cab == nullptr) return;
  if (cab->handle != platform::kNoFile) platform::CloseWindowsFile(cab->handle);
  delete cab;
}

// libmspack hands a null file to these when a damaged cabinet sends it to
// data it never opened: that is a read error, not a file.
int readFile(mspack_file* file, void* buffer, int bytes) {
  CabFile* cab = fileOf(file);
  if (cab == nullptr || bytes < 0) return -1;
  switch (cab->kind) {
    case CabFile::Kind::kMemory: {
      const std::string_view memory = cab->system->memory;
      const auto available = static_cast<std::int64_t>(memory.size()) - cab->position;
      // Clamps the read to what is left: with 100 bytes and position 90, a request for 32 returns
      // 10, and the next one returns 0, the end of the file.
      const auto count = static_cast<int>(std::min<std::int64_t>(bytes, std::max<std::int64_t>(available, 0)));
      if (count > 0) std::memcpy(buffer, memory.data() + cab->position, static_cast<std::size_t>(count));
      cab->position += count;
      return count;
    }
    case CabFile::Kind::kWindowsFile:
      return static_cast<int>(platform::ReadWindowsFile(cab->handle, buffer, static_cast<std::uint32_t>(bytes)));
    case CabFile::Kind::kSink: break;
  }
  return -1;
}

// Reports all bytes or -1, never a partial count, so a refusal by the sink reaches libmspack as a
// write error and ends the decoding of that file.
int writeFile(mspack_file* file, void* buffer, int bytes) {
  CabFile* cab = fileOf(file);
  if (cab == nullptr || cab->kind != CabFile::Kind::kSink || bytes < 0) return -1;
  return cab->system->sink->write(static_cast<const char*>(buffer), static_cast<std::size_t>(bytes)) ? bytes : -1;
}

int seekFile(mspack_file* file, off_t offset, int mode) {
  CabFile* cab = fileOf(file);
  if (cab == nullptr) return -1;
  if (cab->kind == CabFile::Kind::kWindowsFile) {
    return platform::SeekWindowsFile(cab->handle, offset, mode) >= 0 ? 0 : -1;
  }
  // For memory the target is base plus offset, base staying 0 for a seek from the start. With 100
  // bytes, an offset of -10 from the end gives 90; exactly 100 is allowed, 101 or -1 is not.
  const auto size = static_cast<std::int64_t>(cab->system->memory.size());
  std::int64_t base = 0;
  if (mode == MSPACK_SYS_SEEK_CUR) base = cab->position;
  if (mode == MSPACK_SYS_SEEK_END) base = size;
  const std::int64_t position = base + offset;
  if (cab->kind != CabFile::Kind::kMemory || position < 0 || position > size) return -1;
  cab->position = position;
  return 0;
}

off_t tellFile(mspack_file* file) {
  CabFile* cab = fileOf(file);
  if (cab == nullptr) return -1;
  // A move by 0 from the current place (mode 1) changes nothing and returns the position.
  if (cab->kind == CabFile::Kind::kWindowsFile) return platform::SeekWindowsFile(cab->handle, 0, 1);
  return cab->position;
}

// libmspack's warnings about damaged cabinets: the result says what matters.
void ignoreMessage(mspack_file*, const char*, ...) {}
void* allocate(mspack_system*, std::size_t bytes) { return std::malloc(bytes); }
void release(void* memory) { std::free(memory); }
// libmspack passes the source first, memmove takes the target first, hence the swap.
void copyBytes(void* source, void* target, std::size_t bytes) { std::memmove(target, source, bytes); }

// Both the name check and the sink get their names from here, so the name that was checked is the
// name that is written.
std::string nameOf(const mscabd_file& file) {
  std::string name = file.filename != nullptr ? file.filename : "";
  return (file.attribs & MSCAB_ATTRIB_UTF_NAME) != 0 ? platform::Utf8ToCp1252(name) : name;
}

// Opens the cabinet, checks all names, then feeds the files to the sink one at a time. The
// decompressor keeps a pointer to system.calls, so system has to outlive it.
CabinetResult extract(CabSystem& system, const char* cabinetName, CabinetSink& sink) {
  system.calls = {openFile, closeFile, readFile, writeFile, seekFile, tellFile, ignoreMessage,
                  allocate, release,   copyBytes, nullptr};
  system.sink = &sink;
  mscab_decompressor* decompressor = mspack_create_cab_decompressor(&system.calls);
  if (decompressor == nullptr) return {CabinetOutcome::kUnreadable, {}};
  CabinetResult result;
  mscabd_cabinet* cabinet = decompressor->open(decompressor, cabinetName);
  if (cabinet == nullptr) {
    result.outcome = CabinetOutcome::kUnreadable;
  } else {
    // A separate pass before any extraction: one unsafe name, even the last, means the sink is
    // never called and nothing is written.
    for (const mscabd_file* file = cabinet->files; file != nullptr; file = file->next) {
      if (IsSafeCabinetName(nameOf(*file))) continue;
      result = {CabinetOutcome::kUnsafeName, nameOf(*file)};
      break;
    }
    if (result.outcome == CabinetOutcome::kExtracted) {
      for (mscabd_file* file = cabinet->files; file != nullptr; file = file->next) {
        const CabinetFileInfo info{nameOf(*file), file->length, file->offset};
        const bool begun = sink.begin(info);
        // The output name is irrelevant, since openFile leads every write to the sink that begin
        // has just prepared.
        const bool decoded = begun && decompressor->extract(decompressor, file, "") == MSPACK_ERR_OK;
        // finish follows every successful begin, even after a failed decode, so that the sink can
        // discard its partial file. After a failed begin it is not called, and the sink must have
        // cleaned up itself.
        const bool placed = begun && sink.finish(decoded);
        // Only the first failure is kept as the result; the files after it are still extracted.
        if ((!decoded || !placed) && result.outcome == CabinetOutcome::kExtracted) {
          result = {CabinetOutcome::kFileFailed, info.name};
        }
      }
    }
    // Frees the cabinet and its file list, so it comes after both loops; the result holds its own
    // copy of the name.
    decompressor->close(decompressor, cabinet);
  }
  mspack_destroy_cab_decompressor(decompressor);
  return result;
}

// Also true for an empty component, which is why the caller counts the dots as well.
bool isDotsAndBlanks(std::string_view component) {
  return component.find_first_not_of(". ") == std::string_view::npos;
}

}  // namespace

// Accepts only relative names that stay below the target folder. The colon among the forbidden
// characters also rules out drive letters.
bool IsSafeCabinetName(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) return false;
  }
  // Walks the components between separators of either kind. For "a/../b" the first is "a", the
  // second, from 2 to 4, is ".." and the name is refused; "a..b" passes because it holds more than
  // dots.
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
    const std::string_view component = name.substr(start, end - start);
    // Windows drops dots and blanks at the end of a name, so "..", "..." and
    // ". ." all lead up a folder.
    if (isDotsAndBlanks(component) && std::count(component.begin(), component.end(), '.') >= 2) return false;
    start = end + 1;
  }
  return true;
}

CabinetResult ExtractCabinetFile(std::string_view windowsPath, CabinetSink& sink) {
  CabSystem system;
  return extract(system, std::string(windowsPath).c_str(), sink);
}

// The bytes are viewed, not copied, and must stay valid until the call returns. The name handed on
// is only a label that openFile does not read for memory.
CabinetResult ExtractCabinetBytes(std::string_view bytes, CabinetSink& sink) {
  CabSystem system;
  system.inMemory = true;
  system.memory = bytes;
  return extract(system, "memory", sink);
}

}  // namespace velinst
