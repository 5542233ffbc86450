// Libraries loaded by their Windows path (LoadLibrary, GetProcAddress,
// FreeLibrary). A shared object of the host (an ELF file) stands for the
// DLL, whatever its file name; a Windows image cannot be loaded.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class LoadedLibrary {
 public:
  // nullptr (last error set: kErrorModNotFound when the file is missing,
  // kErrorBadExeFormat when it is no library of this system) when it cannot
  // be loaded. Loading runs the library's initialisation, as on Windows.
  static std::unique_ptr<LoadedLibrary> Load(std::string_view windows_path);
  // LoadLibrary of a name as the system loader takes it: a name with a
  // folder is a path (Load); a bare "x.dll" (or "x") is the host's shared
  // object "libx.so" ("x.y" is "libx.y"; a name that starts with "lib" keeps
  // it: "libm.so.6"), searched for where the host's loader searches (the
  // loading module's run path first).
  // kErrorModNotFound when none loads.
  static std::unique_ptr<LoadedLibrary> LoadByName(std::string_view name);
  // FreeLibrary.
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // GetProcAddress by name: nullptr when the library does not export it.
  void* Entry(const char* name) const;

 private:
  explicit LoadedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// True when `address` lies in the executable code of a program or library
// loaded into this process: where a routine of the process can start.
bool IsLoadedCode(const void* address);

}  // namespace platform
