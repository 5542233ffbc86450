// PipeMgr, the pipe manager ("PipeMgr"), and the kernel-pipe block: a header
// and a data or message ring in a named shared-memory block, reached by its
// kernel address (the pipe's handle) from kernel code and through the
// manager's map from user code.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "driver/manager.h"
#include "driver/pipe_rings.h"

namespace vemrel {

inline constexpr std::uint32_t kMessagePipeFlag = 0x1000;
inline constexpr std::uint32_t kNotifyOnGet = 0x2000;
inline constexpr std::uint32_t kNotifyOnPut = 0x4000;
inline constexpr std::uint32_t kPeekPipe = 0x200000;
inline constexpr std::uint32_t kPipeInitialised = 0x2000000;

inline constexpr ErrorCode kPipeEmpty = 0x170b0000;
inline constexpr ErrorCode kPipeFull = libraryError(0x0c);
// A name reopened with a size below the ring its creator made.
inline constexpr ErrorCode kPipeSizeMismatch = libraryError(0x31);

// The block header; the ring follows at offset 20.
struct KrnlPipeBase {
  std::uint32_t flags;
  std::uint32_t handle;  // the low 32 bits of the kernel address
  std::uint32_t notify;
  std::uint32_t last_access;  // 64 after a put, 65 after a get, when notification applies
  std::uint32_t kernel_address;

  bool isMessagePipe() const { return (flags & kMessagePipeFlag) != 0; }
  DataPipe& dataRing() { return *reinterpret_cast<DataPipe*>(this + 1); }
  MessagePipe& messageRing() { return *reinterpret_cast<MessagePipe*>(this + 1); }
  // The bytes the header and its ring with the data take.
  std::uint32_t blockBytes();
};
static_assert(sizeof(KrnlPipeBase) == 20);

// The block's bytes, header included; beyond 32 bits for dimensions no block can have.
std::uint64_t pipeBlockBytes(std::uint32_t item_size, std::uint32_t item_count, bool message);

// BV_getPipe and BV_putPipe on a block, the same in user and kernel mode.
ErrorCode getPipe(KrnlPipeBase& block, void* buffer, std::uint32_t length, std::uint32_t* pLength, std::uint32_t flags);
ErrorCode putPipe(KrnlPipeBase& block, const void* buffer, std::uint32_t length, std::uint32_t* pLength,
                  std::uint32_t flags);

class PipeMgr final : public ManagerInstance<PipeMgr> {
 public:
  static constexpr const char* kName = "PipeMgr";
  static constexpr ErrorCode kNumber = 0x15;

  explicit PipeMgr(Driver* driver) : ManagerInstance(driver) {}

  // Deactivation forgets the pipes: their blocks go with the shared memory.
  void activate(bool on) override;

  // Pipe handle (kernel address) -> the block's user address.
  std::map<std::uintptr_t, KrnlPipeBase*> PipeMap;
  // The name each pipe of PipeMap was created under and how often this
  // process created it: a second creation of the name gives the same handle,
  // and only the last removal frees the block.
  struct Creation {
    std::string name;
    std::uint32_t references = 0;
  };
  std::map<std::uintptr_t, Creation> Creations;
};

}  // namespace vemrel
