// A program linked with libvemrel.so whose user-mode callback, started by a
// one-shot timer, never returns: its routine spins in a function with a
// string in its frame. Closing the driver terminates the routine; the
// program lives on, opens the driver again and ends normally. Prints what
// differs and "<n> failures".
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "vemrel/vemrel.h"

namespace {

int g_failures = 0;

void expect(const char* what, std::uint32_t actual, std::uint32_t expected) {
  if (actual == expected) return;
  std::fprintf(stderr, "%s: 0x%08x, expected 0x%08x\n", what, actual, expected);
  ++g_failures;
}

std::atomic<bool> g_spinning{false};
std::atomic<bool> g_stop{false};  // never set: the routine ends only by the close
std::atomic<std::uint64_t> g_spins{0};

// May throw as far as the compiler knows, so that the frame below has a
// clean-up for its string.
[[gnu::noipa]] void say(const std::string& text) { std::puts(text.c_str()); }

[[gnu::noipa]] void spinWithAName() {
  const std::string name(80, 's');
  g_spinning = true;
  while (!g_stop) g_spins.fetch_add(name.size(), std::memory_order_relaxed);
  say(name);
}

std::uint32_t spinningRoutine(void*, void*) {
  spinWithAName();
  return 0;
}

bool waitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

}  // namespace

int main() {
  constexpr std::uint32_t kUserMode = 0;
  constexpr std::uint32_t kOneShot = 2;
  expect("BV_openDriver", BV_openDriver(nullptr), 0);
  std::uint32_t callback = 0;
  std::uint32_t timer = 0;
  expect("BV_createCallBack", BV_createCallBack(&callback, reinterpret_cast<void*>(&spinningRoutine), nullptr,
                                                kUserMode, 0),
         0);
  expect("BV_createTimer", BV_createTimer(&timer, 10000, callback, kOneShot), 0);
  expect("the routine runs", waitFor(g_spinning) ? 1 : 0, 1);
  expect("BV_closeDriver", BV_closeDriver(), 0);
  const std::uint64_t after = g_spins.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  expect("the routine stopped", g_spins.load() == after ? 1 : 0, 1);
  expect("BV_openDriver again", BV_openDriver(nullptr), 0);
  expect("BV_closeDriver again", BV_closeDriver(), 0);
  std::printf("%d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
