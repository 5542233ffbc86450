// WinNtInstallerImp: creating, starting, stopping and deleting services
// through the service control manager, with the step of each failure in the
// result; and the file operations put off until Windows next starts.
#include <velinst/installer.h>

#include <bvc/exceptions.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>
#include <bvc/system_info.h>

#include <chrono>
#include <thread>

#include "installer/windows_installer_imp.h"
#include "platform/pending_file_operations.h"
#include "platform/service_manager.h"
#include "platform/windows_errors.h"

namespace velinst {

using BVC::String;

namespace {

// Windows 2000 exactly (its record says NT family and 2000, nothing later):
// services made there start with the next start of Windows.
bool isWindows2000() { return BVC::readOsVersionInfo().platform_flags == (BVC::kOsNtFamily | BVC::kOsWindows2000); }

// Returns null on failure and sets result just then, so the caller presets it. Denied access gets
// its own code without a step; another error is packed with step 1 and the caller's failure code.
std::unique_ptr<platform::ServiceControlManager> openManager(ErrorCode failureAtStep1, ErrorCode& result) {
  auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
  if (manager == nullptr) {
    const std::uint32_t error = platform::LastError();
    result = error == platform::kErrorAccessDenied ? BVERROR_ACCESS_DENIED : stepError(failureAtStep1, 1, error);
  }
  return manager;
}

// A legacy driver that Windows disabled in the current hardware profile is
// enabled again there before the second attempt to start it.
void enableLegacyDriver(const String& name) {
  BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kLocalMachine),
                  "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Enum\\ROOT\\LEGACY_" +
                      name + "\\0000");
  // The value goes inside the try: a refused write unwinds through its
  // destructor, which then drops the failure instead of throwing again.
  try {
    BVC::RegValue flags(key, "CSConfigFlags");
    // A missing value is left missing: there is no flag to clear.
    if (!flags.exists()) return;
    flags.setDword(0);
    flags.write();
  } catch (const BVC::XError&) {  // NOLINT(bugprone-empty-catch): the start that follows tells whether it mattered
  }
}

// These two errors become a request for a reboot instead of a plain failure, both when a service
// is created and when it is started.
bool startsLater(std::uint32_t error) {
  return error == platform::kErrorServiceDisabled || error == platform::kErrorServiceMarkedForDelete;
}

}  // namespace

bool WinNtInstallerImp::isAdministrator() {
  // Rights are judged by trying: the manager must open with full access. The handle is released at
  // once, and a failure for another reason also counts as no.
  return platform::ServiceControlManager::Open(platform::kScManagerAllAccess) != nullptr;
}

ErrorCode WinNtInstallerImp::startingAfterReboot(ErrorCode code) {
  log("    (Starting after reboot!) [%08x]\n", code);
  setRebootNeeded();
  return code;
}

