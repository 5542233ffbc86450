// Loading the extension library and the record of variable functions it gets.
#include "extension.h"

#include <atomic>
#include <string>

namespace retrax {
namespace {

// The record's functions are plain C functions: they reach the variables of
// the one extension a process loads through this pointer.
std::atomic<UninstallVariables*> g_extensionVariables{nullptr};

int32_t setVariableForExtension(const char* name, const uint16_t* value) {
  UninstallVariables* variables = g_extensionVariables.load();
  if (variables == nullptr) return 0;
  return variables->setVariable(name, reinterpret_cast<const char16_t*>(value));
}

const uint16_t* lookupVariableForExtension(const char* name) {
  // Static, so the pointer handed to the library stays valid after the return; with no variables
  // set or a null name it reads an empty text instead of null.
  static const uint16_t kEmpty[1] = {0};
  UninstallVariables* variables = g_extensionVariables.load();
  if (variables == nullptr || name == nullptr) return kEmpty;
  return reinterpret_cast<const uint16_t*>(variables->lookupVariable(name));
}

int32_t reservedForExtension(uint32_t) { return 0; }

// Lives as long as the program, so the pointer given to "PKRX_Init" does not dangle when load()
// returns.
const PkrxRecord kExtensionRecord{PKRX_INTERFACE_VERSION, setVariableForExtension, lookupVariableForExtension,
                                  reservedForExtension};

template <typename Function>
Function entryPoint(const platform::LoadedLibrary& library, const char* name) {
  return reinterpret_cast<Function>(library.Entry(name));
}

}  // namespace

UninstallExtension::Start UninstallExtension::load(std::string_view folder, UninstallVariables& variables) {
  // A repeated load first ends the extension still running, so its unload function is called
  // before its library is replaced.
  unload();
  library_ = platform::LoadedLibrary::Load(std::string(folder) + kExtensionFileName);
  if (!library_) return Start::Absent;
  const auto init = entryPoint<PkrxInitFunction>(*library_, "PKRX_Init");
  if (init == nullptr) {
    library_.reset();
    return Start::Absent;
  }
  // Set before the init call, since the library may already use the record's functions inside it.
  // The variables are held by address and must outlive the extension.
  g_extensionVariables.store(&variables);
  // Zero is a refusal. unload_ is still null at this point, so a library that refused is freed
  // without its "PKRX_Unload" being called.
  if (init(&kExtensionRecord) == 0) {
    library_.reset();
    return Start::Refused;
  }
  // Either may be null without making the load fail; enterState() and unload() test for that
  // before they call.
  enterState_ = entryPoint<PkrxEnterStateFunction>(*library_, "PKRX_EnterState");
  unload_ = entryPoint<PkrxUnloadFunction>(*library_, "PKRX_Unload");
  return Start::Running;
}

void UninstallExtension::enterState(uint32_t state) {
  if (enterState_ != nullptr) enterState_(state);
}

void UninstallExtension::unload() {
  // The library's own function runs first, while its code is loaded and the variables can still be
  // reached. The pointers into the library are cleared before it is freed, so a second call, such
  // as the destructor's, does nothing.
  if (unload_ != nullptr) unload_();
  // Only an object that holds a library clears the shared pointer; one that never loaded leaves
  // another's variables in place.
  if (library_) g_extensionVariables.store(nullptr);
  enterState_ = nullptr;
  unload_ = nullptr;
  library_.reset();
}

}  // namespace retrax
