// Driver: the process's one link to the kernel-mode real-time driver. It
// keeps the managers in order of addition, opens and closes the kernel
// device with a reference count (installing and starting the driver's
// service on demand), checks the kernel's version, and sends every
// KernelRequest through its device object. The concrete driver decides
// which managers exist (createManagers).
#pragma once

#include <bvc/list.h>
#include <bvc/vector.h>
#include <bvc/string.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "driver/manager.h"

namespace vemrel {

class DriverImp;

class Driver : public Manager {
 public:
  // Flag bits of the driver's flags word (besides kActive); the open flags
  // of a normal open are ORed in as well.
  static constexpr std::uint32_t kManagersCreated = 0x10;
  static constexpr std::uint32_t kCheckMode = 0x20;
  static constexpr std::uint32_t kDynamicLoad = 0x80;
  static constexpr std::uint32_t kDeviceOpened = 0x1000;
  // Open flags.
  static constexpr std::uint32_t kNoInstall = 0x40000;  // a missing device is not installed
  static constexpr std::uint32_t kReducedOpen = 0x200000;

  // Throws XError 0x10070000 "Unknown operating system" on a Windows
  // version the driver does not run on.
  explicit Driver(const char* name);
  // Closes the device by force and deletes the managers.
  ~Driver() override;

  const char* getName() const override { return name_; }
  void reset(std::uint32_t flags) override;
  ErrorCode devIoControl(KernelRequest& request, std::uint32_t number) override;
  ErrorCode devIoControlThrow(KernelRequest& request, std::uint32_t number) override;
  Driver* getDriver() const override { return nullptr; }
  Manager* findManager(const char* name) const override;
  // Item 1: the library name (copied with its NUL). Others: 0x10061000.
  ErrorCode getConfig(std::uint32_t type, void* data) override;
  // Item 1: replaces the library name; item 2: the verbose-trace flag.
  ErrorCode setConfig(std::uint32_t type, void* data) override;
  void activate(bool on) override;

  // Install and start, or stop and remove, the kernel driver's service.
  virtual void startKernel();
  virtual void stopKernel();
  virtual void open(const char* cust_num, std::uint32_t flags);
  virtual void close(bool force);
  // To the manager of that name; else to the kernel's "svc" route (a name
  // containing "svc" in any case); else to the driver's own items. A get
  // answers kNoDeviceOpen while the device is closed, and reaches the
  // driver's own items only by the driver's name (another name is
  // 0x10061000): nothing is written then. A set reaches them by the
  // driver's name or none; another name is 0x10061000.
  virtual ErrorCode getDriverConfig(const char* manager_name, std::uint32_t type, void* data);
  virtual ErrorCode setDriverConfig(const char* manager_name, std::uint32_t type, void* data);
  // Appends the manager, unless one of its name is listed (which is returned).
  virtual Manager* addManager(Manager* manager);
  virtual void createManagers() = 0;
  // The managers of a reduced open (flag kReducedOpen), which creates no full set.
  virtual void createReducedManagers() = 0;
  virtual void destroyManagers();
  // "Brenvo-<driver name>".
  virtual const BVC::String& getServiceName();
  // The driver key's "Name", default the service name.
  virtual const BVC::String& getDisplayName();
  // Hooks around the device's life: after the first normal open, before the
  // last close of a normal open.
  virtual void afterOpen() {}
  virtual void beforeClose() {}

  // Creates and adds a manager of class Mgr only when none of its name is
  // listed: a second instance would take over the class's process instance.
  template <class Mgr>
  void addManagerOnce() {
    if (findManager(Mgr::kName) == nullptr) addManager(new Mgr(this));
  }

  std::uint32_t getOsType() const { return os_type_; }
  // XError 0x100b1000 "Cannot query kernel version" unless the device is open.
  std::uint32_t getKernelVersion() const;
  // True without check mode or with "HidePrompt" set; else the user's answer
  // to a Yes/No warning with the text.
  bool confirm(const char* text);

  const BVC::String& libraryName() const { return library_name_; }
  const BVC::String& kernelFile() const { return kernel_file_; }
  std::uint32_t openCount() const { return open_count_; }
  DriverImp& device() const { return *device_; }
  // Held by open and close: the library's own threads (the tray's "Close
  // Driver") close the driver while callers may open it.
  std::recursive_timed_mutex& openCloseLock() { return open_close_lock_; }

 private:
  // Step 4 of a normal open: the other processes' opens are kept out by
  // the caller's named mutex.
  void openDevice(const char* cust_num);
  // Step 5: the kernel's major version must equal the library's and its
  // minor version be at least the library's.
  void checkKernelVersion(bool first_open);
  // The last close: deactivates and closes the device.
  void closeLast();
  void requireOs(const char* text) const;
  // A configuration request (get or set) on the kernel's "svc" route.
  ErrorCode kernelConfig(std::uint32_t number, const char* manager_name, std::uint32_t type, void* data);

  BVC::_List<BVC::_Link<Manager>> managers_;
  const char* name_;
  std::unique_ptr<DriverImp> device_;
  std::uint32_t os_type_ = 0;
  BVC::String library_name_;
  BVC::String kernel_file_;
  std::uint32_t open_count_ = 0;
  bool reduced_open_ = false;
  BVC::String service_name_;
  BVC::String display_name_;
  std::recursive_timed_mutex open_close_lock_;
};

}  // namespace vemrel
