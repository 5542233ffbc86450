// An older product library for tests: it exports _attach and the entries of
// the manager "ErrorMgr" (BV_startKernel to BV_getErrorStringEx) and appends
// the name of every call to the file $BV_FIXTURE_LOG.
#include <velinst/bv_dll_interface.h>

#include <cstdlib>
#include <fstream>

namespace {

void logCall(const char* name) {
  if (const char* path = std::getenv("BV_FIXTURE_LOG")) std::ofstream(path, std::ios::app) << name << "\n";
}

// Knows every manager, so that the binding asks for all their entries.
class AttachObject final : public velinst::BvAttachObject {
 public:
  std::int32_t reserved0() override { return 0; }
  std::int32_t reserved1() override { return 0; }
  std::int32_t reserved2() override { return 0; }
  std::int32_t reserved3() override { return 0; }
  std::int32_t reserved4() override { return 0; }
  std::int32_t reserved5() override { return 0; }
  std::int32_t reserved6() override { return 0; }
  std::int32_t queryManager(const char* /*name*/) override { return 1; }
};

AttachObject gAttach;

}  // namespace

extern "C" {
__attribute__((visibility("default"))) velinst::BvAttachObject* _attach(std::uintptr_t) { return &gAttach; }
__attribute__((visibility("default"))) std::uint32_t BV_startKernel() { logCall("BV_startKernel"); return 0; }
__attribute__((visibility("default"))) std::uint32_t BV_stopKernel() { logCall("BV_stopKernel"); return 0; }
__attribute__((visibility("default"))) std::uint32_t BV_resetKernel(std::uintptr_t) { return 0; }
__attribute__((visibility("default"))) std::uint32_t BV_openDriver(std::uintptr_t flags) {
  logCall("BV_openDriver");
  return static_cast<std::uint32_t>(flags);
}
__attribute__((visibility("default"))) std::uint32_t BV_closeDriver() { return 0; }
__attribute__((visibility("default"))) std::uint32_t BV_getDriverVersion(std::uintptr_t) { return 0; }
__attribute__((visibility("default"))) std::uint32_t BV_getErrorString(std::uintptr_t, std::uintptr_t, std::uintptr_t) { return 0; }
__attribute__((visibility("default"))) std::uint32_t BV_getErrorStringEx(std::uintptr_t, std::uintptr_t, std::uintptr_t) { return 0; }
}
