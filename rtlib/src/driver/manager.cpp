// The manager base: requests and look-ups through the owning driver.
#include "driver/manager.h"

#include "driver/driver.h"
#include "driver/error_mgr.h"

namespace vemrel {

// Forwards a manager's requests and look-ups to its owning driver and supplies defaults for the
// optional hooks: reset does nothing, the config calls answer kFunctionNotAvailable, and activate
// only changes the active bit.
void Manager::reset(std::uint32_t) {}

ErrorCode Manager::devIoControl(KernelRequest& request, std::uint32_t number) {
  return driver_->devIoControl(request, number);
}

ErrorCode Manager::devIoControlThrow(KernelRequest& request, std::uint32_t number) {
  return driver_->devIoControlThrow(request, number);
}

Manager* Manager::findManager(const char* name) const { return driver_->findManager(name); }

ErrorCode Manager::getConfig(std::uint32_t, void*) { return kFunctionNotAvailable; }

ErrorCode Manager::setConfig(std::uint32_t, void*) { return kFunctionNotAvailable; }

void Manager::activate(bool on) { flags_ = on ? flags_ | kActive : flags_ & ~kActive; }

void Manager::registerErrors(ErrorCode category, const char* const* names) {
  auto* errors = dynamic_cast<ErrorMgr*>(findManager(ErrorMgr::kName));
  if (errors == nullptr) return;
  // The index lands in bits 16 and up: IoPortMgr's names[1], BVERROR_BUS_NOT_FOUND, gets
  // kIoPortCategory | 0x10000. Only the null entry stops the loop.
  for (std::uint32_t index = 0; names[index] != nullptr; ++index) {
    errors->addText(names[index], category | index << 16, 0);
  }
}

}  // namespace vemrel
