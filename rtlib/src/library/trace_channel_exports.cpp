// BV_initTraceChannel: the kernel side of the trace channel, set up by the
// trace viewer's process (its owner) in three named shared blocks and torn
// down again.
#include <bvc/formatter.h>
#include <bvc/system_info.h>

#include <algorithm>
#include <cstdint>

#include "base/api_frame.h"
#include "driver/debug_mgr.h"
#include "driver/pipe_rings.h"
#include "library/bvcust_driver.h"
#include "vemrel/vemrel.h"

using vemrel::DebugMgr;
using vemrel::ErrorCode;
using vemrel::KernelRequest;

namespace {

// One export both builds and removes the channel, and the shared TraceChannelBlocks record decides
// which: a null ppPipe or an existing pipe_block means removal. Building opens the driver, creates
// the blocks, initialises the message pipe and finally tells the kernel where they are. The caller
// receives user addresses, the kernel receives the kernel addresses of the same blocks.
constexpr const char* kSource = "debugmgr";
constexpr std::uint32_t kMessageBytes = 128;
// With 1 to 60 units the pipe gets 7575 to 454500 slots; at 128 bytes each the largest needs
// 58176000 bytes for messages alone, which still fits the signed size of BV_createSharedMem.
constexpr std::uint32_t kSlotsPerUnit = 7575;
constexpr std::int32_t kDataBlockBytes = 68;

}  // namespace

extern "C" {

BvErrorCode BV_initTraceChannel(void** ppPipe, void** ppData, void** ppReserved, void** ppDebugData, int32_t size) {
  return vemrel::guardedCall("BV_initTraceChannel", kSource, __LINE__, [&]() -> ErrorCode {
    vemrel::BvcustDriver& driver = vemrel::BvcustDriver::instance();
    if ((driver.getOsType() & BVC::kOsNtFamily) == 0) return vemrel::kBadVersion;
    vemrel::TraceChannelBlocks& blocks = vemrel::traceChannelBlocks();
    // A second call with valid pointers therefore also tears the channel down.
    if (ppPipe == nullptr || blocks.pipe_block != nullptr) return vemrel::tearDownTraceChannel(true);
    blocks.owner = true;
    try {
      driver.open(nullptr, vemrel::Driver::kReducedOpen);
    } catch (const BVC::XError& error) {
      blocks.owner = false;  // a channel that was never set up has no owner
      return error.code();
    }
    // The fourth argument may carry the size instead of an address: a value of 10 means 10 units
    // and no debug table output. Null counts as 0, which the clamp below raises to 1 unit.
    if (reinterpret_cast<std::intptr_t>(ppDebugData) <= 60) {
      size = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(ppDebugData));
      ppDebugData = nullptr;
    }
    const auto units = static_cast<std::uint32_t>(std::clamp(size, 1, 60));
    const std::uint32_t slots = units * kSlotsPerUnit;
    const auto pipe_bytes = static_cast<std::uint32_t>(vemrel::MessagePipe::bytesFor(kMessageBytes, slots));

    char pipe_name[300];
    // The program's file name is part of the block name, so differently named programs get
    // separate pipes.
    BVC::strFormatN(pipe_name, sizeof(pipe_name), "BvlogSharedPipe(%s)", BVC::moduleFileName().text());
    void* pipe_kernel = nullptr;
    void* pipe_user = nullptr;
    const ErrorCode created =
        BV_createSharedMem(&pipe_user, &pipe_kernel, pipe_name, static_cast<std::int32_t>(pipe_bytes), 0);
    if (created != 0) {
      // The driver was opened above, so this exit has to close it and give up ownership.
      BV_closeDriver();
      blocks.owner = false;
      return created;
    }
    void* data_kernel = nullptr;
    void* table_kernel = nullptr;
    void* table_user = nullptr;
    BV_createSharedMem(&blocks.data_block, &data_kernel, "BvlogData", kDataBlockBytes, 0);
    BV_createSharedMem(&table_user, &table_kernel, "BvlogDebugData", static_cast<std::int32_t>(vemrel::kDebugTableBytes), 0);
    blocks.debug_table = static_cast<vemrel::DebugTableEntry*>(table_user);
    // The pipe must be initialised before pipe_block marks the channel as present and before the
    // kernel learns its address.
    static_cast<vemrel::MessagePipe*>(pipe_user)->init(kMessageBytes, slots);
    blocks.pipe_block = pipe_user;

    *ppPipe = pipe_user;
    if (ppData != nullptr) *ppData = blocks.data_block;
    if (ppDebugData != nullptr) *ppDebugData = table_user;
    if (ppReserved != nullptr) *ppReserved = nullptr;
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pipe_kernel);
    request.words[2] = reinterpret_cast<std::uintptr_t>(data_kernel);
    request.words[3] = pipe_bytes;
    request.words[4] = reinterpret_cast<std::uintptr_t>(table_kernel);
    return DebugMgr::_getInstance().devIoControl(request, vemrel::kRequestTraceChannel);
  });
}

}  // extern "C"
