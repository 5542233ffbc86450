// The driver object: managers, open and close with the reference count,
// activation, configuration routing and the kernel's start and stop.
#include "driver/driver.h"

#include <bvc/error_report.h>
#include <bvc/formatter.h>
#include <bvc/message_boxes.h>
#include <bvc/sync_objects.h>
#include <bvc/system_info.h>
#include <bvc/trace_channel.h>

#include <strings.h>

#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>

#include "base/api_frame.h"
#include "base/registry_config.h"
#include "driver/driver_imp.h"
#include "driver/kernel_file.h"
#include "driver/rtx_plus_mgr.h"
#include "platform/processor_exceptions.h"
#include "simkernel/kernel_device.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

// The platform flags of the NT versions the kernel driver runs on: 4.0, 5.0, 5.1 and 5.2, 6.0.
bool supportedOsType(std::uint32_t os_type) { return os_type == 4 || os_type == 12 || os_type == 44 || os_type == 108; }

// Opens of all processes wait this long (100-ns units) for each other.
constexpr std::uint32_t kOpenWait = 30000000;

// Holds the open mutex from a successful wait until the end of the open,
// and releases it there before the mutex's handle is closed: a handle
// closed by its holder would leave the mutex abandoned to the next opener.
// A processor fault that ends the open releases it too (and then closes its
// handle, which lies on the heap for that), so that no other opener waits
// on a holder that lives on.
class OpenMutexHold {
 public:
  explicit OpenMutexHold(const char* name)
      : mutex_(std::make_unique<BVC::Mutex>(name)), handle_release_(&closeHandle, mutex_.get()) {}
  ~OpenMutexHold() {
    if (hold_release_) {
      hold_release_.reset();
      mutex_->release();
    }
  }
  OpenMutexHold(const OpenMutexHold&) = delete;
  OpenMutexHold& operator=(const OpenMutexHold&) = delete;

  bool wait() {
    bool held = false;
    try {
      held = mutex_->request(kOpenWait);
    } catch (const BVC::XError& error) {
      // An opener that ended while holding it leaves nothing to protect.
      if (error.code() != BVC::kMutexAbandoned) throw;
      held = true;
    }
    if (held) hold_release_.emplace(&release, mutex_.get());
    return held;
  }

 private:
  static void release(void* mutex) { static_cast<BVC::Mutex*>(mutex)->release(); }
  static void closeHandle(void* mutex) { delete static_cast<BVC::Mutex*>(mutex); }

  std::unique_ptr<BVC::Mutex> mutex_;
  platform::FaultRelease handle_release_;
  std::optional<platform::FaultRelease> hold_release_;
};

bool containsSvc(const char* name) { return name != nullptr && strcasestr(name, "svc") != nullptr; }

}  // namespace

Driver::Driver(const char* name)
    : Manager(nullptr),
      name_(name),
      os_type_(BVC::readOsVersionInfo().platform_flags),
      library_name_(BVC::moduleFileName()) {
  if (!supportedOsType(os_type_)) throw BVC::XError("Unknown operating system", kBadVersion);
  device_ = std::make_unique<DriverImpNT>(*this);
  kernel_file_ = kernelFileName(readDriverConfigString(name_, "Files", "").text(), library_name_);
  if (readDriverConfig(name_, "DynamicLoad", 0) != 0) flags_ |= kDynamicLoad;
}

Driver::~Driver() {
  try {
    close(true);
  } catch (const BVC::XError&) {
    // A forced close at the end has nobody to report to.
  }
  destroyManagers();
}

void Driver::requireOs(const char* text) const {
  if (!supportedOsType(os_type_)) throw BVC::XError(text, kBadVersion);
}

Manager* Driver::findManager(const char* name) const {
  const char* wanted = name != nullptr ? name : "";
  for (const BVC::_Link<Manager>& manager : managers_) {
    const char* listed = manager->getName();
    if (std::strcmp(listed != nullptr ? listed : "", wanted) == 0) return manager.get();
  }
  return nullptr;
}

Manager* Driver::addManager(Manager* manager) {
  if (Manager* listed = findManager(manager->getName())) return listed;
  managers_.pushBack(manager);
  return manager;
}

void Driver::destroyManagers() {
  while (!managers_.empty()) {
    Manager* last = managers_.back().get();
    managers_.erase(std::prev(managers_.end()));
    delete last;
  }
  flags_ &= ~kManagersCreated;
}

ErrorCode Driver::devIoControl(KernelRequest& request, std::uint32_t number) {
  return device_->sendKernelRequest(request, number);
}

