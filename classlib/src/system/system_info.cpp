// The Windows version record, the system record, the program's and the
// library's names, and the system services on the platform's stand-ins.
#include <bvc/system_info.h>
#include <bvc/search_path.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/shell.h"
#include "platform/system_thread.h"
#include "platform/system_restart.h"
#include "platform/windows_path.h"
#include "platform/windows_version.h"

namespace BVC {
namespace {

// Turns what the platform knows about the system, the processors and the running program into the
// library's own records and names. The version and system records are each taken once, on first
// use, and then shared, while readOsVersionInfo asks the platform again on every call. Paths come
// from the platform in host form and are turned into Windows form where one exists; bare file
// names are cut from the host path directly. The remaining functions hand a request on to the
// platform or to SearchPath.
std::uint32_t platformFlags(const platform::WindowsVersion& version) {
  const std::uint32_t major = version.major;
  const std::uint32_t minor = version.minor;
  if (version.family == platform::WindowsFamily::k9x) {
    if (major != 4) return 0;
    return minor == 0 ? kOsWindows95 : minor == 10 ? kOsWindows98 : minor == 90 ? kOsWindowsMe : 0;
  }
  // The flags add up: a later system also carries those of the earlier ones, so a test for
  // kOsWindows2000 holds on 5.1 and 6.0 too. A version not listed gives 0, without even the family
  // flag.
  if (major == 4 && minor == 0) return kOsNtFamily;
  if (major == 5 && minor == 0) return kOsNtFamily | kOsWindows2000;
  if (major == 5 && (minor == 1 || minor == 2)) return kOsNtFamily | kOsWindows2000 | kOsWindowsXp;
  if (major == 6 && minor == 0) return kOsNtFamily | kOsWindows2000 | kOsWindowsXp | kOsWindowsVista;
  return 0;
}

std::uint32_t versionWord(const platform::WindowsVersion& version) {
  if (version.family == platform::WindowsFamily::k9x) {
    // Each part gets its own hexadecimal digit, so words compare in version order within a family:
    // 4.10 gives 0x4100 and 4.90 gives 0x4900.
    return version.major * 4096 + (version.minor / 10) * 256 + (version.minor % 10) * 16;
  }
  // Here the minor number is not split into digits: 5.1 gives 0x5100.
  return version.major * 4096 + version.minor * 256;
}

// The file-name part of a Windows or a host path.
String fileNamePartOf(const std::string& path) {
  // Accepts both separators, as the path may have either form. Without one the whole path is the
  // name; a path ending in one gives an empty name.
  const std::size_t separator = path.find_last_of("\\/");
  return String(path.c_str() + (separator == std::string::npos ? 0 : separator + 1));
}

// A path in Windows form when it lies in the Windows system, else as the host has it.
String windowsFormOf(const std::string& host_path) {
  const std::string windows = platform::WindowsPathOf(host_path);
  return String((windows.empty() ? host_path : windows).c_str());
}

}  // namespace

OsVersionInfo readOsVersionInfo() {
  const platform::WindowsVersion version = platform::GetWindowsVersion();
  OsVersionInfo info;
  info.version = versionWord(version);
  info.build = version.build;
  info.platform_flags = platformFlags(version);
  std::strncpy(info.service_pack, version.service_pack.c_str(), sizeof info.service_pack - 1);
  return info;
}

const OsVersionInfo& osVersionInfo() {
  static const OsVersionInfo info = readOsVersionInfo();
  return info;
}

const SystemRecord& systemRecord() {
  static const SystemRecord record = [] {
    SystemRecord taken;
    taken.page_size = static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE));
    taken.lowest_application_address = 0x10000;
    taken.highest_application_address = 0x7FFEFFFF;  // the user space of a 32-bit Windows process
    // The standard library may answer 0 when it cannot tell the number, and the record must hold
    // at least one processor.
    taken.processors = std::max(1u, std::thread::hardware_concurrency());
    // One bit per processor: 4 processors give 0xF. Shifting by the full width of the type is
    // undefined, so that case and larger counts take the mask with all bits set.
    taken.active_processor_mask =
        taken.processors >= sizeof(std::uintptr_t) * 8 ? ~std::uintptr_t{0} : (std::uintptr_t{1} << taken.processors) - 1;
    return taken;
  }();
  return record;
}

bool rebootSystem(bool reboot, std::uint32_t flags) {
  const platform::WindowsExit kind = reboot ? platform::WindowsExit::kReboot : platform::WindowsExit::kShutdown;
  if (!platform::RequestWindowsExit(kind, (flags & kRebootForce) != 0)) return false;
  // Comes after the request was accepted, so a refused one still returns false to the caller. With
  // this flag a successful call does not return.
  if ((flags & kRebootEndProcess) != 0) std::exit(5);
  return true;
}

String programPath() { return windowsFormOf(platform::ProgramPath()); }

String exeFileName() { return fileNamePartOf(platform::ProgramPath()); }

FileName moduleFilePath() {
  // The function's own address picks the module that this code is linked into, which need not be
  // the program's file.
  const std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&moduleFilePath));
  return path.empty() ? FileName() : FileName(windowsFormOf(path));
}

String moduleFileName() {
  return toLowerString(fileNamePartOf(platform::ModulePathOf(reinterpret_cast<const void*>(&moduleFilePath))));
}

FileName searchFile(const char* name) {
  SearchPath path;
  path.addStandardDirs(SearchPath::kProgramDirectory | SearchPath::kCurrentDirectory | SearchPath::kSystemDirectory |
                       SearchPath::kWindowsDirectory | SearchPath::kPathVariable);
  return path.find(name);
}

bool createShellLink(const String& target, const String& description, const String& link_path,
                     const String& arguments) {
  // The link record takes the arguments before the description, unlike the parameters above.
  return platform::SaveShellLink(link_path.text(), {target.text(), arguments.text(), description.text()});
}

std::uint32_t currentProcessId() { return platform::CurrentProcessId(); }
std::uint32_t currentThreadId() { return platform::CurrentThreadId(); }

}  // namespace BVC
