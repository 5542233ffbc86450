// The port manager's list and device types, and the port objects' place in memory.
#include "driver/port_mgr.h"

#include <bvc/exceptions.h>
#include <bvc/system_info.h>
#include <bvc/text_functions.h>

#include <map>
#include <mutex>
#include <new>

#include "driver/link_lists.h"
#include "driver/rtx_plus_mgr.h"
#include "image/low_memory.h"

namespace vemrel {
namespace {

// Guards portBlocks(), which new and delete use even when no port manager exists; the manager's
// own lock_ covers only its list.
std::mutex g_blocks_lock;
// Made on first use and never destroyed (base/api_frame.cpp, posted).
std::map<std::uintptr_t, LowMemoryBlock>& portBlocks() {
  static auto* const blocks = new std::map<std::uintptr_t, LowMemoryBlock>;
  return *blocks;
}

// The highest application address itself still counts as an address of this process; only values
// above it are kernel handles.
bool isKernelHandle(std::uintptr_t handle) { return handle > BVC::systemRecord().highest_application_address; }

}  // namespace

void* KrnlPort::operator new(std::size_t size) {
  LowMemoryBlock block(static_cast<std::uint32_t>(size));
  if (block.empty()) throw std::bad_alloc();
  // The address is read before the block moves into the map. The map then owns the memory, keyed
  // by that address, so that delete can find it from the pointer alone.
  void* place = block.data();
  const std::lock_guard lock(g_blocks_lock);
  portBlocks().emplace(reinterpret_cast<std::uintptr_t>(place), std::move(block));
  return place;
}

void KrnlPort::operator delete(void* object) {
  const std::lock_guard lock(g_blocks_lock);
  // Erasing the entry destroys the LowMemoryBlock that holds the object's memory; an address that
  // is not in the map, null included, erases nothing.
  portBlocks().erase(reinterpret_cast<std::uintptr_t>(object));
}

KrnlPort::KrnlPort() {
  // A port made while there is no manager stays unlisted, so _validate rejects its address.
  if (PortMgr* manager = PortMgr::instanceOrNull()) manager->addPort(this);
}

KrnlPort::~KrnlPort() {
  if (PortMgr* manager = PortMgr::instanceOrNull()) manager->removePort(this);
}

KrnlPort* KrnlPort::_validate(std::uintptr_t handle) {
  // Kernel handles leave before the manager is asked, so null means "pass this on to the driver"
  // and a bad handle always throws. Handle 0 is in the application range and throws too.
  if (isKernelHandle(handle)) return nullptr;
  KrnlPort* port = PortMgr::_getInstance().findPort(handle);
  if (port == nullptr) throw BVC::XError("KrnlPort::_validate", kInvalidHandle);
  return port;
}

void PortMgr::activate(bool on) {
  if (on == isActive()) return;
  if (on) {
    // Registration comes before Manager::activate: when the kernel lacks one of the functions, the
    // XError leaves this method before the base class is activated.
    registerNumberedKernelCallables(*getDriver(), {
        {"BV_closePort", reinterpret_cast<void*>(&BV_closePort), 131},
        {"BV_getPortState", reinterpret_cast<void*>(&BV_getPortState), 132},
        {"BV_setPortState", reinterpret_cast<void*>(&BV_setPortState), 133},
        {"BV_recvPort", reinterpret_cast<void*>(&BV_recvPort), 134},
        {"BV_xmitPort", reinterpret_cast<void*>(&BV_xmitPort), 135},
        {"BV_installPortHandler", reinterpret_cast<void*>(&BV_installPortHandler), 136},
        {"BV_removePortHandler", reinterpret_cast<void*>(&BV_removePortHandler), 137},
        {"BV_execPortCommand", reinterpret_cast<void*>(&BV_execPortCommand), 138},
    });
  } else {
    const BVC::CritSectLock hold(lock_);
    ports_.clear();
  }
  Manager::activate(on);
}

KrnlPort* PortMgr::findPort(std::uintptr_t handle) {
  const BVC::CritSectLock hold(lock_);
  for (const BVC::_Link<KrnlPort>& port : ports_) {
    // The handle is only compared with listed addresses and never dereferenced, so any value may
    // be passed in. The lock ends with the search; the caller must keep the port alive while using
    // the result.
    if (reinterpret_cast<std::uintptr_t>(port.get()) == handle) return port.get();
  }
  return nullptr;
}

void PortMgr::addPort(KrnlPort* port) {
  const BVC::CritSectLock hold(lock_);
  ports_.pushBack(port);
}

void PortMgr::removePort(KrnlPort* port) {
  const BVC::CritSectLock hold(lock_);
  eraseLinks(ports_, port);
}

// Duplicates are not checked: lookupType stops at the first match, so a later entry of the same
// name is not reached.
void PortMgr::addType(const char* type, DeviceNamer namer) { types_.emplace_back(BVC::String(type), namer); }

BVC::String PortMgr::lookupType(const char* type, int index, int flags) const {
  for (const auto& [name, namer] : types_) {
    if (BVC::strCompareNoCase(name.text(), type != nullptr ? type : "") == 0) return namer(index, flags);
  }
  return {};
}

}  // namespace vemrel
