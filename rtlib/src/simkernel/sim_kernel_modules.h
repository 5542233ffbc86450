// The simulated kernel's modules (requests 464-467) and the library
// functions registered as kernel-callable (468), by which a module's
// imports are bound. A module is a 32-bit image loaded from the caller's
// mapped view (word 4 of 464 gives the view's size): the kernel loads a copy
// of its own, refuses it when an import names no registered function, and
// finds its exports; the copy's IA-32 code is never run here, so running a
// function of it answers 0x18010000 and no callback may start in it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"
#include "simkernel/kernel_lock.h"

namespace vemrel {

class SimKernelModules {
 public:
  SimKernelModules();
  ~SimKernelModules();

  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  // A function registered by request 468 with its kernel address.
  void registerFunction(const std::string& library, const std::string& name, std::uint16_t ordinal,
                        std::uintptr_t kernel_address);
  // True for an address inside a loaded module's image.
  bool holdsAddress(std::uintptr_t address) const;
  void deviceClosed(DeviceHandle device);
  // The driver's last device has closed: its registrations go with it.
  void forgetRegistrations();
  std::size_t registrationCount() const;
  std::size_t moduleCount() const;

 private:
  struct Registration {
    std::string library;
    std::string name;
    std::uint16_t ordinal;
  };
  class Module;

  ErrorCode load(DeviceHandle device, KernelRequest& request);
  // With the lock held: the module of the handle, or null.
  Module* find(std::uintptr_t handle) const;

  mutable KernelMutex mutex_;
  std::vector<Registration> registrations_;
  std::map<std::uintptr_t, std::unique_ptr<Module>> modules_;
  std::uintptr_t next_handle_ = 0x90A01000;  // kernel addresses, outside any application range
};

}  // namespace vemrel
