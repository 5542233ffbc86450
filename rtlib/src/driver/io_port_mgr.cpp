// The I/O-port manager's activation, the process's direct port access and
// its instructions.
#include "driver/io_port_mgr.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/rtx_plus_mgr.h"
#include "simkernel/port_backend.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

// count << 32 | base in one word, so that a reader sees one grant whole; count 0: none.
std::atomic<std::uint64_t> g_direct_range{0};

}  // namespace

void IoPortMgr::activate(bool on) {
  // A repeated call with the same state ends here, so the functions are registered once for each
  // switch from off to on.
  if (on == isActive()) return;
  if (on) {
    registerKernelCallables(*getDriver(), {
                                              {"BV_readIoPort", reinterpret_cast<void*>(&BV_readIoPort), 61},
                                              {"BV_writeIoPort", reinterpret_cast<void*>(&BV_writeIoPort), 62},
                                              {"BV_inpb", reinterpret_cast<void*>(&BV_inpb), 63},
                                              {"BV_inpw", reinterpret_cast<void*>(&BV_inpw), 64},
                                              {"BV_inpd", reinterpret_cast<void*>(&BV_inpd), 65},
                                              {"BV_outpb", reinterpret_cast<void*>(&BV_outpb), 66},
                                              {"BV_outpw", reinterpret_cast<void*>(&BV_outpw), 67},
                                              {"BV_outpd", reinterpret_cast<void*>(&BV_outpd), 68},
                                          });
  }
  Manager::activate(on);
}

ErrorCode IoPortMgr::getConfig(std::uint32_t type, void* data) {
  if (type != kRealPortConfig) return badParam(1);
  if (data == nullptr) return badParam(2);
  *static_cast<std::uint32_t*>(data) = SimKernel::instance().realPortInUse() ? 1 : 0;
  return 0;
}

ErrorCode IoPortMgr::setConfig(std::uint32_t type, void* data) {
  if (type != kOffStateConfig && type != kClaimMachineConfig) return badParam(1);
  if (data == nullptr) return badParam(2);
  if (type == kClaimMachineConfig) {
    std::string holder;
    const ErrorCode claimed = SimKernel::instance().claimMachine(holder);
    // The holder is written to data for this result alone; with any other, data stays as it was.
    // The zeroed struct and the limit of one character less than the field keep the text
    // terminated, and a longer name is cut.
    if (claimed == kDeviceAlreadyUsed) {
      BvMachineClaim claim{};
      std::strncpy(claim.holder, holder.c_str(), sizeof claim.holder - 1);
      std::memcpy(data, &claim, sizeof claim);
    }
    return claimed;
  }
  BvOffState state{};
  // The count is read by itself and checked before any entry is copied, so that a large one cannot
  // run past state.bytes. Only that many entries are then read, so the caller's buffer may end
  // after them.
  std::memcpy(&state, data, sizeof state.count);
  if (state.count > BV_OFF_STATE_PORTS) return badParam(2);
  std::memcpy(state.bytes, static_cast<const char*>(data) + offsetof(BvOffState, bytes),
              state.count * sizeof state.bytes[0]);
  std::vector<PortByte> bytes;
  for (std::uint32_t i = 0; i < state.count; ++i) bytes.push_back({state.bytes[i].port, state.bytes[i].value});
  return SimKernel::instance().declareOffState(std::move(bytes));
}

void setDirectPortRange(bool granted, std::uint32_t base, std::uint32_t count) {
  // The count is widened before the shift, since a 32-bit value cannot be shifted by 32. Eight
  // ports from 0x378 become 0x0000000800000378.
  g_direct_range.store(granted ? std::uint64_t{count} << 32 | base : 0, std::memory_order_release);
}

bool directPortAccessOn() { return g_direct_range.load(std::memory_order_acquire) != 0; }

bool directPortAccess(std::uint32_t port, unsigned width) {
  const std::uint64_t range = g_direct_range.load(std::memory_order_acquire);
  const std::uint64_t base = range & 0xFFFFFFFFu;
  const std::uint64_t count = range >> 32;
  // The whole access must fit, not just its first port: with base 0x378 and count 3, two bytes at
  // 0x379 end at 0x37B and pass, while two at 0x37A do not. The sums are 64 bits wide, so a high
  // port number cannot wrap round into the range. Without a grant the end is 0, and a width of 1
  // or more fails.
  return port >= base && std::uint64_t{port} + width <= base + count;
}

std::uint32_t directPortRead(std::uint32_t port, unsigned width) {
  return SimKernel::instance().readPort(static_cast<std::uint16_t>(port), width);
}

void directPortWrite(std::uint32_t port, std::uint32_t value, std::uint32_t flags) {
  SimKernel& kernel = SimKernel::instance();
  const auto address = static_cast<std::uint16_t>(port);
  // The order of the tests decides when several flags are set: the dword flag wins over the rest,
  // and the split into bytes comes before the plain word. kPortWordAsBytes is compared as a whole
  // mask, so a part of its bits does not select it.
  if ((flags & kPortDword) != 0) {
    kernel.writePort(address, value, 4);
  } else if ((flags & kPortWordAsBytes) == kPortWordAsBytes) {
    // The low byte goes out first: 0x1234 is written as 0x34 and then 0x12.
    kernel.writePort(address, value & 0xFF, 1);
    kernel.writePort(address, (value >> 8) & 0xFF, 1);
  } else if ((flags & kPortWord) != 0) {
    kernel.writePort(address, value & 0xFFFF, 2);
  } else {
    kernel.writePort(address, value & 0xFF, 1);
  }
}

}  // namespace vemrel
