// Fuzz target of the IA-32 decoder and the code relocator: the bytes are
// placed in low memory (with rets behind them) and relocated as a routine,
// laid out twice and copied. Inputs of even length are first decoded one
// instruction after another from their start, those of odd length are
// listed after the layout: each costs as much as the relocation, so each
// input gets one of them. Nothing may fault, read outside what it may read,
// or hang. The inputs run on a thread of the target's own: the relocation
// catches the faults of the memory it follows, and the address sanitizer's
// jump back from a fault reads the process's memory map when it lands on
// the main thread (a lookup of that thread's stack), which would cost more
// than the relocation itself.
#include <bvc/buffer.h>
#include <bvc/exceptions.h>
#include <bvc/text_streams.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "image/code_relocator.h"
#include "image/low_memory.h"

namespace {

constexpr std::uint32_t kCodeBytes = 0x4000;

vemrel::LowMemoryBlock& codeBlock() {
  static vemrel::LowMemoryBlock block(kCodeBytes);
  return block;
}

void decodeAll(const std::uint8_t* data, std::uint32_t size) {
  for (std::uint32_t at = 0; at < size;) {
    vemrel::X86BinCmd cmd;
    const std::uint32_t length = vemrel::decodeInstruction(data + at, size - at, cmd);
    if (length > vemrel::kMaxInstructionBytes || length > size - at) __builtin_trap();
    at += length != 0 ? length : 1;
  }
}

void relocate(const std::uint8_t* data, std::uint32_t size, bool listed) {
  vemrel::LowMemoryBlock& block = codeBlock();
  if (block.empty()) return;
  std::memset(block.data(), 0xC3, kCodeBytes);
  std::memcpy(block.data(), data, size);
  // A kernel-callable function at the block's last byte, for calls that land there.
  vemrel::CodeRelocator relocator({{"BV_getClock", block.address() + kCodeBytes - 1, 0x80011000}});
  if (!relocator.relocate(block.address())) return;
  relocator.layout(0x1000000, true);
  relocator.layout(0x80400000, false);
  std::vector<std::uint8_t> copy(relocator.size());
  relocator.copyTo(copy.data());
  if (!listed) return;
  BVC::Buffer listing;
  BVC::OTxtStream stream(&listing);
  try {
    relocator.writeListing(stream);
  } catch (const BVC::XError&) {
    // a block cut short by an unknown opcode
  }
}

// One thread for the process, running one input at a time while the
// caller waits.
class InputThread {
 public:
  InputThread() : thread_([this] { serve(); }) { thread_.detach(); }

  void run(const std::function<void()>& input) {
    std::unique_lock lock(mutex_);
    input_ = &input;
    changed_.notify_all();
    changed_.wait(lock, [this] { return input_ == nullptr; });
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return input_ != nullptr; });
      (*input_)();
      input_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* input_ = nullptr;
  std::thread thread_;
};

InputThread& inputThread() {
  static auto* thread = new InputThread;  // serves until the process ends
  return *thread;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kCodeBytes / 2) return 0;
  inputThread().run([data, size] {
    if (size % 2 == 0) decodeAll(data, static_cast<std::uint32_t>(size));
    relocate(data, static_cast<std::uint32_t>(size), size % 2 == 1);
  });
  return 0;
}
