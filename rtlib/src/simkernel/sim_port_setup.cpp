// The simulated kernel's ports as its first device opens: the machine's
// set-up from the registry, and the real parallel port when the user asks
// for one (the environment variable TORVIK_PARPORT, else the driver's
// registry value "ParallelPort", a device such as /dev/parport0, at the base
// "ParallelPortBase", 0x378 unless set). A real port that cannot be used
// fails the open: a user who asked for the machine on the port must not
// find the control running on the simulated one instead. So does a refusal
// of the real-time scheduling the user asked for.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/registry_config.h"
#include "platform/parallel_port.h"
#include "platform/port_write_gate.h"
#include "platform/process_claim.h"
#include "platform/processor_exceptions.h"
#include "platform/realtime_guard.h"
#include "platform/system_thread.h"
#include "simkernel/sim_kernel.h"
#include "simkernel/sim_machine_settings.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr std::string_view kServicePrefix = "Brenvo-";
constexpr std::uint32_t kDefaultParallelPortBase = 0x378;

std::string driverNameOf(std::string_view service_name) {
  if (service_name.substr(0, kServicePrefix.size()) == kServicePrefix) service_name.remove_prefix(kServicePrefix.size());
  return std::string(service_name);
}

std::string requestedParallelPort(const std::string& driver) {
  const std::string from_environment = platform::ParallelPortFromEnvironment();
  if (!from_environment.empty()) return from_environment;
  return readDriverConfigString(driver.c_str(), "ParallelPort", "").text();
}

// Under the FIFO policy the kernel's timer thread never sleeps, and the
// kernel's guard of real-time threads stops it for part of every period:
// each stop is a stall of the steps. Said as loudly as a refusal.
void sayRealTimeThrottle() {
  const std::string throttle = platform::RealTimeThrottle();
  if (throttle.empty()) return;
  std::fprintf(stderr,
               "vemrel: real-time scheduling asked for, but the kernel will throttle the step timing: %s; steps "
               "will stall (README, \"The machine behind the driver library\", says what to set)\n",
               throttle.c_str());
}

}  // namespace

bool SimKernel::setUpPorts(std::string_view service_name) {
  const std::string driver = driverNameOf(service_name);
  // A set-up changed in the registry takes effect; otherwise the machine
  // stays where it stood and as a test configured it.
  const SimMachineConfig machine = readSimMachineSettings(driver.c_str());
  if (!registry_machine_ || std::memcmp(&*registry_machine_, &machine, sizeof machine) != 0) {
    port_space_.configureMachine(machine);
    registry_machine_ = machine;
  }
  port_error_.clear();
  callbacks_.setKernelNote(0);
  const std::string device = requestedParallelPort(driver);
  if (device.empty()) {
    if (platform::RealTimeRequestedByEnvironment()) sayRealTimeThrottle();
    return true;
  }
  std::unique_ptr<platform::ParallelPort> port = platform::OpenParallelPort(device, port_error_);
  if (port == nullptr || !realTimeForPort(driver, device)) {
    std::fprintf(stderr, "vemrel: %s\n", port_error_.c_str());
    return false;
  }
  const auto base = static_cast<std::uint16_t>(readDriverConfig(driver.c_str(), "ParallelPortBase", kDefaultParallelPortBase));
  // The last close left its real port where it was for a kernel-mode
  // routine that had not ended, which may still be inside it: kept, never
  // given back under that routine.
  if (real_port_ != nullptr) kept_ports_.push_back(std::move(real_port_));
  real_port_ = std::make_unique<ParallelPortBackend>(std::move(port), base, port_space_, device,
                                                     [this] { callbacks_.noteFailedPortWrite(); });
  if (test_ports_ == nullptr) port_backend_.store(real_port_.get());
  return true;
}

