// The simulated kernel's modules and the registered kernel-callable functions.
#include "simkernel/sim_kernel_modules.h"

#include <bvc/text_functions.h>

#include <algorithm>
#include <optional>

#include "image/pe_file.h"
#include "image/rtx_errors.h"
#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

// Serves the module requests of the simulated kernel. A load copies the caller's view, lets the
// image class parse it and check its imports against the registrations, and keeps the result under
// a new handle; the later requests look that handle up. Functions therefore have to be registered
// before a module that imports them is loaded. The registrations, the module table and the next
// handle share one mutex.
constexpr std::size_t kLongestModuleName = 259;
constexpr std::size_t kLongestFunctionName = 255;
constexpr ErrorCode kFunctionNotFound = libraryError(0x05) | 0x5000;

}  // namespace

// A module's image, its imports checked against the registrations.
class SimKernelModules::Module : public PeExeFile {
 public:
  Module(DeviceHandle device, const std::vector<Registration>& registrations)
      : device(device), registrations_(registrations) {}

  // Counts a miss instead of failing at once; load() refuses the image afterwards if the count is
  // not 0. Libraries compare without case, function names exactly, and a null function means an
  // import by ordinal.
  std::uint32_t resolveImport(const char* module, const char* function, std::uint16_t ordinal) override {
    const bool known = std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& entry) {
      return BVC::strCompareNoCase(entry.library.c_str(), module) == 0 &&
             (function != nullptr ? entry.name == function : entry.ordinal == ordinal);
    });
    if (!known) ++unresolved;
    // The kernel's counterparts lie outside the copy's 32-bit reach: the
    // table keeps its entries, as the copy never runs.
    return 0;
  }

  const DeviceHandle device;
  std::uint32_t unresolved = 0;

 private:
  // Refers to the owner's list, which is declared before the module table and so outlives the
  // modules.
  const std::vector<Registration>& registrations_;
};

// Defined here, where Module is complete: the header only declares it, and unique_ptr needs the
// full type to destroy one.
SimKernelModules::SimKernelModules() = default;
SimKernelModules::~SimKernelModules() = default;

ErrorCode SimKernelModules::serve(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  // Handled before the lock and the handle lookup: load() takes the mutex itself, and word 1 is
  // still a name here, not a handle.
  if (number == 464) return load(device, request);  // 1 name, 2 view, 3 flags, 4 view size
  const KernelLock lock(mutex_);
  Module* module = find(request.words[1]);
  if (module == nullptr) return badParam(1);
  switch (number) {
    case 465:  // 1 the module
      modules_.erase(request.words[1]);
      return 0;
    case 466: {  // 1 the module, 2 the function's name, 3 pArgs, 4 pContext, 5 flags
      const std::optional<std::string> name = readUserText(request.words[2], kLongestFunctionName);
      if (!name) return badParam(2);
      // An export that exists still answers an error, as its code is never run; only the error
      // differs from that of a missing name.
      return module->findExport(name->c_str()) == 0 ? kFunctionNotFound : BVERROR_CANNOT_EXECUTE_RTX_CALL;
    }
    case 467: {  // 1 the module, 2 the function's name, 3 flags
      const std::optional<std::string> name = readUserText(request.words[2], kLongestFunctionName);
      if (!name) return badParam(2);
      // A missing export is no error: the request succeeds and word 1 becomes 0.
      request.words[1] = module->findExport(name->c_str());
      return 0;
    }
    default:
      return kFunctionNotAvailable;
  }
}

ErrorCode SimKernelModules::load(DeviceHandle device, KernelRequest& request) {
  if (!readUserText(request.words[1], kLongestModuleName)) return badParam(1);
  const std::uintptr_t size = request.words[4];
  // Checked before the buffer is allocated, so the caller's size cannot ask for more than the
  // image limit.
  if (size == 0 || size > PeExeFile::kMaxImageBytes) return badParam(4);
  std::vector<std::uint8_t> view(size);
  if (!copyFromUser(view.data(), request.words[2], view.size())) return badParam(2);
  const KernelLock lock(mutex_);
  auto module = std::make_unique<Module>(device, registrations_);
  if (module->load(view.data(), static_cast<std::uint32_t>(view.size())) == 0 || module->unresolved != 0) {
    return BVERROR_CANNOT_LOAD_KERNEL;
  }
  // Handles are not reused: the first is 0x90A01000, the next 0x90A01010. A refused image uses
  // none up.
  const std::uintptr_t handle = next_handle_;
  next_handle_ += 0x10;
  modules_[handle] = std::move(module);
  request.words[1] = handle;
  return 0;
}

void SimKernelModules::registerFunction(const std::string& library, const std::string& name, std::uint16_t ordinal,
                                        std::uintptr_t kernel_address) {
  // Address 0 means the kernel has no counterpart, so an import of that function stays unresolved.
  if (kernel_address == 0) return;
  const KernelLock lock(mutex_);
  const bool known = std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& entry) {
    return entry.name == name && entry.ordinal == ordinal &&
           BVC::strCompareNoCase(entry.library.c_str(), library.c_str()) == 0;
  });
  // A repeated registration adds nothing, but the same name under another ordinal gets its own
  // entry, so that imports by either ordinal match.
  if (!known) registrations_.push_back({library, name, ordinal});
}

bool SimKernelModules::holdsAddress(std::uintptr_t address) const {
  const KernelLock lock(mutex_);
  return std::any_of(modules_.begin(), modules_.end(), [address](const auto& entry) {
    const PeExeFile& image = *entry.second;
    // The lower bound comes first, so the subtraction cannot wrap. With an image at 0x10000 of
    // 0x1000 bytes, 0x10FFF is inside and 0x11000 is not.
    return address >= image.imageAddress() && address - image.imageAddress() < image.imageSize();
  });
}

void SimKernelModules::deviceClosed(DeviceHandle device) {
  const KernelLock lock(mutex_);
  std::erase_if(modules_, [device](const auto& entry) { return entry.second->device == device; });
}

void SimKernelModules::forgetRegistrations() {
  const KernelLock lock(mutex_);
  // Modules already loaded stay; only later loads miss these entries.
  registrations_.clear();
}

std::size_t SimKernelModules::registrationCount() const {
  const KernelLock lock(mutex_);
  return registrations_.size();
}

std::size_t SimKernelModules::moduleCount() const {
  const KernelLock lock(mutex_);
  return modules_.size();
}

// The pointer holds only while the caller keeps the lock, since an unload or a closing device
// destroys the module.
SimKernelModules::Module* SimKernelModules::find(std::uintptr_t handle) const {
  const auto found = modules_.find(handle);
  return found != modules_.end() ? found->second.get() : nullptr;
}

}  // namespace vemrel
