// Tests of the simulated kernel: its device exists only while the driver's
// service runs, it answers every request range, refuses codes no driver
// serves, never writes through a bad pointer, and keeps its test controls.
#include <bvc/error_report.h>

#include "driver_fixture.h"
#include "platform/bulk_memory.h"
#include "platform/windows_errors.h"

namespace vemrel::test {
namespace {

// Puts the kernel file in place but opens nothing, because the tests differ in how they start: one
// needs the service still stopped.
class SimKernelTest : public DriverFixture {
 protected:
  SimKernelTest() { putKernelFile(); }
  static constexpr const char* kDevice = "\\\\.\\Brenvo-Vemrel";
};

TEST_F(SimKernelTest, TheDeviceOpensOnlyWhileTheServiceRuns) {
  // A refused open answers handle 0 and leaves the reason in the last error, which is read before
  // another call can replace it.
  EXPECT_EQ(openKernelDevice(kDevice), 0u);
  EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
  ASSERT_EQ(BV_startKernel(), 0u);
  const DeviceHandle device = openKernelDevice(kDevice);
  ASSERT_NE(device, 0u);
  // Neither another device name nor the right name without its prefix opens the device, though the
  // service is running.
  EXPECT_EQ(openKernelDevice("\\\\.\\Brenvo-Other"), 0u);
  EXPECT_EQ(openKernelDevice("Brenvo-Vemrel"), 0u);
  ASSERT_EQ(BV_stopKernel(), 0u);
  // Stopping the service refuses new opens, while the handle from before still carries requests
  // until it is closed.
  EXPECT_EQ(openKernelDevice(kDevice), 0u);
  KernelRequest request;
  EXPECT_TRUE(kernelDeviceIoControl(device, deviceControlCode(kRequestResetKernel), request));  // an open handle stays
  EXPECT_TRUE(closeKernelDevice(device));
  EXPECT_FALSE(closeKernelDevice(device));
  EXPECT_EQ(platform::LastError(), platform::kErrorInvalidHandle);
  // After the close the same request that worked a moment ago fails, so the handle is really dead.
  EXPECT_FALSE(kernelDeviceIoControl(device, deviceControlCode(kRequestResetKernel), request));
}

TEST_F(SimKernelTest, EveryRequestRangeIsAnsweredAndOtherCodesAreRefused) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  struct Case {
    uint32_t number;
    uint32_t result;
  };
  // Each request goes out empty, so many served numbers answer with an error of their own. What
  // counts is that it is not 0x10120001, the answer for a code that nothing serves: 259 answers 0,
  // its neighbour 258 is refused.
  const Case cases[] = {
      {259, 0},          {261, 0x100a0000}, {273, 0x14000000}, {290, 0x10110000}, {304, 0x100a0000},
      {322, 0x10110000}, {358, 0x14010000}, {363, 0x14010000}, {369, 0x10061000},
      {387, 0x100a0000}, {401, 0}, {416, 0x10061000}, {432, 0}, {464, 0x10061000},
      {481, 0x10110000}, {495, 0x10063000}, {566, 0},
      {258, 0x10120001}, {268, 0x10120001}, {500, 0x10120001}, {0xFFF, 0x10120001},
  };
  for (const Case& test : cases) {
    // A new request for each number, since the kernel writes its answers into the words and the
    // next case must start empty.
    KernelRequest request;
    EXPECT_EQ(driver().devIoControl(request, test.number), test.result) << test.number;
  }
  EXPECT_EQ(BVC::lastErrorReport().text, "Device I/O failed");
}

// Serves as the routine to prepare; the test needs its address and the block made for it, not its
// result.
uint32_t returnsZero(void*) { return 0; }

// The last close takes the driver's registrations and its blocks of kernel
// code with it: a reopened driver starts as the first open did.
TEST_F(SimKernelTest, AReopenedDriverStartsClean) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // The count is taken from the first open instead of being written down, so a newly registered
  // function does not break the test.
  const std::size_t registered = SimKernel::instance().modules().registrationCount();
  EXPECT_GT(registered, 0u);
  void* prepared = nullptr;
  ASSERT_EQ(BV_prepareKernelExec(reinterpret_cast<void*>(&returnsZero), &prepared, 0), 0u);
  EXPECT_EQ(SimKernel::instance().kernelCode().blockCount(), 1u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(SimKernel::instance().modules().registrationCount(), 0u);
  EXPECT_EQ(SimKernel::instance().kernelCode().blockCount(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(SimKernel::instance().modules().registrationCount(), registered);
  // The pointer is kept across the close on purpose, and a driver opened anew must refuse it.
  EXPECT_EQ(BV_testKernelExec(prepared, nullptr), 0x10061000u);  // the block of before is gone
  ASSERT_EQ(BV_closeDriver(), 0u);
}

// Activation registers every kernel-callable function of the library;
// each must answer a kernel address, any other name none.
TEST_F(SimKernelTest, KernelCallableFunctionsAnswerAKernelAddress) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // BV_openDriver is a real function but not callable from the kernel, and BV_setevent differs
  // from a callable one by a single letter's case, so the names are matched exactly.
  const struct {
    const char* name;
    bool callable;
  } cases[] = {{"BV_setEvent", true},      {"BV_outpb", true},      {"BV_getSharedMem", true},
               {"BV_throwException", true}, {"BV_openDriver", false}, {"BV_setevent", false}};
  for (const auto& test : cases) {
    // Word 1 carries the library's name in and the answer out: the address from word 3 if the
    // function is callable, otherwise 0.
    KernelRequest function;
    function.words[1] = reinterpret_cast<uintptr_t>("libvemrel.so");
    function.words[2] = reinterpret_cast<uintptr_t>(test.name);
    function.words[3] = 0x5000;
    function.words[4] = 32;
    EXPECT_EQ(driver().devIoControl(function, 468), 0u);
    EXPECT_EQ(function.words[1], test.callable ? 0x5000u : 0u) << test.name;
    // The second request takes the function's name without a library. Its address goes in as word
    // 2 and comes back in word 1, and 0x6000 keeps it distinct from the answer above.
    KernelRequest address;
    address.words[1] = reinterpret_cast<uintptr_t>(test.name);
    address.words[2] = 0x6000;
    EXPECT_EQ(driver().devIoControl(address, 389), 0u);
    EXPECT_EQ(address.words[1], test.callable ? 0x6000u : 0u) << test.name;
  }
}

TEST_F(SimKernelTest, ForcedFailuresAnswerAStatusOrFailTheDeviceRequest) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // The fields are the request, the status to answer, a system error and how often. This one
  // answers its status twice and lets the third request pass.
  SimForcedFailure status{kRequestResetKernel, 0x10230000, 0, 2};
  // With status 0 the device request itself fails with system error 1117. That is 0x45D, which the
  // driver returns in the low part of 0x1012045D. A count of 0 sets no limit, so it goes on until
  // it is cleared.
  SimForcedFailure system{kRequestResetProcess, 0, 1117, 0};
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimForceFailure, &status), 0u);
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimForceFailure, &system), 0u);
  KernelRequest request;
  EXPECT_EQ(driver().devIoControl(request, kRequestResetKernel), 0x10230000u);
  EXPECT_EQ(driver().devIoControl(request, kRequestResetKernel), 0x10230000u);
  EXPECT_EQ(driver().devIoControl(request, kRequestResetKernel), 0u);  // twice, then passed
  EXPECT_EQ(BV_resetProcess(1), 0x1012045Du);
  EXPECT_EQ(BV_resetProcess(1), 0x1012045Du);
  // An entry of zeros clears the forced failures.
  SimForcedFailure clear{};
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimForceFailure, &clear), 0u);
  EXPECT_EQ(BV_resetProcess(1), 0u);

  // The last field lets requests pass before the failure begins: with 2 there and a count of 1,
  // the first two succeed, the third fails and the fourth succeeds again.
  SimForcedFailure third{kRequestResetKernel, 0x10230000, 0, 1, 2};  // two pass first
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimForceFailure, &third), 0u);
  EXPECT_EQ(driver().devIoControl(request, kRequestResetKernel), 0u);
  EXPECT_EQ(driver().devIoControl(request, kRequestResetKernel), 0u);
  EXPECT_EQ(driver().devIoControl(request, kRequestResetKernel), 0x10230000u);
  EXPECT_EQ(driver().devIoControl(request, kRequestResetKernel), 0u);
}

