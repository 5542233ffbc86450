// Manager: the base of every manager of the driver library and of the driver
// object. A manager owns one area's functions, reaches the kernel through its
// owning driver, and has one process-wide instance (ManagerInstance) that its
// exports reach through _getInstance.
#pragma once

#include <bvc/exceptions.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/error_codes.h"
#include "base/kernel_request.h"

namespace vemrel {

class Driver;

// The library's version word (major version in bits 12-15).
inline constexpr std::uint32_t kLibraryVersion = 0x8119;

class Manager {
 public:
  // Flag bits of every manager; the driver object keeps more (driver.h).
  static constexpr std::uint32_t kActive = 0x01;

  explicit Manager(Driver* driver) : driver_(driver) {}
  virtual ~Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The class name ("ErrorMgr", "IoPortMgr", ...), compared case-sensitively.
  virtual const char* getName() const = 0;
  // Called on every manager when the kernel is reset.
  virtual void reset(std::uint32_t flags);
  // Sends the request through the owning driver; returns the status, never throws.
  virtual ErrorCode devIoControl(KernelRequest& request, std::uint32_t number);
  // The same; a non-zero status is thrown as XError "Device I/O control error".
  virtual ErrorCode devIoControlThrow(KernelRequest& request, std::uint32_t number);
  virtual std::uint32_t getVersion() const { return kLibraryVersion; }
  virtual Driver* getDriver() const { return driver_; }
  // The owning driver's manager of that name, or null.
  virtual Manager* findManager(const char* name) const;
  virtual ErrorCode getConfig(std::uint32_t type, void* data);
  virtual ErrorCode setConfig(std::uint32_t type, void* data);
  virtual void activate(bool on);

  std::uint32_t flags() const { return flags_; }
  bool isActive() const { return (flags_ & kActive) != 0; }

 protected:
  // Adds names[i] (until a null entry) as the language-0 text of the code
  // category | i << 16, when the driver has an ErrorMgr.
  void registerErrors(ErrorCode category, const char* const* names);

  std::uint32_t flags_ = 0;

 private:
  Driver* driver_;
};

// The process-wide instance of a manager class Mgr, which names itself with
// kName and its accessor's number (0x10160000 + kNumber) with kNumber.
// Construction makes the object the instance and registers Mgr::kErrorNames
// under Mgr::kErrorCategory where it has them; destruction clears it.
// The record holds this base part, not a Mgr: while this constructor and this
// destructor run, the Mgr part does not exist (yet or any more), so turning
// `this` into a Mgr there is undefined. Only the accessors turn the record
// into a Mgr, when a caller asks for the live object.
template <class Mgr>
class ManagerInstance : public Manager {
 public:
  // The instance, or XError kAccessDenied + kNumber "<name>::_getInstance".
  static Mgr& _getInstance() {
    Mgr* instance = instanceOrNull();
    if (instance == nullptr) {
      static const std::string text = std::string(Mgr::kName) + "::_getInstance";
      throw BVC::XError(text.c_str(), kAccessDenied | Mgr::kNumber);
    }
    return *instance;
  }
  static Mgr* instanceOrNull() { return static_cast<Mgr*>(instance_.load(std::memory_order_acquire)); }

  const char* getName() const override { return Mgr::kName; }

 protected:
  explicit ManagerInstance(Driver* driver) : Manager(driver) {
    instance_.store(this, std::memory_order_release);
    if constexpr (requires { Mgr::kErrorNames; }) registerErrors(Mgr::kErrorCategory, Mgr::kErrorNames);
  }
  ~ManagerInstance() override {
    ManagerInstance* self = this;
    instance_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }

 private:
  static inline std::atomic<ManagerInstance*> instance_{nullptr};
};

}  // namespace vemrel
