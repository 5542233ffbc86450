// Tests of the service control manager: configuration in the registry, run
// state shared between processes, Windows error numbers, access rights.
#include "platform/service_manager.h"

#include <gtest/gtest.h>

#include "child_process.h"
#include "platform/windows_errors.h"
#include "windows_system_for_test.h"

namespace platform {
namespace {

// The tests act on services through manager and service handles, then check the outcome from
// another side: the registry key named here, the run state, or the last error number. The fixture
// opens one full-access manager per test, and CreateDriver makes the driver service that most
// tests then start, stop, change or delete. The key path ends in CreateDriver's default name, so
// DwordValue sees that service and no other. An error number is read right after the call that
// failed, before another call can replace it.
constexpr const char* kDriverKey = "SYSTEM\\CurrentControlSet\\Services\\Brenvo-Test";

class ServiceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The administrator setting outlives a test object, so it is cleared before the manager is
    // opened; a leftover false would make this full-access Open fail.
    SetServiceAdministrator(std::nullopt);
    manager_ = ServiceControlManager::Open(kScManagerAllAccess);
    ASSERT_NE(manager_, nullptr);
  }
  // Undoes the false that the limited-user test sets, also when that test stops early at an
  // ASSERT.
  void TearDown() override { SetServiceAdministrator(std::nullopt); }

  // Doubles as the expected value when a configuration is read back. It names a binary that no
  // file stands behind yet, so Start fails until a test puts one there.
  static ServiceConfig DriverConfig() {
    ServiceConfig config;
    config.type = kServiceKernelDriver;
    config.start_type = kServiceSystemStart;
    config.binary_path = "C:\\Drivers\\test.sys";
    config.display_name = "Test Driver";
    return config;
  }
  std::unique_ptr<ServiceHandle> CreateDriver(const char* name = "Brenvo-Test") {
    return manager_->Create(name, kServiceAllAccess, DriverConfig());
  }
  // The handle needs the query right. A failed query is reported but does not stop the test, and
  // the state returned then means nothing.
  uint32_t StateOf(ServiceHandle& service) {
    ServiceStatus status;
    EXPECT_TRUE(service.QueryStatus(status)) << LastError();
    return status.current_state;
  }
  // A missing value gives an empty optional, which equals no number, so a comparison fails instead
  // of matching 0.
  std::optional<uint32_t> DwordValue(const char* name) {
    RegValueData data;
    if (system_.registry().QueryValue(RegHive::LocalMachine, kDriverKey, name, data) != RegResult::Ok) return {};
    return data.AsDword();
  }

  // Declared before manager_, so the test system is set up first and is destroyed after the
  // manager that works on it.
  WindowsSystemForTest system_;
  std::unique_ptr<ServiceControlManager> manager_;
};

TEST_F(ServiceManagerTest, CreateWritesTheConfigurationIntoTheServicesKey) {
  const auto service = CreateDriver();
  ASSERT_NE(service, nullptr) << LastError();
  EXPECT_EQ(DwordValue("Type"), kServiceKernelDriver);
  EXPECT_EQ(DwordValue("Start"), kServiceSystemStart);
  EXPECT_EQ(DwordValue("ErrorControl"), kServiceErrorNormal);
  RegValueData image;
  ASSERT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, kDriverKey, "ImagePath", image), RegResult::Ok);
  EXPECT_EQ(image, RegValueData::ExpandString("C:\\Drivers\\test.sys"));
  ServiceConfig config;
  ASSERT_TRUE(service->QueryConfig(config));
  EXPECT_EQ(config, DriverConfig());
  EXPECT_EQ(StateOf(*service), kServiceStopped);
}

// The dependencies go into the key as its "DependOnService" list and come
// back with the configuration and in the manager's list.
TEST_F(ServiceManagerTest, KeepsAndListsTheDependencies) {
  ServiceConfig config = DriverConfig();
  // Neither service exists here: Create accepts the names unchecked, and the list below still
  // holds one entry.
  config.dependencies = {"Serial", "Brenvo-Base"};
  const auto service = manager_->Create("Brenvo-Test", kServiceAllAccess, config);
  ASSERT_NE(service, nullptr) << LastError();
  RegValueData list;
  ASSERT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, kDriverKey, "DependOnService", list), RegResult::Ok);
  EXPECT_EQ(list, RegValueData::MultiString({"Serial", "Brenvo-Base"}));
  ServiceConfig read;
  ASSERT_TRUE(service->QueryConfig(read));
  EXPECT_EQ(read, config);
  const auto services = manager_->Enumerate();
  ASSERT_TRUE(services.has_value());
  ASSERT_EQ(services->size(), 1u);
  EXPECT_EQ(services->front().config.dependencies, config.dependencies);
}