TEST_F(SimKernelTest, TheControlsSetTheVersionAndThePortsAndReadTheLogs) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  uint32_t version = 0;
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimVersion, &version), 0u);
  EXPECT_EQ(version, 0x8119u);
  // Port, width in bytes and value. The value becomes what a read of this port returns.
  SimPortValue input{0x379, 1, 0x78};
  ASSERT_EQ(BV_setDriverConfig("simkernelsvc", kSimPortInput, &input), 0u);
  EXPECT_EQ(SimKernel::instance().portSpace().read(0x379, 1), 0x78u);
  // A port with no input set reads as all ones over the width asked, here four bytes.
  EXPECT_EQ(SimKernel::instance().portSpace().read(0x37B, 4), 0xFFFFFFFFu);
  // Goes in with value 0, so the 0x78 found afterwards must have been filled in by the kernel.
  SimPortValue asked{0x379, 1, 0};
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimPortInput, &asked), 0u);
  EXPECT_EQ(asked.value, 0x78u);
  // Two writes more than the log holds, with values counting from 0. The log's count still covers
  // them all, while its entries begin at value 2 and end at kSimLogEntries + 1.
  for (uint32_t i = 0; i < kSimLogEntries + 2; ++i) SimKernel::instance().portSpace().write(0x378, i, 1);
  SimPortWriteLog writes{};
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimPortWrites, &writes), 0u);
  EXPECT_EQ(writes.count, kSimLogEntries + 2u);
  EXPECT_EQ(writes.entries[0].value, 2u);  // the oldest two made room
  EXPECT_EQ(writes.entries[kSimLogEntries - 1].value, kSimLogEntries + 1u);
  // Setting the write log with no data empties it; this is the one control here for which null is
  // a valid argument.
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimPortWrites, nullptr), 0u);
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimPortWrites, &writes), 0u);
  EXPECT_EQ(writes.count, 0u);
  EXPECT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, 99, &version), 0x10062000u);
}