ErrorCode Driver::devIoControlThrow(KernelRequest& request, std::uint32_t number) {
  const ErrorCode status = devIoControl(request, number);
  if (status != 0) throw BVC::XError("Device I/O control error", status);
  return 0;
}

ErrorCode Driver::getConfig(std::uint32_t type, void* data) {
  if (type != 1) return badParam(1);
  if (data == nullptr) return badParam(2);
  std::memcpy(data, library_name_.text(), library_name_.length() + 1);
  return 0;
}

ErrorCode Driver::setConfig(std::uint32_t type, void* data) {
  switch (type) {
    case 1: {
      const char* name = static_cast<const char*>(data);
      if (name == nullptr || *name == '\0') return badParam(2);
      library_name_ = name;
      return 0;
    }
    case 2:
      setVerboseTrace(data != nullptr && *static_cast<const std::uint32_t*>(data) != 0);
      return 0;
    default:
      return badParam(1);
  }
}

// A closed driver has nothing to tell; a name that is none of the known
// ones gets no answer meant for another (the driver's item 1 is a text that
// would overrun the word a misspelt manager's caller passes).
ErrorCode Driver::getDriverConfig(const char* manager_name, std::uint32_t type, void* data) {
  if ((flags_ & kDeviceOpened) == 0) return kNoDeviceOpen;
  if (Manager* manager = findManager(manager_name)) return manager->getConfig(type, data);
  if (containsSvc(manager_name)) return kernelConfig(kRequestGetConfig, manager_name, type, data);
  if (manager_name == nullptr || std::strcmp(manager_name, name_) != 0) return badParam(1);
  return getConfig(type, data);
}

// A set by no name reaches the driver's own items (the verbose trace is
// switched so); a name of nothing known changes nothing.
ErrorCode Driver::setDriverConfig(const char* manager_name, std::uint32_t type, void* data) {
  if (Manager* manager = findManager(manager_name)) return manager->setConfig(type, data);
  if (containsSvc(manager_name)) return kernelConfig(kRequestSetConfig, manager_name, type, data);
  if (manager_name != nullptr && std::strcmp(manager_name, name_) != 0) return badParam(1);
  return setConfig(type, data);
}

ErrorCode Driver::kernelConfig(std::uint32_t number, const char* manager_name, std::uint32_t type, void* data) {
  KernelRequest request;
  request.words[1] = reinterpret_cast<std::uintptr_t>(manager_name);
  request.words[2] = type;
  request.words[3] = reinterpret_cast<std::uintptr_t>(data);
  return devIoControl(request, number);
}

// Every manager is deactivated, also after one of them failed (its failure,
// the first, is thrown at the end): a close leaves none of them active.
void Driver::activate(bool on) {
  std::exception_ptr deactivation_failure;
  if (!on) {
    for (auto manager = managers_.end(); manager != managers_.begin();) {
      try {
        (*--manager)->activate(false);
      } catch (const BVC::XError&) {
        if (!deactivation_failure) deactivation_failure = std::current_exception();
      }
    }
  }
  if (on != isActive()) {
    KernelRequest request;
    request.words[1] = on ? 1 : 0;
    devIoControlThrow(request, kRequestActivate);
  }
  if (on) {
    for (const BVC::_Link<Manager>& manager : managers_) manager->activate(true);
  }
  flags_ = on ? flags_ | kActive : flags_ & ~kActive;
  if (on) registerKernelCallables(*this, {{"BV_throwException", reinterpret_cast<void*>(&BV_throwException), 195}});
  if (deactivation_failure) std::rethrow_exception(deactivation_failure);
}

void Driver::reset(std::uint32_t flags) {
  activate(false);
  for (auto manager = managers_.end(); manager != managers_.begin();) (*--manager)->reset(flags);
  if (const ErrorCode code = device_->resetKernel(flags); code != 0) throw BVC::XError("Cannot reset driver", code);
}

void Driver::startKernel() {
  requireOs("Bad operating system");
  if (const ErrorCode code = device_->installAndStart(); code != 0) throw BVC::XError("Cannot start driver", code);
}

void Driver::stopKernel() {
  requireOs("Bad operating system");
  if (const ErrorCode code = device_->stopAndRemove(); code != 0) throw BVC::XError("Cannot stop driver", code);
}