// A real machine's steps are timed by the kernel's timer thread. Asked for
// real-time scheduling (TORVIK_REALTIME=1 or the driver's value
// "RealTimeScheduling"), a host that refuses it fails the open, as an
// unusable port does, and a kernel that will throttle it is named; not asked, the timing runs without real-time
// priority, which standard error and the kernel-mode callbacks' note say.
bool SimKernel::realTimeForPort(const std::string& driver, const std::string& device) {
  const bool requested =
      platform::RealTimeRequestedByEnvironment() || readDriverConfig(driver.c_str(), "RealTimeScheduling", 0) != 0;
  if (!requested) {
    std::fprintf(stderr,
                 "vemrel: parallel port %s: the step timing runs without real-time priority, steps may come late "
                 "(TORVIK_REALTIME=1 asks for it)\n",
                 device.c_str());
    callbacks_.setKernelNote(BV_ROUTINE_NOT_REAL_TIME);
    return true;
  }
  const std::string refusal = platform::RealTimeSchedulingRefusal();
  if (refusal.empty()) {
    sayRealTimeThrottle();
    return true;
  }
  port_error_ = "parallel port " + device + ": real-time scheduling asked for, but " + refusal;
  return false;
}

// The outputs end in the off state the program declared, on the ports its
// routines wrote (the real port, or the simulated machine's): never in the
// state found at the claim, which a crashed run before may have left on.
// Undeclared, the ports stay as the program left them. The session's end
// comes first: a routine that still runs (abandoned by the close, or a
// kernel-mode one stuck past the wait) writes nothing after the off bytes,
// and the real port goes only once no access that may have found it is
// under way. An access that does not end within the session end's limit
// may be inside the port, under the backend's lock: the port is not pulled
// away under it but kept for good (its fatal-end write with it), and a real
// port gets the off state all the same, written without that lock as the
// fatal end writes it; the simulated machine's latches are reached only
// under the lock, so they keep what they hold. The close says so (false).
// What the close takes out of the kernel stays in it (ports_closes_) until
// the port and the claim are given back: a processor fault on the way (in
// the off bytes' write, say) ends the close from the fault's release, the
// bytes written once more.
bool SimKernel::closePorts(bool routines_ended) {
  PortsClose* taken = nullptr;
  {
    const KernelLock lock(mutex_);
    if (!devices_.empty()) return true;
    PortsClose& close = *ports_closes_.emplace_back(std::make_unique<PortsClose>());
    close.session = std::exchange(port_session_, 0);
    close.off_state = std::exchange(off_state_, {});
    close.used = port_backend_.load();
    close.real_port = real_port_.get();
    if (routines_ended) {
      close.released = std::move(real_port_);
      close.claim = std::move(machine_claim_);
      callbacks_.setKernelNote(0);
      if (test_ports_ == nullptr) port_backend_.store(&port_space_);
    }
    taken = &close;
  }
  const platform::FaultRelease cut_short(
      [](void* close) { instance().finishPortsClose(static_cast<const PortsClose*>(close), true); }, taken);
  return finishPortsClose(taken, false);
}

bool SimKernel::finishPortsClose(const PortsClose* close, bool after_fault) {
  std::uint32_t session = 0;
  std::vector<PortByte> off_state;
  PortBackend* used = nullptr;
  ParallelPortBackend* real_port = nullptr;
  {
    const KernelLock lock(mutex_);
    const auto under_way = findPortsClose(close);
    if (under_way == ports_closes_.end()) return true;  // ended before the fault
    // A device opened on another thread after the close took the ports:
    // they are that session's now, and no byte of this one goes to them.
    if (after_fault && !devices_.empty()) {
      keepPortOfClose(under_way);
      return false;
    }
    session = close->session;
    off_state = close->off_state;
    used = close->used;
    real_port = close->real_port;
  }
  const bool real_port_used = used == real_port && real_port != nullptr;
  if (!platform::EndPortSession(session)) {
    const bool written_directly = real_port_used && !off_state.empty() && writeOffStateDirectly(*real_port);
    std::fputs(written_directly ? "vemrel: a port access still under way at close; the off state is written "
                                  "directly to the real port, which stays claimed\n"
                                : "vemrel: a port access still under way at close; the off state is not written\n",
               stderr);
    const KernelLock lock(mutex_);
    if (const auto under_way = findPortsClose(close); under_way != ports_closes_.end()) keepPortOfClose(under_way);
    return false;
  }
  if (after_fault && real_port_used) {
    if (!off_state.empty()) writeOffStateDirectly(*real_port);
  } else {
    const platform::PortSessionCloser closer;
    for (const PortByte& byte : off_state) writeThrough(*used, byte.port, byte.value, 1);
  }
  std::unique_ptr<PortsClose> ended;  // its port and claim go outside the lock
  {
    const KernelLock lock(mutex_);
    if (const auto under_way = findPortsClose(close); under_way != ports_closes_.end()) {
      ended = std::move(*under_way);
      ports_closes_.erase(under_way);
    }
    if (!platform::PortsShutForGood()) return true;
    // A fatal end on another thread shut the ports for good, maybe before
    // these writes passed: the off bytes are that end's to write, which it
    // does only with the real port still claimed (its fatal-end write goes
    // with the port's release). So the port stays, and the close says that
    // it did not put the outputs off itself.
    if (ended != nullptr && ended->released != nullptr) kept_ports_.push_back(std::move(ended->released));
  }
  return false;
}

