// Tests of what differs in the driver library's build: node blocks of 65536
// bytes that can be sized before first use, and the described fault line.
#include <bvc/node_allocator.h>
#include <bvc/notifier.h>
#include <bvc/processor_exception.h>

#include <gtest/gtest.h>

#include <string>

namespace BVC {
namespace {

template <int Tag>
struct Node16 {
  unsigned char bytes[16];
};

static_assert(kDriverLibraryBuild);

TEST(BvcDriverBuild, DefaultNodeBlockHoldsSixtyFiveKilobytes) {
  EXPECT_EQ(_SimpleBlockAllocator<Node16<1>>::block().capacity(), 4096u);
}

TEST(BvcDriverBuild, ReserveSizesTheBlockOnlyBeforeFirstUse) {
  using Allocator = _SimpleBlockAllocator<Node16<2>>;
  EXPECT_TRUE(Allocator::_reserve(262144 - 16));
  EXPECT_EQ(Allocator::block().capacity(), 16383u);
  EXPECT_FALSE(Allocator::_reserve(1024));
  EXPECT_EQ(Allocator::block().capacity(), 16383u);
}

TEST(BvcDriverBuild, ExceptionCodeDescribesTheFault) {
  ExceptionRecord record{0xC0000005, 0, reinterpret_cast<void*>(0x1234)};
  const ExceptionPointers pointers{&record, nullptr};
  storeExceptionPointers(&pointers);
  EXPECT_EQ(exceptionCode("BV_openDriver"), 0xD0080005u);
  EXPECT_EQ(std::string(lastExceptionLine()), "BV_openDriver: EXCEPTION (C0000005)! addr=00001234 base=00000000");
}

}  // namespace
}  // namespace BVC

namespace BVC {
namespace {

struct TrayMenu {
  int onClick(int& item) {
    clicked = item;
    return Notifier::kContinue;
  }
  int clicked = 0;
};

TEST(BvcDriverBuild, SubscriberHandsTheEventToItsOwner) {
  TrayMenu menu;
  _Subscriber<TrayMenu, int> subscriber(&menu, &TrayMenu::onClick);
  _Style<int> clicks;
  clicks.attach(subscriber);
  clicks.set(42);
  EXPECT_EQ(clicks.notify(), 0);
  EXPECT_EQ(menu.clicked, 42);
}

}  // namespace
}  // namespace BVC

#include <bvc/shared_mem.h>
#include <bvc/sync_objects.h>
#include <bvc/trace_channel.h>

#include "platform/named_objects.h"

namespace BVC {
namespace {

// The driver library reports a creation that failed instead of leaving it
// to the first wait (the report's record: trace_channel_test); without a
// viewer the report, and the handshake it starts, neither throw nor wait.
TEST(BvcDriverBuild, FailedCreationsAreReportedWithoutThrowing) {
  platform::SetObjectNamespace("no/such/namespace");
  EXPECT_NO_THROW(Mutex mutex("BvDriverOpen"));
  SharedMem memory;
  EXPECT_FALSE(memory.open("BvlogData", 68));
  EXPECT_EQ(traceChannelState(), kChannelOff);
  EXPECT_LE(MessageLogger::instance()->handshakeWaitLimit(), 30000000u);
  platform::SetObjectNamespace("");
}

}  // namespace
}  // namespace BVC
