// The library as a probe program loads it with dlopen, the way the programs
// that bind it by name do: its functions bound after the load, the driver
// opened on the real port with the declared off state (data 0x00, control
// 0x0B). A step that fails prints its reason on standard error; the program
// exits with status 90 and more then.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

#include "vemrel/vemrel.h"

namespace probe {

inline constexpr std::uint32_t kDataPort = 0x378;
inline constexpr std::uint32_t kControlPort = 0x37A;
inline constexpr std::uint8_t kControlOff = 0x0B;

struct Vemrel {
  decltype(&BV_openDriver) openDriver;
  decltype(&BV_closeDriver) closeDriver;
  decltype(&BV_getDriverVersion) getDriverVersion;
  decltype(&BV_getDriverConfig) getDriverConfig;
  decltype(&BV_setDriverConfig) setDriverConfig;
  decltype(&BV_createCallBack) createCallBack;
  decltype(&BV_createTimer) createTimer;
  decltype(&BV_createThread) createThread;
  decltype(&BV_outpb) outpb;
  decltype(&BV_inpb) inpb;
  decltype(&BV_microDelay) microDelay;
};

// Prints what failed with its code; the exit status 90.
inline int fail(const char* what, std::uint32_t code) {
  std::fprintf(stderr, "%s: 0x%08x\n", what, code);
  return 90;
}

template <class Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Loads the library at path with dlopen's flags (RTLD_LAZY or RTLD_NOW) and
// binds its functions, its handle in *handle when given: 0, else the exit
// status (91 the load, 92 a function).
inline int load(const char* path, int flags, Vemrel& v, void** handle = nullptr) {
  void* library = dlopen(path, flags | RTLD_LOCAL);
  if (handle != nullptr) *handle = library;
  if (library == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 91;
  }
  if (!bind(library, "BV_openDriver", v.openDriver) || !bind(library, "BV_closeDriver", v.closeDriver) ||
      !bind(library, "BV_getDriverVersion", v.getDriverVersion) ||
      !bind(library, "BV_getDriverConfig", v.getDriverConfig) ||
      !bind(library, "BV_setDriverConfig", v.setDriverConfig) ||
      !bind(library, "BV_createCallBack", v.createCallBack) || !bind(library, "BV_createTimer", v.createTimer) ||
      !bind(library, "BV_createThread", v.createThread) || !bind(library, "BV_outpb", v.outpb) ||
      !bind(library, "BV_inpb", v.inpb) || !bind(library, "BV_microDelay", v.microDelay)) {
    std::fprintf(stderr, "dlsym: %s\n", dlerror());
    return 92;
  }
  return 0;
}

// Opens the driver on the real port and declares the off state: 0, else
// the exit status.
inline int openWithOffState(const Vemrel& v) {
  if (const std::uint32_t status = v.openDriver(nullptr); status != 0) return fail("BV_openDriver", status);
  std::uint32_t real_port = 0;
  v.getDriverConfig("IoPortMgr", BV_CONFIG_REAL_PORT, &real_port);
  if (real_port != 1) return fail("the real port", real_port);
  BvOffState off{};
  off.count = 2;
  off.bytes[0] = {static_cast<std::uint16_t>(kDataPort), 0x00, 0};
  off.bytes[1] = {static_cast<std::uint16_t>(kControlPort), kControlOff, 0};
  if (const std::uint32_t status = v.setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &off); status != 0) {
    return fail("the off state", status);
  }
  return 0;
}

}  // namespace probe
