// Files, folders, shared files and servers of the removal.
#include "file_removal.h"

#include "platform/loaded_library.h"
#include "platform/pending_file_operations.h"
#include "platform/registry.h"
#include "platform/windows_file_entry.h"
#include "platform/windows_files.h"
#include "utf16_text.h"

namespace retrax {
namespace {

using ServerEntry = int32_t (*)();

bool removeNow(platform::WindowsFileEntry& entry, const std::string& path) {
  const uint32_t attributes = entry.Attributes();
  if (attributes == platform::kInvalidFileAttributes) return true;  // gone already
  // A read-only file goes as it is (its name is the folder's, not its own);
  // clearing its mode would copy a file that shares its data with another
  // name only to delete the copy. A link's target is never touched.
  if ((attributes & platform::kFileAttributeDirectory) == 0) return entry.Delete();
  if ((attributes & platform::kFileAttributeReadOnly) != 0) platform::SetWindowsFileReadOnly(path, false);
  return entry.RemoveFolder();
}

}  // namespace

bool deleteOrScheduleFile(UninstallState& state, std::u16string_view path) {
  const std::string narrow = narrowText(path);
  // One walk serves the check and the removal: what is checked is what goes.
  platform::WindowsFileEntry entry(narrow);
  if (entry.CrossesLink()) return false;
  if (removeNow(entry, narrow)) return true;
  // The short form of a path is its long form here.
  if (!platform::MoveWindowsFileAtRestart(narrow, "", false)) return false;
  const uint32_t attributes = entry.Attributes();
  if (attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) != 0) {
    state.dirNotEmpty = true;
  } else {
    state.restartNeeded = true;
    state.windows.addLockedFile(std::u16string(path));
  }
  return true;
}

void deleteSystemFile(UninstallState& state, std::u16string_view path) {
  if (releaseSharedDll(path) == 0u) deleteOrScheduleFile(state, path);
}

std::optional<uint32_t> releaseSharedDll(std::u16string_view path) {
  platform::Registry& registry = platform::GetRegistry();
  const std::string name = narrowText(path);
  platform::RegValueData data;
  if (registry.QueryValue(platform::RegHive::LocalMachine, kSharedDllsKey, name, data) != platform::RegResult::Ok) {
    return std::nullopt;
  }
  const std::optional<uint32_t> count = data.AsDword();
  if (!count || *count == 0) return std::nullopt;
  const uint32_t left = *count - 1;
  if (left > 0) {
    registry.SetValue(platform::RegHive::LocalMachine, kSharedDllsKey, name, platform::RegValueData::Dword(left));
    return left;
  }
  registry.DeleteValue(platform::RegHive::LocalMachine, kSharedDllsKey, name);
  platform::RegKeyInfo info;
  if (registry.QueryKeyInfo(platform::RegHive::LocalMachine, kSharedDllsKey, info) == platform::RegResult::Ok &&
      info.sub_key_count == 0 && info.value_count == 0) {
    registry.DeleteKey(platform::RegHive::LocalMachine, kSharedDllsKey, false);
  }
  return 0u;
}

void unregisterServer(std::u16string_view path) {
  const std::unique_ptr<platform::LoadedLibrary> server = platform::LoadedLibrary::Load(narrowText(path));
  if (!server) return;
  for (const char* name : {"DllUnregisterServer", "DllUnRegisterServer"}) {
    if (void* entry = server->Entry(name)) {
      reinterpret_cast<ServerEntry>(entry)();
      return;
    }
  }
}

}  // namespace retrax
