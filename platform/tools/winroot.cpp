// winroot: looks at and acts on the stand-in Windows system of the suite, so
// that a user or a test can see what an install or a removal did.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp1252.h"
#include "platform/lock_waits.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/special_folders.h"
#include "platform/system_restart.h"
#include "platform/windows_root.h"

namespace {

// Goes to stderr, with exit status 2, both when the argument count is wrong (main) and when the
// command word is unknown (Run).
constexpr const char* kUsage =
    "usage: winroot [--root DIR] COMMAND\n"
    "  init       make the standard folders and the program-folder registry values\n"
    "  pending    list the file operations waiting for a restart and the restart requests\n"
    "  restart    play the start of Windows: apply the pending operations, clear the requests\n"
    "  registry   print every key and value of the four hives\n"
    "  services   list the services with their state, type, start type, binary and dependencies\n"
    "The Windows root is DIR, else $TORVIK_WINDOWS_ROOT, else ~/.local/share/torvik-windows.\n"
    "A lock another process holds is waited for 10 s at most; the command then fails, naming it.\n"
    "Exit status: 0 done, 1 a command failed, 2 wrong usage.\n";

// An empty target marks a deletion. The line is left without a line feed because the callers
// finish it: "pending" adds only the line feed, "restart" adds the outcome first.
void PrintOperation(const platform::PendingFileOperation& operation) {
  if (operation.to.empty()) {
    std::printf("delete %s", platform::Cp1252ToUtf8(operation.from).c_str());
  } else {
    std::printf("move %s -> %s%s", platform::Cp1252ToUtf8(operation.from).c_str(),
                platform::Cp1252ToUtf8(operation.to).c_str(), operation.replace ? " (replace)" : "");
  }
}

// Tries the value as text, then as a number, and falls back to a dump of the raw bytes, so a value
// of another kind still shows. Type 3 with the bytes 01 FF gives "type 3:01ff".
std::string ValueText(const platform::RegValueData& data) {
  if (const auto text = data.AsString()) return "\"" + platform::Cp1252ToUtf8(*text) + "\"";
  if (const auto number = data.AsDword()) return "dword:" + std::to_string(*number);
  std::string hex = "type " + std::to_string(data.type) + ":";
  for (const unsigned char byte : data.bytes) {
    // Two hex digits and the closing null take three of the four bytes; the loop's unsigned char
    // keeps a byte such as 0xFF from widening into more digits.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

// Prints a key's values, then descends into its subkeys depth first. An empty path is the hive
// itself. Any result other than Ok ends a loop, so a failed read looks like the end of the list
// here; main catches the case of a lock given up.
void PrintKey(platform::RegHive hive, const std::string& path) {
  platform::Registry& registry = platform::GetRegistry();
  std::printf("[%s%s%s]\n", std::string(platform::RegHiveName(hive)).c_str(), path.empty() ? "" : "\\",
              platform::Cp1252ToUtf8(path).c_str());
  std::string name;
  platform::RegValueData data;
  for (uint32_t i = 0; registry.EnumValue(hive, path, i, name, &data) == platform::RegResult::Ok; ++i) {
    std::printf("  %s = %s\n", name.empty() ? "@" : platform::Cp1252ToUtf8(name).c_str(), ValueText(data).c_str());
  }
  for (uint32_t i = 0; registry.EnumSubKey(hive, path, i, name) == platform::RegResult::Ok; ++i) {
    // The hive's own subkeys get no leading backslash: "Software" comes from the empty path, and
    // "Software\Classes" one level below. Each call has its own name and index, so the recursion
    // leaves this loop's place untouched.
    PrintKey(hive, path.empty() ? name : path + "\\" + name);
  }
}

// Every state but the three named, the transitions included, reads as "pending".
const char* StateName(uint32_t state) {
  switch (state) {
    case platform::kServiceStopped: return "stopped";
    case platform::kServiceRunning: return "running";
    case platform::kServicePaused: return "paused";
    default: return "pending";
  }
}

const char* TypeName(uint32_t type) {
  switch (type) {
    case platform::kServiceKernelDriver: return "kernel driver";
    case platform::kServiceFileSystemDriver: return "file system driver";
    default: return "process";
  }
}

// One line per service: "<name>: <state>, <type>, start <n>, <binary>[, depends on <a> <b>][, marked for delete]".
int PrintServices() {
  const auto manager = platform::ServiceControlManager::Open(platform::kScManagerEnumerateService);
  const auto services = manager != nullptr ? manager->Enumerate() : std::nullopt;
  // No manager and a failed listing both end here with status 1; an empty list is a success that
  // prints nothing.
  if (!services) return 1;
  for (const platform::ServiceEntry& service : *services) {
    std::string dependencies;
    for (const std::string& dependency : service.config.dependencies) {
      // The first dependency brings the lead-in and later ones only a space: A and B give ",
      // depends on A B".
      dependencies += (dependencies.empty() ? ", depends on " : " ") + platform::Cp1252ToUtf8(dependency);
    }
    std::printf("%s: %s, %s, start %u, %s%s%s\n", platform::Cp1252ToUtf8(service.name).c_str(),
                StateName(service.current_state), TypeName(service.config.type), service.config.start_type,
                platform::Cp1252ToUtf8(platform::ServiceBinaryFile(service.name, service.config)).c_str(),
                dependencies.c_str(), service.marked_for_delete ? ", marked for delete" : "");
  }
  return 0;
}

// Returns the exit status of the command, which main may still turn into 1.
int Run(const std::string& command) {
  if (command == "init") return platform::CreateStandardWindowsLayout() ? 0 : 1;
  if (command == "pending") {
    for (const platform::PendingFileOperation& operation : platform::PendingFileOperations()) {
      PrintOperation(operation);
      std::printf("\n");
    }
    for (const std::string& program : platform::SystemRestartRequests()) std::printf("restart requested by %s\n", program.c_str());
    return 0;
  }
  if (command == "restart") {
    const platform::PlayedFileOperations played = platform::SimulateSystemRestart();
    int status = 0;
    for (const platform::AppliedFileOperation& applied : played.applied) {
      PrintOperation(applied.operation);
      // The first format takes no argument; printf ignores the surplus one.
      std::printf(applied.error == 0 ? ": done\n" : ": failed, error %u\n", applied.error);
      // One failed operation sets the status, but the remaining results are still printed.
      if (applied.error != 0) status = 1;
    }
    if (!played.looked) {
      std::fprintf(stderr, "winroot: the pending file operations could not be read (error %u): nothing was applied, "
                   "and the restart requests stay\n", played.error);
      return 1;
    }
    // This comes after the results are printed, so "done" lines can precede a status of 1.
    if (played.error != 0) {
      std::fprintf(stderr, "winroot: the pending file operations could not be cleared (error %u): they stay for "
                   "the next restart\n", played.error);
      return 1;
    }
    return status;
  }
  if (command == "registry") {
    for (const platform::RegHive hive : platform::kAllRegHives) PrintKey(hive, "");
    return 0;
  }
  if (command == "services") return PrintServices();
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  // The bound makes sure a folder follows the option. A lone "--root" is therefore taken as the
  // command, which Run answers with the usage.
  if (next + 1 < argc && std::strcmp(argv[next], "--root") == 0) {
    // Must come before Run, whose commands work on this root.
    platform::SetWindowsRootDir(argv[next + 1]);
    next += 2;
  }
  // Exactly one word must remain: "winroot --root DIR init" has argc 4 and next 3.
  if (next + 1 != argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int status = Run(argv[next]);
  // A lock another process held for the whole wait left the command's
  // answer short (a hive not read, a list not looked at): it failed.
  if (const std::optional<platform::LockGivenUp> given_up = platform::LastLockGivenUp()) {
    std::fprintf(stderr, "winroot: the command could not finish: %s\n", given_up->Text().c_str());
    return 1;
  }
  return status;
}
