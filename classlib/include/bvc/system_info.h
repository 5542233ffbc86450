// Process-wide facts about the machine and the running program, each taken
// once on first use: the well-known directories, the Windows version with
// its platform flags, the program's and the library's names, the processor
// and memory figures; and the system services beside them: restarting
// Windows, shell links, the search path, the text hash.
#pragma once

#include <bvc/error_code.h>
#include <bvc/file_name.h>
#include <bvc/string.h>
#include <bvc/string_buf.h>

#include <cstdint>

namespace BVC {

class FileSystemInfo {
 public:
  enum Directory : std::uint32_t {
    kWindows,
    kSystem,
    kDrivers,
    kCurrent,  // at the first use
    kProgramFiles,
    kInf,
    kTemporary,  // ends with a backslash
    kUserPrograms,
    kCommonPrograms,  // the user's programs when Windows keeps none for all users
    kDirectoryCount,
  };

  // The process's directories, taken on the first call.
  static const FileSystemInfo& instance();
  // Takes the directories now: the system's, and those the registry names
  // (where Windows keeps them; the Windows version's own where it does not).
  FileSystemInfo();

  const String& operator[](Directory directory) const { return directories_[directory]; }

 private:
  String directories_[kDirectoryCount];
};

// Platform flags of the Windows versions; callers test kOsNtFamily.
inline constexpr std::uint32_t kOsWindows95 = 0x01;
inline constexpr std::uint32_t kOsWindows98 = 0x02;
inline constexpr std::uint32_t kOsNtFamily = 0x04;
inline constexpr std::uint32_t kOsWindows2000 = 0x08;
inline constexpr std::uint32_t kOsWindowsMe = 0x10;
inline constexpr std::uint32_t kOsWindowsXp = 0x20;
inline constexpr std::uint32_t kOsWindowsVista = 0x40;

struct OsVersionInfo {
  std::uint32_t version = 0;  // 0x5100 for 5.1: major in bits 12-15, minor's digits in 8-11 and 4-7 (9x) or minor in 8-11 (NT)
  std::uint32_t build = 0;
  std::uint32_t reserved = 0;
  std::uint32_t platform_flags = 0;
  char service_pack[128] = {};
};

// The process's record, taken on the first call.
const OsVersionInfo& osVersionInfo();
// The record of the version the system reports now.
OsVersionInfo readOsVersionInfo();

struct SystemRecord {
  std::uint32_t page_size = 0;
  std::uintptr_t lowest_application_address = 0;
  std::uintptr_t highest_application_address = 0;
  std::uint32_t processors = 0;
  std::uintptr_t active_processor_mask = 0;
};
// The process's record, taken on the first call.
const SystemRecord& systemRecord();

// Shuts Windows down (reboot false) or restarts it, forced with flags bit
// 0x2; with bit 0x1 the process then ends with exit code 5. The system
// records the request and carries nothing out. False when it is refused.
bool rebootSystem(bool reboot, std::uint32_t flags);
inline constexpr std::uint32_t kRebootEndProcess = 0x1;
inline constexpr std::uint32_t kRebootForce = 0x2;

// The running program's full path.
String programPath();
// Its file-name part.
String exeFileName();
// The file name of the module that holds the library (the program itself,
// or the driver library's file), in lower case.
String moduleFileName();
// That module's full path; empty when it cannot be found.
FileName moduleFilePath();
// The full path of name along the system's search path (the program's
// directory, the current, system and Windows directories, PATH); empty when
// not found.
FileName searchFile(const char* name);

// Saves a shell link to target at the link path; true when it was saved.
bool createShellLink(const String& target, const String& description, const String& link_path,
                     const String& arguments);

std::uint32_t currentProcessId();
std::uint32_t currentThreadId();

// A closed range of 32-bit values.
struct ValueRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};
// True when low <= value <= high.
constexpr bool inRange(const ValueRange& range, std::uint32_t value) { return range.low <= value && value <= range.high; }

// Two operations of the library's interface that take one argument and do
// nothing: they answer 0.
constexpr std::uint32_t reservedOperation1(std::uintptr_t) { return 0; }
constexpr std::uint32_t reservedOperation2(std::uintptr_t) { return 0; }

inline std::uint32_t hashText(const char* text) { return textHash(text); }
inline std::uint32_t hashBytes(const void* bytes, std::uint32_t length) { return bytesHash(bytes, length); }

}  // namespace BVC