TEST_F(ServiceManagerTest, StartStopAndDeleteFollowTheStatesWithWindowsErrors) {
  auto service = CreateDriver();
  ASSERT_NE(service, nullptr);
  ServiceStatus status;
  struct Step {
    const char* what;
    std::function<bool()> call;
    uint32_t error;  // 0: succeeds
    uint32_t state_after;
  };
  // The steps build on each other, so their order matters. Start first fails with
  // kErrorFileNotFound, succeeds once the file is put, and fails again as already running. The
  // file is put as TEST.SYS while the configuration says test.sys, so the lookup must ignore case.
  const Step steps[] = {
      {"start without the binary", [&] { return service->Start(); }, kErrorFileNotFound, kServiceStopped},
      {"stop while stopped", [&] { return service->Control(kServiceControlStop, status); }, kErrorServiceNotActive,
       kServiceStopped},
      {"interrogate while stopped", [&] { return service->Control(kServiceControlInterrogate, status); },
       kErrorServiceNotActive, kServiceStopped},
      {"put the binary", [&] { system_.put("Drivers/TEST.SYS", "MZ"); return true; }, 0, kServiceStopped},
      {"start", [&] { return service->Start(); }, 0, kServiceRunning},
      {"start again", [&] { return service->Start(); }, kErrorServiceAlreadyRunning, kServiceRunning},
      {"pause", [&] { return service->Control(kServiceControlPause, status); }, kErrorInvalidServiceControl,
       kServiceRunning},
      {"unknown control", [&] { return service->Control(200, status); }, kErrorInvalidServiceControl,
       kServiceRunning},
      {"stop", [&] { return service->Control(kServiceControlStop, status); }, 0, kServiceStopped},
      {"disable", [&] { return service->ChangeConfig({.start_type = kServiceDisabled}); }, 0, kServiceStopped},
      {"start disabled", [&] { return service->Start(); }, kErrorServiceDisabled, kServiceStopped},
      {"bad start type", [&] { return service->ChangeConfig({.start_type = 7}); }, kErrorInvalidParameter,
       kServiceStopped},
  };
  for (const Step& step : steps) {
    // Clears the number left by the step before. Both steps on a stopped service expect
    // kErrorServiceNotActive, so without this the second could pass on the first one's error.
    SetLastError(0);
    EXPECT_EQ(step.call(), step.error == 0) << step.what;
    if (step.error != 0) {
      EXPECT_EQ(LastError(), step.error) << step.what;
    }
    // Queried after the error check, since the query may itself change the last error. Refused
    // steps must leave the state as it was.
    EXPECT_EQ(StateOf(*service), step.state_after) << step.what;
  }
  // The service is stopped by now, so its key goes at once; the handle stays usable but finds no
  // service.
  ASSERT_TRUE(service->Delete());
  EXPECT_EQ(system_.registry().OpenKey(RegHive::LocalMachine, kDriverKey), RegResult::NotFound);
  EXPECT_FALSE(service->QueryStatus(status));
  EXPECT_EQ(LastError(), kErrorServiceDoesNotExist);
  EXPECT_EQ(manager_->OpenService("Brenvo-Test", kServiceQueryStatus), nullptr);
  EXPECT_EQ(LastError(), kErrorServiceDoesNotExist);
}

TEST_F(ServiceManagerTest, NamesIgnoreCaseAndATakenNameIsRefused) {
  // The returned handle is dropped at once; the service stays, which the refusals below depend on.
  ASSERT_NE(CreateDriver(), nullptr);
  EXPECT_EQ(CreateDriver("BRENVO-test"), nullptr);
  EXPECT_EQ(LastError(), kErrorServiceExists);
  EXPECT_NE(manager_->OpenService("brenvo-TEST", kServiceAllAccess), nullptr);
  for (const char* bad : {"", "a\\b", "a/b"}) {
    EXPECT_EQ(CreateDriver(bad), nullptr) << bad;
    EXPECT_EQ(LastError(), kErrorInvalidName) << bad;
  }
  // Keeps the system start type from DriverConfig, which Windows allows for drivers only, so the
  // pair is refused.
  ServiceConfig boot_process = DriverConfig();
  boot_process.type = kServiceWin32OwnProcess;
  EXPECT_EQ(manager_->Create("Other", kServiceAllAccess, boot_process), nullptr);
  EXPECT_EQ(LastError(), kErrorInvalidParameter);
}

