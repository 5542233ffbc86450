// The interrupt resource record of an interrupt line.
#include "driver/interrupt_mgr.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kAddedFlag = 0x10000;
constexpr std::uint32_t kLevelSensitive = 0x40000;
constexpr std::uint32_t kAllProcessors = 0x80000;
constexpr std::uint32_t kFirstProcessorOnly = 0x4000;
constexpr std::uint32_t kPassedFlags = 0x8502;
constexpr std::uint32_t kNoTrace = 0x400000;

}  // namespace

InterruptRequest buildInterruptRecord(std::uint32_t irq, std::uint32_t flags) {
  std::uint32_t f = flags | kAddedFlag;
  const bool level = (f & kLevelSensitive) != 0;
  InterruptRequest made{};
  made.record.busType = level ? 5 : 1;
  made.record.itemCount = 1;
  InterruptResourceItem& item = made.record.items[kInterruptItem];
  item.type = 2;
  item.share = 3;
  item.mode = level ? 0 : 1;
  item.level = irq;
  item.vector = irq;
  if (level) f |= kAllProcessors;
  // The first-processor flag wins over the all-processors flag, whether the caller set that or a
  // level-sensitive line added it: flags 0x40000 give affinity 0xFFFFFFFF, 0x44000 give 1.
  if ((f & kFirstProcessorOnly) != 0) f &= ~kAllProcessors;
  item.affinity = (f & kAllProcessors) != 0 ? 0xFFFFFFFFu : 1u;
  // Taken from the caller's flags and not from f, so the bits added above stay out: 0x44002
  // becomes 0x400002.
  made.flags = (flags & kPassedFlags) | kNoTrace;
  return made;
}

}  // namespace vemrel
