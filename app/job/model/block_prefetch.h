// Element blocks made ready ahead of need by helper threads. The system's
// first touch of fresh memory costs more than filling it with elements; on
// other cores it overlaps the reading of a large file instead of stalling it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class TBlockPrefetch {
 public:
  // helpers threads (started at the first Take) keep up to ahead blocks of
  // platform::kBulkBlockBytes ready, every page touched.
  TBlockPrefetch(std::size_t helpers, std::size_t ahead) : helperCount_(helpers), ahead_(ahead) {}
  TBlockPrefetch(const TBlockPrefetch&) = delete;
  TBlockPrefetch& operator=(const TBlockPrefetch&) = delete;
  // Stops the helpers and gives the ready blocks back.
  ~TBlockPrefetch();

  // A ready block, or nullptr when none is ready yet; either way the helpers
  // go on to keep ahead blocks ready. The block belongs to the caller.
  void* Take();
  // Gives the ready blocks back to the system; later Takes make new ones.
  void FreeReady();

 private:
  void Help();

  const std::size_t helperCount_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<void*> ready_;
  std::size_t making_ = 0;    // blocks a helper is making right now
  bool wanted_ = false;       // a Take asked for blocks since the last FreeReady
  bool systemRefused_ = false;  // no more memory: helpers stop making blocks
  bool stop_ = false;
  std::vector<std::thread> helpers_;
};
