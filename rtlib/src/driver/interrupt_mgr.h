// InterruptMgr ("InterruptMgr"), the manager of hardware interrupts, and the
// interrupt resource record handed to the kernel. This library's driver
// creates no InterruptMgr, so the interrupt functions end at its accessor.
#pragma once

#include <cstdint>

#include "driver/manager.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestEnableInterrupt = 304;
inline constexpr std::uint32_t kRequestRemoveInterrupt = 306;
inline constexpr std::uint32_t kRequestSimulateInterrupt = 311;
inline constexpr std::uint32_t kRequestCreateInterrupt = 313;
inline constexpr std::uint32_t kRequestInterruptState = 314;

// One resource item of the record, 16 bytes.
struct InterruptResourceItem {
  std::uint8_t type;   // 2: interrupt
  std::uint8_t share;  // 3: shared
  std::uint16_t mode;  // 1: latched (edge), 0: level-sensitive
  std::uint32_t level;
  std::uint32_t vector;
  std::uint32_t affinity;  // 1: the first processor, 0xFFFFFFFF: all
};
static_assert(sizeof(InterruptResourceItem) == 16);

// The interrupt resource record as the kernel reads it, 144 bytes.
struct InterruptResourceRecord {
  std::uint32_t busType;  // 1 ISA, 5 PCI
  std::uint32_t busNumber;
  std::uint32_t version;
  std::uint32_t itemCount;
  InterruptResourceItem items[8];  // items[6] is the interrupt item
};
static_assert(sizeof(InterruptResourceRecord) == 144);

inline constexpr std::uint32_t kInterruptItem = 6;

// The record of an interrupt line (irq) for the creation flags of
// BV_createInterrupt, with the flags BV_createDeviceInterrupt then takes.
struct InterruptRequest {
  InterruptResourceRecord record;
  std::uint32_t flags;
};
InterruptRequest buildInterruptRecord(std::uint32_t irq, std::uint32_t flags);

class InterruptMgr final : public ManagerInstance<InterruptMgr> {
 public:
  static constexpr const char* kName = "InterruptMgr";
  static constexpr ErrorCode kNumber = 0x20;

  explicit InterruptMgr(Driver* driver) : ManagerInstance(driver) {}
};

}  // namespace vemrel
