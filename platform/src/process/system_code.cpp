// The system's code, found through the loader's list of loaded objects.
#include "process/system_code.h"

#include <link.h>
#include <sys/auxv.h>

#include <atomic>
#include <cstring>
#include <string_view>

namespace platform::process {
namespace {

struct CodeRange {
  uintptr_t begin;
  uintptr_t end;
};
constexpr int kMaxSystemCodeRanges = 32;
CodeRange g_system_code[kMaxSystemCodeRanges];
std::atomic<int> g_system_code_count{0};

// The kernel's page of time calls (clock_gettime and its kin): only the
// system's libraries call into it, the memory allocator among them with its
// lock taken, so a thread stopped there stops inside them.
bool IsKernelTimePage(const dl_phdr_info& info) {
  const auto header = static_cast<uintptr_t>(getauxval(AT_SYSINFO_EHDR));
  if (header == 0) return false;
  const auto* elf = reinterpret_cast<const ElfW(Ehdr)*>(header);
  return reinterpret_cast<uintptr_t>(info.dlpi_phdr) == header + elf->e_phoff;
}

bool IsSystemLibrary(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const std::string_view name(slash != nullptr ? slash + 1 : path);
  for (const std::string_view prefix : {"libc.so", "ld-linux", "ld64.so", "libstdc++.so", "libgcc_s.so", "libtsan.so",
                                        "libasan.so", "libubsan.so", "liblsan.so", "libpthread.so"}) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

void FindSystemCode() {
  int count = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        int& found = *static_cast<int*>(data);
        const bool system = IsKernelTimePage(*info) || (info->dlpi_name != nullptr && IsSystemLibrary(info->dlpi_name));
        if (!system) return 0;
        for (int i = 0; i < info->dlpi_phnum && found < kMaxSystemCodeRanges; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
          const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
          g_system_code[found++] = {begin, begin + segment.p_memsz};
        }
        return 0;
      },
      &count);
  g_system_code_count.store(count, std::memory_order_release);
}

bool InSystemCode(uintptr_t address) {
  const int count = g_system_code_count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    if (address >= g_system_code[i].begin && address < g_system_code[i].end) return true;
  }
  return false;
}

}  // namespace platform::process