void Driver::open(const char* cust_num, std::uint32_t flags) {
  const platform::FaultReleasedLock lock(open_close_lock_);
  requireOs("Bad operating system");
  BVC::String mutex_name("NuvixOpenEvent_");
  mutex_name += name_;
  OpenMutexHold hold(mutex_name.text());
  reduced_open_ = (flags & kReducedOpen) != 0;
  if ((flags & kNoTraceFlag) != 0 || !BVC::traceChannelActive()) setVerboseTrace(false);
  if (reduced_open_) {
    createReducedManagers();
  } else {
    if (!hold.wait()) {
      throw BVC::XError(BVC::String().format("Driver '%s' blocked by other application", name_).text(),
                        kDriverNotOpened);
    }
    flags_ |= flags;
    if (readDriverConfig(name_, "CheckMode", 0) != 0 || readDriverConfig(name_, "ProofMode", 0) != 0) {
      flags_ |= kCheckMode;
    }
    createManagers();
  }
  const bool first_open = (flags_ & kDeviceOpened) == 0;
  if (first_open) {
    openDevice(cust_num);
  } else {
    activate(true);
  }
  flags_ |= kDeviceOpened;
  ++open_count_;
  checkKernelVersion(first_open);
}

void Driver::openDevice(const char* cust_num) {
  if ((flags_ & kDynamicLoad) != 0) device_->installAndStart();
  if (const ErrorCode code = device_->openDevice(cust_num, flags_); code != 0) {
    throw BVC::XError("Cannot open driver", code);
  }
  try {
    activate(true);
  } catch (...) {
    // A failed open leaves the driver closed: nothing active, no handle.
    try {
      activate(false);
    } catch (const BVC::XError&) {
      // The activation's own failure is the one to report.
    }
    device_->closeDevice();
    throw;
  }
}

void Driver::checkKernelVersion(bool first_open) {
  const auto library = static_cast<std::uint16_t>(getVersion());
  const auto kernel = static_cast<std::uint16_t>(getKernelVersion());
  if ((library >> 12) == (kernel >> 12) && (kernel >> 4) >= (library >> 4)) {
    if (first_open && !reduced_open_) afterOpen();
    return;
  }
  char text[64];
  BVC::strFormatN(text, sizeof text, "Bad kernel version %04x / %04x", kernel, library);
  BVC::reportError(kBadKernelVersion, text, "driver", __LINE__);
  close(false);
  throw BVC::XError("Bad kernel version", kBadKernelVersion);
}

void Driver::close(bool force) {
  const platform::FaultReleasedLock lock(open_close_lock_);
  if ((flags_ & kDeviceOpened) == 0) {
    if (!force) throw BVC::XError("Driver not opened", kDriverNotOpened);
    return;
  }
  const std::uint32_t count = open_count_;
  if (count > 0) --open_count_;
  if (count <= 1 || force) closeLast();
}

void Driver::closeLast() {
  // A processor fault on the way (a call beneath a manager's deactivation)
  // ends the close before its device writes the off state: written then
  // all the same, before the close answers the fault.
  std::optional<platform::FaultRelease> ports_off;
  if (!reduced_open_) ports_off.emplace([](void*) { putKernelPortsOffAfterFault(); }, nullptr);
  // A deactivation that fails still closes the device, so that the count,
  // the flags and the handle agree; its failure is reported afterwards.
  std::exception_ptr deactivation_failure;
  try {
    activate(false);
  } catch (const BVC::XError&) {
    deactivation_failure = std::current_exception();
  }
  flags_ &= ~kDeviceOpened;
  open_count_ = 0;
  if (!reduced_open_) beforeClose();
  if (const ErrorCode code = device_->closeDevice(); code != 0) throw BVC::XError("Cannot close driver", code);
  if ((flags_ & kDynamicLoad) != 0) device_->stopAndRemove();
  if (deactivation_failure) std::rethrow_exception(deactivation_failure);
}

std::uint32_t Driver::getKernelVersion() const {
  if ((flags_ & kDeviceOpened) == 0) throw BVC::XError("Cannot query kernel version", kKernelVersionNotOpened);
  return device_->kernelVersion();
}

const BVC::String& Driver::getServiceName() {
  if (service_name_.isEmpty()) {
    service_name_ = "Brenvo-";
    service_name_ += name_;
  }
  return service_name_;
}

const BVC::String& Driver::getDisplayName() {
  if (display_name_.isEmpty()) {
    display_name_ = readDriverConfigString(name_, "Name", "");
    if (display_name_.isEmpty()) display_name_ = getServiceName();
  }
  return display_name_;
}

bool Driver::confirm(const char* text) {
  if (readDriverConfig(name_, "HidePrompt", 0) != 0 || (flags_ & kCheckMode) == 0) return true;
  return BVC::messageBox(getDisplayName().text(), text, nullptr, BVC::kMbYesNo | BVC::kMbIconWarning) ==
         BVC::kIdYes;
}

}  // namespace vemrel
