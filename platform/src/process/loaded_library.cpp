// Libraries by Windows path on the host's dynamic loader.
#include "platform/loaded_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace platform {

std::unique_ptr<LoadedLibrary> LoadedLibrary::Load(std::string_view windows_path) {
  const std::string host = HostPathOf(windows_path);
  struct stat info{};
  if (host.empty() || stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  // A path with a '/' is loaded as it is, never searched for.
  void* handle = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(kErrorBadExeFormat);
    return nullptr;
  }
  return std::unique_ptr<LoadedLibrary>(new LoadedLibrary(handle));
}

std::unique_ptr<LoadedLibrary> LoadedLibrary::LoadByName(std::string_view name) {
  if (name.find_first_of("\\/:") != std::string_view::npos) return Load(name);
  // The system loader's default extension ".dll" is the host's ".so";
  // another extension stays.
  std::string file(name);
  constexpr std::string_view kDll = ".dll";
  const bool dll = file.size() >= kDll.size() &&
                   std::equal(kDll.begin(), kDll.end(), file.end() - kDll.size(), [](char a, char b) {
                     return a == std::tolower(static_cast<unsigned char>(b));
                   });
  if (dll) file.resize(file.size() - kDll.size());
  if (dll || file.find('.') == std::string::npos) file += ".so";
  // A name that already starts with "lib" is the shared object's own name
  // ("libm.so.6"); any other gets the prefix the host's libraries carry.
  void* handle = nullptr;
  if (file != ".so") {
    const bool prefixed = file.compare(0, 3, "lib") == 0;
    handle = dlopen((prefixed ? file : "lib" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (handle == nullptr) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  return std::unique_ptr<LoadedLibrary>(new LoadedLibrary(handle));
}

LoadedLibrary::~LoadedLibrary() { dlclose(handle_); }

void* LoadedLibrary::Entry(const char* name) const { return dlsym(handle_, name); }

bool IsLoadedCode(const void* address) {
  struct Search {
    std::uintptr_t address;
    bool found;
  } search{reinterpret_cast<std::uintptr_t>(address), false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& wanted = *static_cast<Search*>(data);
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
          const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
          if (wanted.address >= start && wanted.address - start < segment.p_memsz) {
            wanted.found = true;
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace platform
