// Reads the kernel's guard of real-time threads from /proc and /sys.
#include "platform/realtime_guard.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

namespace platform {
namespace {

constexpr int64_t kMicrosecondsPerMs = 1000;
constexpr int64_t kNanosecondsPerMs = 1000000;
// The first kernel with the fair server.
constexpr int kFairServerMajor = 6;
constexpr int kFairServerMinor = 12;

// Held by Root and SetRealTimeGuardRoot around their use of the string behind GuardRoot, which
// takes no lock itself.
std::mutex g_root_mutex;
// Made on first use and never destroyed (base/lock_wait.cpp, GivenUp).
std::string& GuardRoot() {
  static auto* const made = new std::string;
  return *made;
}

// Returns a copy made under the lock, so the file reads that follow run without it and a root set
// meanwhile does not touch them.
std::string Root() {
  const std::lock_guard lock(g_root_mutex);
  return GuardRoot();
}

// The leading decimal number of the file (a sign allowed).
std::optional<int64_t> ReadNumber(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string text;
  // The extraction skips white space and stops at the next, so the line end never reaches the
  // parser; an empty file fails here.
  if (!(file >> text)) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  return value;
}

bool KernelHasFairServer(const std::string& root) {
  std::ifstream file(root + "/proc/sys/kernel/osrelease");
  std::string release;
  if (!(file >> release)) return false;
  int major = 0;
  int minor = 0;
  const char* end = release.data() + release.size();
  const auto first = std::from_chars(release.data(), end, major);
  // For "6.12.3" the major parse stops at the first dot and the minor parse at the second, giving
  // 6 and 12. A release without a dot counts as having no fair server.
  if (first.ec != std::errc{} || first.ptr == end || *first.ptr != '.') return false;
  if (std::from_chars(first.ptr + 1, end, minor).ec != std::errc{}) return false;
  return major > kFairServerMajor || (major == kFairServerMajor && minor >= kFairServerMinor);
}

std::string RealTimeThrottling(const std::string& root) {
  const auto runtime = ReadNumber(root + "/proc/sys/kernel/sched_rt_runtime_us");
  const auto period = ReadNumber(root + "/proc/sys/kernel/sched_rt_period_us");
  // A negative runtime sets no limit, and one that fills the period leaves no pause. What passes
  // has a period above zero: 950000 of 1000000 is reported as 50 ms of every 1000 ms.
  if (!runtime || !period || *runtime < 0 || *runtime >= *period) return "";
  return "kernel.sched_rt_runtime_us is " + std::to_string(*runtime) + " of " + std::to_string(*period) +
         ": the thread stops for " + std::to_string((*period - *runtime) / kMicrosecondsPerMs) + " ms of every " +
         std::to_string(*period / kMicrosecondsPerMs) + " ms";
}

// The processor whose fair server takes the most; a kernel whose servers
// cannot be read (debugfs is root's) is taken at its default.
std::string FairServer(const std::string& root) {
  const std::filesystem::path folder = root + "/sys/kernel/debug/sched/fair_server";
  std::error_code error;
  std::filesystem::directory_iterator cpus(folder, error);
  if (error) {
    if (!KernelHasFairServer(root)) return "";
    return "since Linux 6.12 the fair server (" + folder.string() +
           ", not readable here) may stop it for up to 50 ms of every 1000 ms";
  }
  std::string busiest;
  int64_t most = 0;
  int64_t most_period = 0;
  for (const std::filesystem::directory_entry& cpu : cpus) {
    const auto runtime = ReadNumber(cpu.path() / "runtime");
    const auto period = ReadNumber(cpu.path() / "period");
    // Skipping servers that take nothing keeps most at 0 until a real one is found, which the
    // tests below rely on.
    if (!runtime || !period || *runtime <= 0 || *period <= 0) continue;
    // Compares the shares runtime / period by cross-multiplying, without rounding: 30 of 500 beats
    // 50 of 1000, as 30 * 1000 > 50 * 500. The first server needs the second test, since both
    // products are 0 then.
    if (*runtime * most_period > most * *period || most == 0) {
      busiest = cpu.path().filename().string();
      most = *runtime;
      most_period = *period;
    }
  }
  if (most == 0) return "";
  return "the fair server of " + busiest + " stops it for " + std::to_string(most / kNanosecondsPerMs) +
         " ms of every " + std::to_string(most_period / kNanosecondsPerMs) + " ms";
}

}  // namespace

// Empty when neither limit applies; when both do, the two sentences are joined by "; ".
std::string RealTimeThrottle() {
  const std::string root = Root();
  std::string said = RealTimeThrottling(root);
  const std::string fair = FairServer(root);
  if (!said.empty() && !fair.empty()) said += "; ";
  return said + fair;
}

void SetRealTimeGuardRoot(const std::string& root) {
  const std::lock_guard lock(g_root_mutex);
  GuardRoot() = root;
}

}  // namespace platform