SimKernel::PortsCloses::iterator SimKernel::findPortsClose(const PortsClose* close) {
  return std::find_if(ports_closes_.begin(), ports_closes_.end(),
                      [close](const std::unique_ptr<PortsClose>& under_way) { return under_way.get() == close; });
}

void SimKernel::keepPortOfClose(PortsCloses::iterator close) {
  if ((*close)->released != nullptr) kept_ports_.push_back(std::move((*close)->released));
  ports_closes_.erase(close);
}

void SimKernel::putPortsOffAfterFault() {
  std::vector<PortByte> off_state;
  PortBackend* used = nullptr;
  ParallelPortBackend* real_port = nullptr;
  std::uint32_t session = 0;
  {
    const KernelLock lock(mutex_);
    off_state = off_state_;
    session = std::exchange(port_session_, 0);
    used = port_backend_.load();
    real_port = real_port_.get();
  }
  const bool accesses_ended = platform::EndPortSession(session);
  if (off_state.empty()) return;
  // The fault may have cut short an access of this thread, whose lock it
  // then holds still: a real port gets the bytes directly, without it, as
  // the fatal end writes them.
  if (used == real_port && real_port != nullptr) {
    writeOffStateDirectly(*real_port);
    return;
  }
  if (!accesses_ended) return;  // the simulated latches are reached only under the lock another access holds
  const platform::PortSessionCloser closer;
  for (const PortByte& byte : off_state) writeThrough(*used, byte.port, byte.value, 1);
}

// One claim per Windows system (its object namespace): the step blocks of
// its programs share their names there.
ErrorCode SimKernel::claimMachine(std::string& holder) {
  const KernelLock lock(mutex_);
  if (devices_.empty()) return kNoDeviceOpen;
  if (machine_claim_ != nullptr) return 0;
  machine_claim_ = platform::ProcessClaim::Take("SimMachine", holder);
  return machine_claim_ != nullptr ? 0 : kDeviceAlreadyUsed;
}

// A real port also gets them for a process that dies of a signal, which
// never comes to the close. Each byte names an output register of the ports
// this session claimed: the real port's alone while one is in use (the
// simulated machine's ports behind it move nothing), else the simulated
// machine's.
ErrorCode SimKernel::declareOffState(std::vector<PortByte> bytes) {
  const KernelLock lock(mutex_);
  if (devices_.empty()) return kNoDeviceOpen;
  for (const PortByte& byte : bytes) {
    const bool claimed_output = real_port_ != nullptr ? real_port_->isOutputRegister(byte.port)
                                                      : SimPortSpace::isOutputRegister(byte.port);
    if (!claimed_output) return badParam(2);
  }
  off_state_ = std::move(bytes);
  if (real_port_ != nullptr) real_port_->setOffStateAtFatalEnd(off_state_);
  return 0;
}

void SimKernel::setPortBackend(PortBackend* backend) {
  const KernelLock lock(mutex_);
  test_ports_ = backend;
  port_backend_.store(backend != nullptr ? backend : &defaultPorts());
}

bool SimKernel::realPortInUse() const {
  const KernelLock lock(mutex_);
  return real_port_ != nullptr;
}

std::string SimKernel::portError() const {
  const KernelLock lock(mutex_);
  return port_error_;
}

}  // namespace vemrel
