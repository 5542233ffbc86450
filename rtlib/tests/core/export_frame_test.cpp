// Tests of the frame every export runs in: argument checks before any
// request, the managers' accessor codes, calls without a device, the trace
// line and its no-trace flag, and processor exceptions caught as codes.
#include <bvc/error_report.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "driver/error_mgr.h"
#include "driver_fixture.h"
#include "library/bv_error.h"
#include "library/service_managers.h"
#include "platform/system_thread.h"

namespace vemrel::test {
namespace {

class ExportFrameTest : public DriverFixture {
 protected:
  ExportFrameTest() { putKernelFile(); }
};

TEST_F(ExportFrameTest, ABadArgumentIsNamedByItsPositionAndNothingIsSent) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  clearRequestLog();
  struct Case {
    const char* call;
    std::function<uint32_t()> run;
    uint32_t result;
  };
  const Case cases[] = {
      {"BV_getDriverVersion(null)", [] { return BV_getDriverVersion(nullptr); }, 0x10061000},
      {"BV_getDriverConfig(driver, 1, null)", [] { return BV_getDriverConfig("Vemrel", 1, nullptr); }, 0x10062000},
      {"BV_setDriverConfig(driver, 1, \"\")",
       [] { return BV_setDriverConfig("Vemrel", 1, const_cast<char*>("")); }, 0x10062000},
      {"BV_addErrorString(.., language 256)", [] { return BV_addErrorString(0x10060000, "x", 256); }, 0x10063000},
      // Refused before the text buffer is touched, not caught as a fault.
      {"BV_getErrorString(.., null, ..)", [] { return BV_getErrorString(0x10060000, nullptr, 0); }, 0x10062000},
  };
  for (const Case& test : cases) EXPECT_EQ(test.run(), test.result) << test.call;
  EXPECT_EQ(requestLog().count, 0u);
}

TEST_F(ExportFrameTest, AManagerThatDoesNotExistAnswersItsAccessorCode) {
  struct Case {
    const char* name;
    std::function<void()> reach;
    uint32_t before_open;
  };
  const Case cases[] = {
      {"ErrorMgr", [] { ErrorMgr::_getInstance(); }, 0},
      {"SetupMgr", [] { SetupMgr::_getInstance(); }, 0},
      {"RtxMgr", [] { RtxMgr::_getInstance(); }, 0x1016000a},
      {"IoPortMgr", [] { IoPortMgr::_getInstance(); }, 0x10160016},
      {"TimerPlusMgr", [] { TimerPlusMgr::_getInstance(); }, 0x10160023},
      {"PortMgr", [] { PortMgr::_getInstance(); }, 0x10160024},
  };
  const auto call = [](const Case& test) {
    return guardedCall(test.name, "test", __LINE__, [&] {
      test.reach();
      return ErrorCode{0};
    });
  };
  driver();
  for (const Case& test : cases) {
    EXPECT_EQ(call(test), test.before_open) << test.name;
    if (test.before_open != 0) {
      EXPECT_EQ(BVC::lastErrorReport().text, std::string(test.name) + "::_getInstance");
    }
  }
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  for (const Case& test : cases) EXPECT_EQ(call(test), 0u) << test.name;
  // After the driver object is gone, the accessors answer their codes again.
  BvcustDriver::destroyInstance();
  EXPECT_EQ(call(cases[3]), 0x10160016u);
}

TEST_F(ExportFrameTest, ARequestWithoutAnOpenDeviceIsDriverNotOpened) {
  uint32_t data = 0;
  EXPECT_EQ(BV_getDriverConfig("mySvc", 1, &data), 0x100b2000u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_getDriverConfig("mySvc", 1, &data), 0x100a0000u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(BV_getDriverConfig("mySvc", 1, &data), 0x100b2000u);
  EXPECT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimRequestLog, nullptr), 0x100b2000u);
}

TEST_F(ExportFrameTest, TheNoTraceFlagSuppressesTheCallsTraceLine) {
  const char* text = nullptr;
  uint32_t on = 1;
  ASSERT_EQ(BV_openDriver(nullptr), 0u);  // without a trace viewer the open turns the trace off
  EXPECT_FALSE(verboseTrace());
  const uint32_t before = postedTrace().count;
  ASSERT_EQ(BV_setDriverConfig(nullptr, 2, &on), 0u);
  ASSERT_EQ(BV_getErrorString(0x10060000, &text, 0x400000), 0u);
  EXPECT_STREQ(text, "BVERROR_BAD_PARAM");
  EXPECT_EQ(postedTrace().count, before);
  ASSERT_EQ(BV_getErrorString(0x10060000, &text, 0), 0u);
  EXPECT_EQ(postedTrace().count, before + 1);
  EXPECT_EQ(postedTrace().last_line.rfind("BV_getErrorString(error=10060000, ppMsg=", 0), 0u);
  ASSERT_EQ(BV_resetKernel(0x400000), 0u);
  EXPECT_EQ(postedTrace().count, before + 1);
  ASSERT_EQ(BV_resetProcess(1), 0u);
  EXPECT_EQ(postedTrace().last_line, "BV_resetProcess(processId=00000001)");
}

TEST_F(ExportFrameTest, AProcessorExceptionInsideAnExportIsReturnedAsItsCode) {
  driver();
  // A buffer where nothing is mapped; not null, since a copy to null is
  // undefined before it ever faults.
  EXPECT_EQ(BV_getErrorStringEx(0x10060000, reinterpret_cast<char*>(16), 0), 0xD0080005u);
  EXPECT_EQ(BVC::lastErrorReport().code, 0xD0080005u);
  EXPECT_EQ(BVC::lastErrorReport().text, "Exception caught");
  char data[16];
  EXPECT_EQ(BV_getDriverConfig(reinterpret_cast<const char*>(16), 1, data), 0xD0080005u);
  // The process goes on, and so does the library.
  char text[256];
  EXPECT_EQ(BV_getErrorStringEx(0x10060000, text, 0), 0u);
  EXPECT_STREQ(text, "BVERROR_BAD_PARAM");
}

// A routine terminated while it is inside an export (which holds the
// library's locks) is stopped only once it has left the export's frame: the
// body runs to its end, however long the stop was asked for before.
TEST_F(ExportFrameTest, ATerminatedRoutineIsNeverStoppedInsideAnExport) {
  static std::atomic<bool> inside{false};
  static std::atomic<bool> release{false};
  static std::atomic<bool> body_ended{false};
  auto thread = platform::SystemThread::Create(
      [] {
        for (;;) {
          guardedCall("BV_test", "test", __LINE__, [] {
            inside = true;
            while (!release) {
            }
            body_ended = true;
            return ErrorCode{0};
          });
        }
        return 0u;
      },
      false, platform::kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the stop is asked for meanwhile
    release = true;
  });
  EXPECT_EQ(thread->Terminate(1), platform::TerminateOutcome::kParked);
  releaser.join();
  EXPECT_TRUE(body_ended);
}

TEST_F(ExportFrameTest, ThrowExceptionReportsAndThrowsTheLibrarysError) {
  try {
    BV_throwException(0x10200000, "assertion", "module.c", 42);
    FAIL() << "returned";
  } catch (const BvError& error) {
    EXPECT_EQ(error.code(), 0x10200000u);
  }
  EXPECT_EQ(BVC::lastErrorReport().code, 0x10200000u);
  EXPECT_EQ(BVC::lastErrorReport().text, "assertion");
}

}  // namespace
}  // namespace vemrel::test