TEST_F(ServiceManagerTest, ARunningServiceDeletedIsMarkedAndGoesWhenItStops) {
  system_.put("Drivers/test.sys", "MZ");
  auto service = CreateDriver();
  ASSERT_TRUE(service->Start());
  ASSERT_TRUE(service->Delete());
  EXPECT_EQ(DwordValue("DeleteFlag"), 1u);
  EXPECT_EQ(StateOf(*service), kServiceRunning);
  // The type is spelled out because lambdas in a braced list have no common type to deduce. Create
  // must report the pending deletion, not kErrorServiceExists.
  for (const auto& [what, call] : std::initializer_list<std::pair<const char*, std::function<bool()>>>{
           {"delete", [&] { return service->Delete(); }},
           {"change", [&] { return service->ChangeConfig({.start_type = kServiceDemandStart}); }},
           {"create", [&] { return CreateDriver() != nullptr; }}}) {
    EXPECT_FALSE(call()) << what;
    EXPECT_EQ(LastError(), kErrorServiceMarkedForDelete) << what;
  }
  ServiceStatus status;
  // The handle still accepts a stop after Delete, and this stop completes the deletion: the status
  // says stopped and the key is gone.
  ASSERT_TRUE(service->Control(kServiceControlStop, status));
  EXPECT_EQ(status.current_state, kServiceStopped);
  EXPECT_EQ(system_.registry().OpenKey(RegHive::LocalMachine, kDriverKey), RegResult::NotFound);
}

TEST_F(ServiceManagerTest, TheRunStateIsSharedWithOtherProcesses) {
  system_.put("Drivers/test.sys", "MZ");
  ASSERT_NE(CreateDriver(), nullptr);
  // The child opens its own manager with just the rights it needs and returns 0 only if the start
  // succeeded. The parent then reads the state through a handle of its own.
  EXPECT_EQ(RunInChild([] {
              const auto manager = ServiceControlManager::Open(kScManagerConnect);
              const auto service = manager->OpenService("Brenvo-Test", kServiceStart);
              return service != nullptr && service->Start() ? 0 : 1;
            }),
            0);
  const auto service = manager_->OpenService("Brenvo-Test", kServiceQueryStatus);
  EXPECT_EQ(StateOf(*service), kServiceRunning);
  const auto listed = manager_->Enumerate();
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().name, "Brenvo-Test");
  EXPECT_EQ(listed->front().current_state, kServiceRunning);
}

TEST_F(ServiceManagerTest, ALimitedUserMayOnlyLook) {
  auto service = CreateDriver();
  // Set only after the driver exists, since a limited user's Create is refused.
  SetServiceAdministrator(false);
  EXPECT_EQ(ServiceControlManager::Open(kScManagerAllAccess), nullptr);
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  const auto looking = ServiceControlManager::Open(kScManagerConnect | kScManagerEnumerateService);
  ASSERT_NE(looking, nullptr);
  EXPECT_EQ(looking->Create("Other", kServiceAllAccess, DriverConfig()), nullptr);
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_EQ(looking->OpenService("Brenvo-Test", kServiceAllAccess), nullptr);
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  const auto query = looking->OpenService("Brenvo-Test", kServiceQueryStatus);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(StateOf(*query), kServiceStopped);
  // No binary was put, yet the error is access denied and not file not found: rights are checked
  // first.
  EXPECT_FALSE(query->Start());
  EXPECT_EQ(LastError(), kErrorAccessDenied);
}

TEST_F(ServiceManagerTest, ABinaryOutsideTheWindowsRootIsNamedByItsHostPath) {
  ServiceConfig config = DriverConfig();
  config.binary_path = (system_.folder() / "outside" / "kernel.sys").string();
  const auto service = manager_->Create("Brenvo-Test", kServiceAllAccess, config);
  ASSERT_NE(service, nullptr);
  EXPECT_FALSE(service->Start());
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  std::filesystem::create_directories(system_.folder() / "outside");
  std::ofstream(system_.folder() / "outside" / "kernel.sys") << "MZ";
  // The same handle starts now, so the file is looked for at each start and not remembered from
  // Create.
  EXPECT_TRUE(service->Start()) << LastError();
}

TEST(ServiceBinaryFileTest, PathsAreTakenBelowTheWindowsFolder) {
  struct Case {
    uint32_t type;
    const char* image_path;
    const char* file;
  };
  const Case cases[] = {
      {kServiceKernelDriver, "", "C:\\WINDOWS\\System32\\drivers\\Svc.sys"},
      {kServiceKernelDriver, "System32\\DRIVERS\\x.sys", "C:\\WINDOWS\\System32\\DRIVERS\\x.sys"},
      {kServiceKernelDriver, "\\SystemRoot\\x.sys", "C:\\WINDOWS\\x.sys"},
      {kServiceKernelDriver, "\\??\\D:\\k\\x.sys", "D:\\k\\x.sys"},
      {kServiceWin32OwnProcess, "\"C:\\Program Files\\s.exe\" -service", "C:\\Program Files\\s.exe"},
      {kServiceWin32OwnProcess, "%SystemRoot%\\s.exe", "C:\\WINDOWS\\s.exe"},
      {kServiceWin32OwnProcess, "", ""},
      {kServiceKernelDriver, "/opt/suite/bin/libvemrel.sys", "/opt/suite/bin/libvemrel.sys"},
  };
  for (const Case& test : cases) {
    ServiceConfig config;
    config.type = test.type;
    config.binary_path = test.image_path;
    EXPECT_EQ(ServiceBinaryFile("Svc", config), test.file) << test.image_path;
  }
}

}  // namespace
}  // namespace platform
