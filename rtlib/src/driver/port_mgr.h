// PortMgr ("PortMgr") and KrnlPort: communication ports driven from the
// kernel. A port handle is either the address of a KrnlPort of this process,
// served by the object's own operations, or a handle of the kernel driver
// (above the application address range), passed on with requests 481 to
// 488. The manager lists the process's port objects without owning them,
// holds the table of port-device types that name port devices, and makes
// the eight port functions callable from kernel code.
#pragma once

#include <bvc/list.h>
#include <bvc/vector.h>
#include <bvc/string.h>
#include <bvc/sync_objects.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "driver/manager.h"
#include "driver/user_quick_mutex.h"
#include "vemrel/vemrel.h"
#include "vemrel/vemrel.h"

namespace vemrel {

// Port requests: close, receive, transmit, install and remove a handler,
// get and set the state, run a command.
inline constexpr std::uint32_t kRequestClosePort = 481;
inline constexpr std::uint32_t kRequestRecvPort = 482;
inline constexpr std::uint32_t kRequestXmitPort = 483;
inline constexpr std::uint32_t kRequestInstallPortHandler = 484;
inline constexpr std::uint32_t kRequestRemovePortHandler = 485;
inline constexpr std::uint32_t kRequestGetPortState = 486;
inline constexpr std::uint32_t kRequestSetPortState = 487;
inline constexpr std::uint32_t kRequestExecPortCommand = 488;

// The port event that signals no object: its handler needs none.
inline constexpr std::uint16_t kPortEventWithoutObject = 0x0506;

// A port of this process. A concrete port derives from it; the object enters
// the port manager's list when made and leaves it when deleted. Objects lie
// below 2 GiB, so that their addresses are user-mode port handles.
class KrnlPort : public Object {
 public:
  ~KrnlPort() override;

  virtual ErrorCode recv(KernelHandle hObject, void* pBytes, std::int32_t len, std::uint32_t* pLen,
                         std::uint32_t flags) = 0;
  virtual ErrorCode xmit(KernelHandle hObject, void* pBytes, std::int32_t len, std::uint32_t* pLen,
                         std::uint32_t flags) = 0;
  virtual ErrorCode installHandler(std::uint16_t event, KernelHandle hObject, std::uint32_t flags) = 0;
  virtual ErrorCode removeHandler(std::uint16_t event) = 0;
  virtual ErrorCode getState(void* pState, std::uint32_t flags) = 0;
  virtual ErrorCode setState(void* pState, std::uint32_t flags) = 0;
  virtual ErrorCode execCommand(std::int32_t command, void* pParam, std::uint32_t flags) = 0;

  // The port object of a handle, or null for a kernel handle. A handle in
  // the application range that names no listed port throws XError
  // "KrnlPort::_validate" 0x10110000, also without check mode: it is never
  // taken as an address. No port manager throws its accessor's error.
  static KrnlPort* _validate(std::uintptr_t handle);

  static void* operator new(std::size_t size);
  static void operator delete(void* object);

 protected:
  KrnlPort();
};

class PortMgr final : public ManagerInstance<PortMgr> {
 public:
  static constexpr const char* kName = "PortMgr";
  static constexpr ErrorCode kNumber = 0x24;
  static constexpr ErrorCode kErrorCategory = kDevicePortCategory;
  static constexpr const char* kErrorNames[] = {"BVERROR_CANNOT_OPEN_PORT", "BVERROR_BAD_PORT_NAME",
                                                "BVERROR_PORT_BUSY", "BVERROR_LINE_ERROR", nullptr};
  // The name of the index-th device of a type for (index, flags); empty when there is none.
  using DeviceNamer = BVC::String (*)(int index, int flags);

  explicit PortMgr(Driver* driver) : ManagerInstance(driver) {}

  // Registers the port functions with the kernel on activation; deactivation
  // empties the list and leaves the objects alive.
  void activate(bool on) override;

  // The listed port of that address, or null.
  KrnlPort* findPort(std::uintptr_t handle);
  void addPort(KrnlPort* port);
  void removePort(KrnlPort* port);

  void addType(const char* type, DeviceNamer namer);
  // The device name from the first type of that name (ignoring case), else empty.
  BVC::String lookupType(const char* type, int index, int flags) const;

 private:
  BVC::QuickMutex lock_;
  BVC::_List<BVC::_Link<KrnlPort>> ports_;
  std::vector<std::pair<BVC::String, DeviceNamer>> types_;
};

}  // namespace vemrel
