// The Windows service control manager: services configured in the registry
// under HKLM\SYSTEM\CurrentControlSet\Services\<name>, their run state kept
// in the Windows root ("services-state.txt"), so that every process of the
// suite sees the same services. Nothing is run: starting a service records it
// as running once its binary file exists. Failures set the thread's last
// error (windows_errors.h) with the numbers Windows reports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The key below HKEY_LOCAL_MACHINE that holds one sub-key per service.
inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

// Service types (SERVICE_KERNEL_DRIVER ...).
inline constexpr uint32_t kServiceKernelDriver = 0x01;
inline constexpr uint32_t kServiceFileSystemDriver = 0x02;
inline constexpr uint32_t kServiceWin32OwnProcess = 0x10;
inline constexpr uint32_t kServiceWin32ShareProcess = 0x20;
// Start types.
inline constexpr uint32_t kServiceBootStart = 0;
inline constexpr uint32_t kServiceSystemStart = 1;
inline constexpr uint32_t kServiceAutoStart = 2;
inline constexpr uint32_t kServiceDemandStart = 3;
inline constexpr uint32_t kServiceDisabled = 4;
// Error controls.
inline constexpr uint32_t kServiceErrorIgnore = 0;
inline constexpr uint32_t kServiceErrorNormal = 1;
inline constexpr uint32_t kServiceErrorSevere = 2;
inline constexpr uint32_t kServiceErrorCritical = 3;
// Leaves a number unchanged in ChangeConfig.
inline constexpr uint32_t kServiceNoChange = 0xFFFFFFFF;

// Current states.
inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceStartPending = 2;
inline constexpr uint32_t kServiceStopPending = 3;
inline constexpr uint32_t kServiceRunning = 4;
inline constexpr uint32_t kServiceContinuePending = 5;
inline constexpr uint32_t kServicePausePending = 6;
inline constexpr uint32_t kServicePaused = 7;
// Controls; every service here accepts only the stop (and interrogate).
inline constexpr uint32_t kServiceControlStop = 1;
inline constexpr uint32_t kServiceControlPause = 2;
inline constexpr uint32_t kServiceControlContinue = 3;
inline constexpr uint32_t kServiceControlInterrogate = 4;
inline constexpr uint32_t kServiceAcceptStop = 0x1;

// Access rights of the manager (SC_MANAGER_...).
inline constexpr uint32_t kScManagerConnect = 0x0001;
inline constexpr uint32_t kScManagerCreateService = 0x0002;
inline constexpr uint32_t kScManagerEnumerateService = 0x0004;
inline constexpr uint32_t kScManagerLock = 0x0008;
inline constexpr uint32_t kScManagerQueryLockStatus = 0x0010;
inline constexpr uint32_t kScManagerModifyBootConfig = 0x0020;
inline constexpr uint32_t kScManagerAllAccess = 0xF003F;
// Access rights of a service (SERVICE_...).
inline constexpr uint32_t kServiceQueryConfig = 0x0001;
inline constexpr uint32_t kServiceChangeConfig = 0x0002;
inline constexpr uint32_t kServiceQueryStatus = 0x0004;
inline constexpr uint32_t kServiceEnumerateDependents = 0x0008;
inline constexpr uint32_t kServiceStart = 0x0010;
inline constexpr uint32_t kServiceStop = 0x0020;
inline constexpr uint32_t kServicePauseContinue = 0x0040;
inline constexpr uint32_t kServiceInterrogate = 0x0080;
inline constexpr uint32_t kServiceUserDefinedControl = 0x0100;
inline constexpr uint32_t kServiceDelete = 0x10000;
inline constexpr uint32_t kServiceAllAccess = 0xF01FF;
// Standard rights that both kinds of handle know.
inline constexpr uint32_t kReadControl = 0x20000;
inline constexpr uint32_t kGenericAll = 0x10000000;

// A service's configuration as its registry key holds it: "Type", "Start",
// "ErrorControl" (numbers), "ImagePath" (expandable text), "Group",
// "DisplayName" (texts; an empty one is not written).
struct ServiceConfig {
  uint32_t type = kServiceKernelDriver;
  uint32_t start_type = kServiceDemandStart;
  uint32_t error_control = kServiceErrorNormal;
  std::string binary_path;
  std::string load_order_group;
  std::string display_name;
  // The services that must run before this one (CreateService's
  // lpDependencies), kept as the key's "DependOnService" list.
  std::vector<std::string> dependencies;

