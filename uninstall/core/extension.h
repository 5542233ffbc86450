// The optional extension library "UIEXT.DAT" beside the install log: loaded
// and initialised with access to the variables, told when the removal
// begins (900), ends (980) or is abandoned (999), and unloaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/loaded_library.h"
#include "retrax/uiext.h"
#include "variables.h"

namespace retrax {

inline constexpr const char* kExtensionFileName = "UIEXT.DAT";

class UninstallExtension {
 public:
  enum class Start { Absent, Running, Refused };

  UninstallExtension() = default;
  ~UninstallExtension() { unload(); }
  UninstallExtension(const UninstallExtension&) = delete;
  UninstallExtension& operator=(const UninstallExtension&) = delete;

  // Loads "UIEXT.DAT" from the folder (a Windows path ending with '\') and
  // calls "PKRX_Init". Without the file or that entry point the run goes on
  // without an extension (Absent); a refusal frees the library.
  Start load(std::string_view folder, UninstallVariables& variables);
  // "PKRX_EnterState"; nothing without an extension.
  void enterState(uint32_t state);
  // "PKRX_Unload", then the library is freed.
  void unload();

 private:
  std::unique_ptr<platform::LoadedLibrary> library_;
  PkrxEnterStateFunction enterState_ = nullptr;
  PkrxUnloadFunction unload_ = nullptr;
};

}  // namespace retrax
