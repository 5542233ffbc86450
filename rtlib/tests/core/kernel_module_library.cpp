// The shared object a test loads as a module of the system loader
// ("rtlib_kmod_test.dll" is librtlib_kmod_test.so): an init routine that
// takes its arguments alone, a function of arguments and context, and a
// routine for a kernel-mode callback.
#include <cstdint>

extern "C" {

// Stores 0x5A into *args; returns 7.
__attribute__((visibility("default"))) std::uint32_t ModuleInit(void* args) {
  *static_cast<std::uint32_t*>(args) = 0x5A;
  return 7;
}

// Returns *args + *context.
__attribute__((visibility("default"))) std::uint32_t AddContext(void* args, void* context) {
  return *static_cast<const std::uint32_t*>(args) + *static_cast<const std::uint32_t*>(context);
}

// Counts its calls in *args.
__attribute__((visibility("default"))) std::uint32_t CountTick(void* args, void* /*context*/) {
  ++*static_cast<std::uint32_t*>(args);
  return 0;
}

}  // extern "C"
