// A program linked with libvemrel.so that asks the driver for shared blocks
// without a name, for the tests of what a killed caller leaves:
//   shared_block_caller fill <bytes>      opens the driver, asks a block of
//       that size, fills it, prints "ready" and waits to be killed
//   shared_block_caller fresh <bytes>...  opens the driver, asks a block of
//       each size, each of which must be zero-filled, and closes the driver
// Exits 0 when all holds, 1 with what does not on standard error, 90 when
// the driver cannot be opened.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "probe_checks.h"
#include "vemrel/vemrel.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: shared_block_caller fill|fresh <bytes>...\n");
    return 2;
  }
  const std::string way = argv[1];
  if (const std::uint32_t status = BV_openDriver(nullptr); status != 0) {
    std::fprintf(stderr, "BV_openDriver: 0x%08x\n", status);
    return 90;
  }
  std::vector<void*> blocks;
  for (int index = 2; index < argc; ++index) {
    const auto bytes = static_cast<std::int32_t>(std::atoi(argv[index]));
    void* block = nullptr;
    const std::uint32_t status = BV_createSharedMem(&block, nullptr, nullptr, bytes, 0);
    probe::expect(status == 0 && block != nullptr,
                  "BV_createSharedMem of " + std::to_string(bytes) + " bytes: " + std::to_string(status));
    if (block == nullptr) continue;
    blocks.push_back(block);
    if (way == "fill") {
      std::memset(block, 0xA5, static_cast<std::size_t>(bytes));
      continue;
    }
    const auto* byte = static_cast<const unsigned char*>(block);
    std::int32_t nonzero = 0;
    for (std::int32_t at = 0; at < bytes; ++at) nonzero += byte[at] != 0 ? 1 : 0;
    probe::expect(nonzero == 0, "a new block of " + std::to_string(bytes) + " bytes holds " +
                                    std::to_string(nonzero) + " bytes that are not zero");
  }
  if (way == "fill") {
    std::puts("ready");
    std::fflush(stdout);
    for (;;) pause();
  }
  for (void* block : blocks) probe::expect(BV_freeSharedMem(block) == 0, "BV_freeSharedMem");
  probe::expect(BV_closeDriver() == 0, "BV_closeDriver");
  return probe::failures();
}
