// rundll32.exe of the tests: runs a kernel function of libvemrel.so as the
// system's rundll32 host does ("rundll32.exe vemrel.dll,BV_startKernel")
// and prints its result on standard output. Its file name is what the
// library looks at to show its result in a message box.
#include <cstdio>
#include <cstring>

#include "vemrel/vemrel.h"

namespace {

struct KernelFunction {
  const char* name;
  BvErrorCode (*call)();
};

BvErrorCode resetKernel() { return BV_resetKernel(0); }

constexpr KernelFunction kFunctions[] = {
    {"BV_startKernel", BV_startKernel}, {"BV_stopKernel", BV_stopKernel}, {"BV_resetKernel", resetKernel}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: rundll32.exe <library>,<function>\n", stderr);
    return 2;
  }
  const char* comma = std::strchr(argv[1], ',');
  const char* name = comma != nullptr ? comma + 1 : argv[1];
  for (const KernelFunction& function : kFunctions) {
    if (std::strcmp(function.name, name) != 0) continue;
    const BvErrorCode code = function.call();
    std::printf("%08X\n", code);
    return code == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "rundll32.exe: no function %s\n", name);
  return 2;
}