  bool operator==(const ServiceConfig&) const = default;
};

// ChangeServiceConfig: numbers of kServiceNoChange and texts left empty
// (nullopt) stay as they are.
struct ServiceConfigChange {
  uint32_t type = kServiceNoChange;
  uint32_t start_type = kServiceNoChange;
  uint32_t error_control = kServiceNoChange;
  std::optional<std::string> binary_path;
  std::optional<std::string> load_order_group;
  std::optional<std::string> display_name;
};

struct ServiceStatus {
  uint32_t type = 0;
  uint32_t current_state = kServiceStopped;
  uint32_t controls_accepted = 0;
  uint32_t win32_exit_code = 0;
};

// One service of the manager's list (EnumServicesStatus with its configuration).
struct ServiceEntry {
  std::string name;  // as its key is spelled
  ServiceConfig config;
  uint32_t current_state = kServiceStopped;
  bool marked_for_delete = false;
};

// A service opened with some access rights (SC_HANDLE of OpenService or
// CreateService). An operation the rights do not cover fails with
// kErrorAccessDenied. The handle names the service; it reaches the service's
// key and state anew on every call, as several processes share them.
class ServiceHandle {
 public:
  // StartService: kErrorServiceAlreadyRunning, kErrorServiceDisabled (start
  // type disabled), kErrorServiceMarkedForDelete, kErrorFileNotFound (the
  // binary file does not exist), kErrorServiceDoesNotExist (removed meanwhile).
  bool Start();
  // ControlService: stop (kErrorServiceNotActive when it does not run) or
  // interrogate; any other control is kErrorInvalidServiceControl. The status
  // after the control goes to status. A stopped service that was marked for
  // deletion is deleted.
  bool Control(uint32_t control, ServiceStatus& status);
  bool QueryStatus(ServiceStatus& status);
  bool QueryConfig(ServiceConfig& config);
  // kErrorServiceMarkedForDelete for a service marked for deletion.
  bool ChangeConfig(const ServiceConfigChange& change);
  // DeleteService: a stopped service's key goes at once; a running one is
  // marked (value "DeleteFlag" 1) and goes when it stops. A second delete
  // gives kErrorServiceMarkedForDelete.
  bool Delete();

  const std::string& Name() const { return name_; }

 private:
  friend class ServiceControlManager;
  ServiceHandle(std::string name, uint32_t access) : name_(std::move(name)), access_(access) {}
  bool Allowed(uint32_t right) const;

  std::string name_;
  uint32_t access_;
};

// OpenSCManager on the active services database of the local machine.
class ServiceControlManager {
 public:
  // nullptr with kErrorAccessDenied when the user may not have the rights
  // (a limited user, SetServiceAdministrator(false), gets only connect,
  // enumerate and query-lock-status).
  static std::unique_ptr<ServiceControlManager> Open(uint32_t access);

  // CreateService (needs kScManagerCreateService): kErrorServiceExists when
  // the name is taken, kErrorServiceMarkedForDelete when it is still taken by
  // a deleted service that runs, kErrorInvalidName for an empty name or one
  // with '/' or '\' or longer than 256 characters, kErrorInvalidParameter for
  // an unknown type, start type or error control. A name compares without
  // regard to ASCII letter case.
  std::unique_ptr<ServiceHandle> Create(std::string_view name, uint32_t access, const ServiceConfig& config);
  // OpenService: kErrorServiceDoesNotExist when no key with a "Type" number has the name.
  std::unique_ptr<ServiceHandle> OpenService(std::string_view name, uint32_t access);
  // Every service, in the order of the registry's keys (needs kScManagerEnumerateService).
  std::optional<std::vector<ServiceEntry>> Enumerate();

 private:
  explicit ServiceControlManager(uint32_t access) : access_(access) {}
  uint32_t access_;
};

// The path of a service's binary file: "\??\" and quotes dropped,
// "\SystemRoot\" and "%SystemRoot%\" and paths without a drive taken below
// the Windows folder, and for a kernel driver without a path
// "System32\drivers\<name>.sys" there. A host path ("/...") names a file
// outside the Windows root (the suite's output folder) and stays as it is.
std::string ServiceBinaryFile(std::string_view name, const ServiceConfig& config);

// Whether the user holds administrator rights, for the service manager's
// access checks: yes unless a test says otherwise (nullopt restores that).
void SetServiceAdministrator(std::optional<bool> administrator);

}  // namespace platform
