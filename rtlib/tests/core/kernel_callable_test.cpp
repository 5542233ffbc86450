// Tests of the registration of kernel-callable functions: activation
// registers every manager's functions by export ordinal, and a function the
// kernel has no counterpart for fails the registration and the open.
#include <string>

#include "driver/rtx_plus_mgr.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

class KernelCallableTest : public DriverFixture {
 protected:
  KernelCallableTest() { putKernelFile(); }
  static const char* library() { return BvcustDriver::instance().libraryName().text(); }
};

TEST_F(KernelCallableTest, ActivationRegistersTheManagersFunctionsByOrdinal) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  const struct {
    std::uint16_t ordinal;
    void* address;
  } cases[] = {
      {24, reinterpret_cast<void*>(&BV_getSharedMem)},      {32, reinterpret_cast<void*>(&BV_setEvent)},
      {33, reinterpret_cast<void*>(&BV_resetEvent)},        {34, reinterpret_cast<void*>(&BV_pulseEvent)},
      {40, reinterpret_cast<void*>(&BV_postMessage)},       {98, reinterpret_cast<void*>(&BV_requestQuickMutex)},
      {99, reinterpret_cast<void*>(&BV_releaseQuickMutex)}, {195, reinterpret_cast<void*>(&BV_throwException)},
  };
  const RtxPlusMgr& registry = RtxPlusMgr::_getInstance();
  for (const auto& test : cases) {
    EXPECT_EQ(registry.getFunction(library(), "", test.ordinal), reinterpret_cast<std::uintptr_t>(test.address))
        << test.ordinal;
  }
  const std::string upper = [] {
    std::string name = library();
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
  }();
  EXPECT_EQ(registry.getFunction(upper.c_str(), "", 24), reinterpret_cast<std::uintptr_t>(&BV_getSharedMem));
  EXPECT_EQ(registry.getFunction(library(), "", 13), 0u);    // not kernel-callable
  EXPECT_EQ(registry.getFunction(library(), "", 4000), 0u);  // beyond the table
  EXPECT_EQ(registry.getFunction("other.dll", "", 24), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

TEST_F(KernelCallableTest, AFunctionWithoutKernelCounterpartIsRefused) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  try {
    RtxPlusMgr::_getInstance().registerFunction(library(), "BV_openDriver", reinterpret_cast<void*>(&BV_openDriver),
                                                13);
    ADD_FAILURE() << "registered";
  } catch (const BVC::XError& error) {
    EXPECT_EQ(error.code(), 0x100a200du);
    EXPECT_EQ(std::string(error.message()), std::string("Kernel function not available: ") + library() + "/BV_openDriver");
  }
  EXPECT_EQ(RtxPlusMgr::_getInstance().getFunction(library(), "", 13), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

TEST_F(KernelCallableTest, AFailedRegistrationFailsTheOpen) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  SimForcedFailure refused{kRequestRegisterFunction, 0x10230000, 0, 1};
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimForceFailure, &refused), 0u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_NE(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_openDriver(nullptr), 0u);  // the failure was forced once
  EXPECT_EQ(BV_closeDriver(), 0u);
}

}  // namespace
}  // namespace vemrel::test