// Creates the service, or opens it when it exists already or when startOnly is set, then starts
// it. The step number in a failure tells where it ended: 1 opening the manager or a creation put
// off to the reboot, 2 creation, 3 opening the service, 4 a start put off to the reboot, 5 the
// start.
ErrorCode WinNtInstallerImp::createService(const String& name, const String& displayName, const String& binaryPath,
                                           std::uint32_t types, bool startOnly,
                                           const BVC::_Vector<String>& dependencies) {
  platform::ServiceConfig config;
  // types packs three fields: 0x01030001 gives type 0x0001 from the low 16 bits, start type 0x03
  // from the next 8 and error control 0x01 from the top 8.
  config.type = types & 0xFFFF;
  config.start_type = types >> 16 & 0xFF;
  config.error_control = types >> 24 & 0xFF;
  config.binary_path = binaryPath.text();
  config.display_name = displayName.text();
  for (const String& dependency : dependencies) config.dependencies.emplace_back(dependency.text());

  ErrorCode result = kErrorSuccess;
  const auto manager = openManager(BVERROR_CANNOT_START_KERNEL, result);
  if (manager == nullptr) return result;

  std::unique_ptr<platform::ServiceHandle> service;
  if (!startOnly) {
    service = manager->Create(name.text(), platform::kServiceAllAccess, config);
    if (service == nullptr) {
      const std::uint32_t error = platform::LastError();
      if (startsLater(error)) return startingAfterReboot(stepError(BVERROR_REBOOT_NECESSARY, 1, error));
      // A service that exists already is no failure: service stays null, a reboot is asked for,
      // and the open below fetches the existing one.
      if (error != platform::kErrorServiceExists) return stepError(BVERROR_CANNOT_START_KERNEL, 2, error);
      setRebootNeeded();
    }
  }
  if (startOnly) setRebootNeeded();
  if (service == nullptr) {
    service = manager->OpenService(name.text(), platform::kServiceAllAccess);
    if (service == nullptr) return stepError(BVERROR_CANNOT_START_KERNEL, 3, platform::LastError());
  }

  // The start is skipped here, so success means that the service is registered, not that it runs.
  if (isWindows2000()) {
    setRebootNeeded();
    return kErrorSuccess;
  }
  if (service->Start()) return kErrorSuccess;
  std::uint32_t error = platform::LastError();
  // A disabled service gets a second attempt: the driver's flag is cleared, the configuration
  // written again, then the start repeated. error is replaced by that of the step that failed
  // last, so the tests below judge the newest failure.
  if (error == platform::kErrorServiceDisabled) {
    enableLegacyDriver(name);
    platform::ServiceConfigChange change;
    change.type = config.type;
    change.start_type = config.start_type;
    change.error_control = config.error_control;
    change.binary_path = config.binary_path;
    change.display_name = config.display_name;
    if (!service->ChangeConfig(change)) {
      error = platform::LastError();
    } else if (service->Start()) {
      return kErrorSuccess;
    } else {
      error = platform::LastError();
    }
  }
  // An existing service may be running already, which is the state the caller wants.
  if (error == platform::kErrorServiceAlreadyRunning) return kErrorSuccess;
  if (startsLater(error)) return startingAfterReboot(stepError(BVERROR_REBOOT_NECESSARY, 4, error));
  return stepError(BVERROR_CANNOT_START_KERNEL, 5, error);
}

// With stopOnly the service is stopped but stays registered. The steps in a failure are 1 for the
// manager, 2 for opening the service, 3 for the stop and 4 for the deletion.
ErrorCode WinNtInstallerImp::deleteService(const String& name, bool stopOnly) {
  ErrorCode result = kErrorSuccess;
  const auto manager = openManager(BVERROR_CANNOT_STOP_KERNEL, result);
  if (manager == nullptr) return result;
  const auto service = manager->OpenService(name.text(), platform::kServiceAllAccess);
  if (service == nullptr) return stepError(BVERROR_CANNOT_STOP_KERNEL, 2, platform::LastError());
  setRebootNeeded();

  platform::ServiceStatus status;
  // A refused stop does not end the call, because a service that is not running can still be
  // deleted. Its step 3 code stays in result unless the deletion fails too and puts step 4 there.
  if (!service->Control(platform::kServiceControlStop, status)) {
    result = stepError(BVERROR_CANNOT_STOP_KERNEL, 3, platform::LastError());
  }
  // A stop request can return before the service has ended, so it gets a short moment before the
  // deletion.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!stopOnly && !service->Delete()) result = stepError(BVERROR_CANNOT_STOP_KERNEL, 4, platform::LastError());
  return result;
}

ErrorCode WinNtInstallerImp::moveAfterReboot(const String& target, const String& source) {
  // The platform call takes the source first, the reverse of this method's own parameters.
  return platform::MoveWindowsFileAtRestart(source.text(), target.text(), true) ? kErrorSuccess
                                                                                 : BVERROR_FUNCTION_DENIED;
}

ErrorCode WinNtInstallerImp::deleteAfterReboot(const String& path) {
  // An empty target stands for deletion at the restart.
  return platform::MoveWindowsFileAtRestart(path.text(), "", false) ? kErrorSuccess : BVERROR_FUNCTION_DENIED;
}

std::unique_ptr<InstallerImp> InstallerImp::create() { return std::make_unique<WinNtInstallerImp>(); }

}  // namespace velinst