TEST_F(SimKernelTest, ABadPointerIsABadParameterNeverAFault) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // A page that can be read but not written passes a test for null or for a readable address, so
  // the kernel has to check for write access before it answers.
  void* read_only = platform::AllocatePages(platform::kPageBytes, platform::PageAccess::kReadOnly);
  ASSERT_NE(read_only, nullptr);
  struct Case {
    const char* what;
    bool set;
    int type;
    void* data;
  };
  // The get cases need memory the kernel may write, the set case memory it may read. Each bad
  // pointer is the third argument of its call, hence the common answer 0x10063000.
  const Case cases[] = {
      {"version into null", false, kSimVersion, nullptr},
      {"version into a low address", false, kSimVersion, reinterpret_cast<void*>(16)},
      {"version into read-only memory", false, kSimVersion, read_only},
      {"log into read-only memory", false, kSimRequestLog, read_only},
      {"failure from a low address", true, kSimForceFailure, reinterpret_cast<void*>(16)},
  };
  for (const Case& test : cases) {
    const uint32_t result = test.set ? BV_setDriverConfig(SIM_KERNEL_SVC, test.type, test.data)
                                     : BV_getDriverConfig(SIM_KERNEL_SVC, test.type, test.data);
    EXPECT_EQ(result, 0x10063000u) << test.what;
  }
  KernelRequest request;
  // The same care holds for pointers inside a request: address 16 is refused as a wrong parameter
  // and does not crash the process.
  request.words[1] = 16;  // a manager name the kernel cannot read
  EXPECT_EQ(driver().devIoControl(request, kRequestGetConfig), 0x10061000u);
  platform::FreePages(read_only, platform::kPageBytes);
}

}  // namespace
}  // namespace vemrel::test
