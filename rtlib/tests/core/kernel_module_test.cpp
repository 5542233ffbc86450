// Tests of kernel modules: libraries of the system loader run where they
// are, images loaded from their files are inspected but never run, and the
// kernel loads a kernel module from its file only when every import names
// a registered kernel-callable function.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/krnl_exe_file.h"
#include "driver_fixture.h"

#ifndef RTLIB_FIXTURE_DIR
#error "RTLIB_FIXTURE_DIR names the folder of the linked PE fixtures"
#endif

namespace vemrel::test {
namespace {

constexpr const char* kTestLibrary = "rtlib_kmod_test.dll";  // librtlib_kmod_test.so
constexpr uint32_t kKernelModule = 0x4;
constexpr uint32_t kFromFile = 0x80;

class KernelModuleTest : public DriverFixture {
 protected:
  KernelModuleTest() { putKernelFile(); }
  ~KernelModuleTest() override { BV_closeDriver(); }

  void open() { ASSERT_EQ(BV_openDriver(nullptr), 0u); }
  // A PE fixture in the drivers folder, where the module search finds it.
  void putModule(const std::string& name) {
    std::ifstream in(std::string(RTLIB_FIXTURE_DIR) + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << name;
    system_.put("WINDOWS/SYSTEM32/DRIVERS/" + name, bytes);
  }
  void* load(const char* name, uint32_t flags) {
    void* handle = nullptr;
    EXPECT_EQ(BV_loadKernel(&handle, name, nullptr, nullptr, flags), 0u) << name;
    return handle;
  }
};

TEST_F(KernelModuleTest, ASystemLibraryRunsItsInitAndFunctions) {
  open();
  void* handle = nullptr;
  uint32_t stored = 0;
  EXPECT_EQ(BV_loadKernel(&handle, kTestLibrary, "ModuleInit", &stored, 0), 7u);  // the init's result
  ASSERT_NE(handle, nullptr);  // written although the result is not 0
  EXPECT_EQ(stored, 0x5Au);
  uint32_t args = 40;
  uint32_t context = 2;
  EXPECT_EQ(BV_execKernelFunction(handle, "AddContext", &args, &context, 0), 42u);
  EXPECT_EQ(BV_execKernelFunction(handle, "Missing", &args, &context, 0), 0x10055000u);
  EXPECT_EQ(BV_execKernelFunction(handle, "AddContext", &args, &context, kKernelModule), 0x100a5000u);
  void* address = reinterpret_cast<void*>(1);
  EXPECT_EQ(BV_getKernelFunction(handle, "AddContext", &address, 0), 0u);
  EXPECT_NE(address, nullptr);
  EXPECT_EQ(BV_getKernelFunction(handle, "AddContext", &address, kKernelModule), 0x100a6000u);
  EXPECT_EQ(address, nullptr);
  EXPECT_EQ(BV_freeKernel(handle), 0u);
  EXPECT_EQ(BV_freeKernel(handle), 0x10110000u);
}

TEST_F(KernelModuleTest, ArgumentChecksAndLoadFailures) {
  open();
  void* handle = reinterpret_cast<void*>(1);
  uint32_t callback = 9;
  const struct {
    const char* what;
    uint32_t result;
    uint32_t expected;
  } cases[] = {
      {"no handle pointer", BV_loadKernel(nullptr, kTestLibrary, nullptr, nullptr, 0), 0x10061000},
      {"no name", BV_loadKernel(&handle, nullptr, nullptr, nullptr, 0), 0x10062000},
      {"no such library", BV_loadKernel(&handle, "absent.dll", nullptr, nullptr, 0), 0x100d007e},
      {"no such file", BV_loadKernel(&handle, "ABSENT.DLL", nullptr, nullptr, kFromFile), 0x18041000},
      {"unknown handle", BV_freeKernel(reinterpret_cast<void*>(0x1234)), 0x10110000},
      {"exec no handle", BV_execKernelFunction(nullptr, "f", nullptr, nullptr, 0), 0x10061000},
      {"exec no name", BV_execKernelFunction(&handle, nullptr, nullptr, nullptr, 0), 0x10062000},
      {"callback empty name", BV_createKernelCallBack(&callback, &handle, "", nullptr, 4, 0), 0x10063000},
      {"get no target", BV_getKernelFunction(&handle, "f", nullptr, 0), 0x10063000},
  };
  for (const auto& test : cases) EXPECT_EQ(test.result, test.expected) << test.what;
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(callback, 0u);
}

// Only a kernel module has kernel-mode routines: a library's routine
// becomes a callback of user mode.
TEST_F(KernelModuleTest, ACallBackRunsTheLibrarysRoutine) {
  open();
  void* handle = load(kTestLibrary, 0);
  uint32_t ticks = 0;
  uint32_t callback = 0;
  EXPECT_EQ(BV_createKernelCallBack(&callback, handle, "CountTick", &ticks, kKernelModule, 0), 0x100a6000u);
  EXPECT_EQ(BV_createKernelCallBack(&callback, handle, "Missing", &ticks, 0, 0), 0x10050000u);
  ASSERT_EQ(BV_createKernelCallBack(&callback, handle, "CountTick", &ticks, 0, 0), 0u);
  constexpr uint32_t kInTheCaller = 0x8000;
  EXPECT_EQ(BV_execCallBack(callback, nullptr, kInTheCaller), 0u);
  EXPECT_EQ(BV_execCallBack(callback, nullptr, kInTheCaller), 0u);
  EXPECT_EQ(ticks, 2u);
  EXPECT_EQ(BV_removeCallBack(callback), 0u);
}

TEST_F(KernelModuleTest, TheLastCloseFreesEveryModule) {
  open();
  void* handle = load(kTestLibrary, 0);
  ASSERT_EQ(BV_closeDriver(), 0u);
  open();
  EXPECT_EQ(BV_freeKernel(handle), 0x10110000u);
}

// The text of a file of the test's drive C, empty when there is none.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An IA-32 routine of an image loaded from its file goes through the code
// relocator: the test-only flag answers its code and writes "kreloc.lst",
// the setting GenerateListing writes "kreloc<n>.lst" (and with 2 loads
// nothing), and a preparation proper is refused, as no kernel here runs
// IA-32 code.
TEST_F(KernelModuleTest, AnIa32RoutineIsCheckedAndListedButNeverPrepared) {
  putModule("KROUTINE.DLL");
  open();
  void* handle = load("KROUTINE.DLL", kFromFile);
  void* routine = nullptr;
  ASSERT_EQ(BV_getKernelFunction(handle, "KernelRoutine", &routine, 0), 0u);
  clearRequestLog();

  EXPECT_EQ(BV_prepareKernelExec(routine, nullptr, 0x10000), 0u);
  EXPECT_NE(fileText(system_.host("kreloc.lst")).find("Function 1 (original address "), std::string::npos);
  void* prepared = routine;
  EXPECT_EQ(BV_prepareKernelExec(routine, &prepared, 0), 0x18010000u);
  EXPECT_EQ(prepared, nullptr);

  const auto listings = [this] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(system_.host(""))) {
      const std::string name = entry.path().filename().string();
      count += name.size() == 12 && name.rfind("kreloc", 0) == 0 && name != "kreloc.lst" ? 1 : 0;
    }
    return count;
  };
  const auto setListing = [this](std::uint32_t value) {
    ASSERT_EQ(system_.registry().SetValue(platform::RegHive::LocalMachine, "SOFTWARE\\Brenvo\\Modules\\Kernel",
                                          "GenerateListing", platform::RegValueData::Dword(value)),
              platform::RegResult::Ok);
  };
  EXPECT_EQ(listings(), 0);
  setListing(1);
  EXPECT_EQ(BV_prepareKernelExec(routine, nullptr, 0x10000), 0u);
  EXPECT_EQ(listings(), 1);
  setListing(2);
  EXPECT_EQ(BV_prepareKernelExec(routine, &prepared, 0), 0x10220000u);
  EXPECT_EQ(listings(), 2);
  // Native code has nothing to list: with 2 it is not loaded either.
  EXPECT_EQ(BV_prepareKernelExec(reinterpret_cast<void*>(&BV_openDriver), &prepared, 0), 0x10220000u);
  const SimRequestLog log = requestLog();
  EXPECT_TRUE(std::find(log.numbers, log.numbers + log.count, 384u) == log.numbers + log.count);
  EXPECT_EQ(BV_freeKernel(handle), 0u);
}

TEST_F(KernelModuleTest, AnImageFromItsFileIsFoundButNeverRun) {
  putModule("KROUTINE.DLL");
  system_.put("WINDOWS/SYSTEM32/DRIVERS/NOTPE.DLL", "MZ but nothing else");
  open();
  void* handle = nullptr;
  EXPECT_EQ(BV_loadKernel(&handle, "NOTPE.DLL", nullptr, nullptr, kFromFile), 0x18050000u);
  EXPECT_EQ(BV_loadKernel(&handle, "KROUTINE.DLL", "KernelRoutine", nullptr, kFromFile), 0x18010000u);
  ASSERT_NE(handle, nullptr);
  void* address = nullptr;
  EXPECT_EQ(BV_getKernelFunction(handle, "KernelRoutine", &address, 0), 0u);
  EXPECT_NE(address, nullptr);
  EXPECT_EQ(BV_getKernelFunction(handle, "BV_microDelay", &address, 0), 0u);
  EXPECT_EQ(address, nullptr);
  uint32_t callback = 0;
  EXPECT_EQ(BV_createKernelCallBack(&callback, handle, "KernelRoutine", nullptr, 0, 0), 0x18010000u);
  EXPECT_EQ(callback, 0u);
  EXPECT_EQ(BV_freeKernel(handle), 0u);
}

// The modules import from the library name this library registers its
// kernel-callable functions under: KMODULE.DLL BV_setEvent and BV_putPipe
// of KSTUB.DLL, KROUTINE.DLL BV_getClock of VSTUB.DLL, KUSER.DLL the user
// mode function BV_getClockSource of KSTUB.DLL.
TEST_F(KernelModuleTest, TheKernelLoadsAModuleOnlyWhenEveryImportIsRegistered) {
  const struct {
    const char* library;
    const char* module;
    uint32_t expected;
  } cases[] = {
      // The kernel keeps its registrations from open to open: the refusal
      // by library name comes before KSTUB.DLL is registered.
      {"VSTUB.DLL", "KMODULE.DLL", 0x18040000},
      {"VSTUB.DLL", "KROUTINE.DLL", 0},
      {"KSTUB.DLL", "KMODULE.DLL", 0},
      {"KSTUB.DLL", "KUSER.DLL", 0x18040000},
  };
  for (const auto& test : cases) {
    putModule(test.module);
    ASSERT_EQ(driver().setConfig(1, const_cast<char*>(test.library)), 0u);
    open();
    void* handle = nullptr;
    EXPECT_EQ(BV_loadKernel(&handle, test.module, nullptr, nullptr, kKernelModule), test.expected)
        << test.library << " " << test.module;
    EXPECT_EQ(handle != nullptr, test.expected == 0) << test.module;
    if (handle != nullptr) {
      EXPECT_EQ(BV_freeKernel(handle), 0u);
    }
    ASSERT_EQ(BV_closeDriver(), 0u);
  }
}

TEST_F(KernelModuleTest, AKernelModuleRunsInTheKernel) {
  putModule("KMODULE.DLL");
  ASSERT_EQ(driver().setConfig(1, const_cast<char*>("KSTUB.DLL")), 0u);
  open();
  void* handle = load("KMODULE.DLL", kKernelModule);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(SimKernel::instance().modules().moduleCount(), 1u);
  void* address = nullptr;
  EXPECT_EQ(BV_getKernelFunction(handle, "ModuleInit", &address, kKernelModule), 0u);
  EXPECT_NE(address, nullptr);
  EXPECT_EQ(BV_execKernelFunction(handle, "ModuleInit", nullptr, nullptr, kKernelModule), 0x18010000u);
  EXPECT_EQ(BV_execKernelFunction(handle, "Missing", nullptr, nullptr, kKernelModule), 0x10055000u);
  uint32_t callback = 0;
  EXPECT_EQ(BV_createKernelCallBack(&callback, handle, "ModuleInit", nullptr, kKernelModule, 0), 0x18010000u);
  EXPECT_EQ(BV_freeKernel(handle), 0u);
  EXPECT_EQ(SimKernel::instance().modules().moduleCount(), 0u);
}

TEST(SystemFunctionTest, DecoratedNamesAreTriedInOrder) {
  const struct {
    const char* exported;
    const char* found;
    int tries;
  } cases[] = {
      {"Plain", "Plain", 1},
      {"_Plain@4", "_Plain@4", 2},
      {"_Plain@12", "_Plain@12", 4},
      {"_Plain@20", "_Plain@20", 6},
      {"_Plain@24", nullptr, 6},
  };
  for (const auto& test : cases) {
    std::vector<std::string> tried;
    const std::string exported = test.exported;
    void* found = findSystemFunction(
        [&](const char* name) -> void* {
          tried.emplace_back(name);
          return exported == name ? const_cast<char*>(test.exported) : nullptr;
        },
        "Plain");
    EXPECT_EQ(found, test.found != nullptr ? static_cast<const void*>(test.exported) : nullptr) << test.exported;
    EXPECT_EQ(static_cast<int>(tried.size()), test.tries) << test.exported;
  }
}

}  // namespace
}  // namespace vemrel::test
