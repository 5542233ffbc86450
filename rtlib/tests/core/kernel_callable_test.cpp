// Tests of the registration of kernel-callable functions: activation
// registers every manager's functions by export ordinal, and a function the
// kernel has no counterpart for fails the registration and the open.
#include <string>

#include "driver/rtx_mgr.h"
#include "driver/rtx_plus_mgr.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

// The driver is left closed here, because registration happens as it opens: each test opens it at
// the point it needs and closes it again itself.
class KernelCallableTest : public DriverFixture {
 protected:
  KernelCallableTest() { putKernelFile(); }
  // The name is read from the driver, so the tests hold whatever the library file is called.
  static const char* library() { return BvcustDriver::instance().libraryName().text(); }
};

TEST_F(KernelCallableTest, ActivationRegistersTheManagersFunctionsByOrdinal) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  const struct {
    std::uint16_t ordinal;
    // Cast to void* so that functions of different signatures fit in one table. Each row is looked
    // up on its own, so the order of the rows does not matter, but an export whose ordinal changes
    // needs its row changed too.
    void* address;
  } cases[] = {
      {24, reinterpret_cast<void*>(&BV_getSharedMem)},      {32, reinterpret_cast<void*>(&BV_setEvent)},
      {33, reinterpret_cast<void*>(&BV_resetEvent)},        {34, reinterpret_cast<void*>(&BV_pulseEvent)},
      {40, reinterpret_cast<void*>(&BV_postMessage)},       {98, reinterpret_cast<void*>(&BV_requestQuickMutex)},
      {99, reinterpret_cast<void*>(&BV_releaseQuickMutex)}, {195, reinterpret_cast<void*>(&BV_throwException)},
      {27, reinterpret_cast<void*>(&BV_getPipe)},           {28, reinterpret_cast<void*>(&BV_putPipe)},
      {183, reinterpret_cast<void*>(&BV_showMessage)},      {184, reinterpret_cast<void*>(&BV_logMessage)},
      {185, reinterpret_cast<void*>(&BV_dbgMessage)},       {186, reinterpret_cast<void*>(&BV_beep)},
      {187, reinterpret_cast<void*>(&BV_vdebugK)},          {188, reinterpret_cast<void*>(&BV_vprintK)},
      {190, reinterpret_cast<void*>(&BV_execSystemCall)},   {72, reinterpret_cast<void*>(&BV_enterQuietSection)},
      {73, reinterpret_cast<void*>(&BV_releaseQuietSection)}, {54, reinterpret_cast<void*>(&BV_execSyncFunction)},
      {88, reinterpret_cast<void*>(&BV_memCpy)},
      {121, reinterpret_cast<void*>(&BV_getSystemTicks)},   {122, reinterpret_cast<void*>(&BV_getSystemTime)},
      {123, reinterpret_cast<void*>(&BV_getMachineTime)},   {124, reinterpret_cast<void*>(&BV_getAbsTime)},
      {125, reinterpret_cast<void*>(&BV_getClock)},         {128, reinterpret_cast<void*>(&BV_microDelay)},
      {61, reinterpret_cast<void*>(&BV_readIoPort)},        {62, reinterpret_cast<void*>(&BV_writeIoPort)},
      {63, reinterpret_cast<void*>(&BV_inpb)},              {64, reinterpret_cast<void*>(&BV_inpw)},
      {65, reinterpret_cast<void*>(&BV_inpd)},              {66, reinterpret_cast<void*>(&BV_outpb)},
      {67, reinterpret_cast<void*>(&BV_outpw)},             {68, reinterpret_cast<void*>(&BV_outpd)},
  };
  const RtxPlusMgr& registry = RtxPlusMgr::_getInstance();
  for (const auto& test : cases) {
    // The name is left empty, so the ordinal alone has to find the function.
    EXPECT_EQ(registry.getFunction(library(), "", test.ordinal), reinterpret_cast<std::uintptr_t>(test.address))
        << test.ordinal;
  }
  const std::string upper = [] {
    std::string name = library();
    // Changes only the letters a to z, so digits and the dot stay as they are. The lookup below
    // then shows that the case of the library name does not matter.
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
  }();
  EXPECT_EQ(registry.getFunction(upper.c_str(), "", 24), reinterpret_cast<std::uintptr_t>(&BV_getSharedMem));
  // User mode only: the driver, clock calibration and sources, bus data.
  for (const std::uint16_t ordinal : {13, 120, 126, 127, 70}) {
    EXPECT_EQ(registry.getFunction(library(), "", ordinal), 0u) << ordinal;
  }
  EXPECT_EQ(registry.getFunction(library(), "", 4000), 0u);  // beyond the table
  // Ordinal 24 is registered, but for this library; the library name is part of what is looked up.
  EXPECT_EQ(registry.getFunction("other.dll", "", 24), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

// Each registration also enters RtxMgr's table, through which a function
// is found by name where the ordinal gives none.
TEST_F(KernelCallableTest, RegisteredFunctionsAreFoundByName) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  const auto pipe_get = reinterpret_cast<std::uintptr_t>(&BV_getPipe);
  EXPECT_EQ(RtxMgr::_getInstance().getUserAddress("BV_getPipe"), pipe_get);
  // The kernel's address is its own and not known here, so the test asks only that there is one.
  EXPECT_NE(RtxMgr::_getInstance().getKernelAddress("BV_getPipe"), 0u);
  const RtxPlusMgr& registry = RtxPlusMgr::_getInstance();
  EXPECT_EQ(registry.getFunction(library(), "BV_getPipe", 0), pipe_get);
  // Ordinals 0 and 4000 both lead to no function, so each of these lookups falls back to the name.
  EXPECT_EQ(registry.getFunction(library(), "BV_getPipe", 4000), pipe_get);
  // The fallback finds registered functions only: being exported by the library is not enough.
  EXPECT_EQ(registry.getFunction(library(), "BV_openDriver", 0), 0u);
  // The library must match for a lookup by name as well, although RtxMgr's own lookups above take
  // no library.
  EXPECT_EQ(registry.getFunction("other.dll", "BV_getPipe", 0), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

TEST_F(KernelCallableTest, AFunctionWithoutKernelCounterpartIsRefused) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  try {
    RtxPlusMgr::_getInstance().registerFunction(library(), "BV_openDriver", reinterpret_cast<void*>(&BV_openDriver),
                                                13);
    // ADD_FAILURE lets the test run on to the close below, where FAIL would return and leave the
    // driver open.
    ADD_FAILURE() << "registered";
  } catch (const BVC::XError& error) {
    EXPECT_EQ(error.code(), 0x100a200du);
    EXPECT_EQ(std::string(error.message()), std::string("Kernel function not available: ") + library() + "/BV_openDriver");
  }
  // The refused function must not stay behind in the table under its ordinal.
  EXPECT_EQ(RtxPlusMgr::_getInstance().getFunction(library(), "", 13), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

TEST_F(KernelCallableTest, AFailedRegistrationFailsTheOpen) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // The last field limits the failure to one request. It is set while the driver is open and
  // outlasts the close, so it strikes the first registration of the next open.
  SimForcedFailure refused{kRequestRegisterFunction, 0x10230000, 0, 1};
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimForceFailure, &refused), 0u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  // Any status but 0 will do. No close follows, since this open did not succeed.
  EXPECT_NE(BV_openDriver(nullptr), 0u);
  // Also shows that the failed open left nothing behind that would keep the driver from opening
  // again.
  EXPECT_EQ(BV_openDriver(nullptr), 0u);  // the failure was forced once
  EXPECT_EQ(BV_closeDriver(), 0u);
}

}  // namespace
}  // namespace vemrel::test
