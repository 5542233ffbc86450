// The service control manager's handles and rules: access rights, the
// states a service may pass through, deletion of a running service.
#include "platform/service_manager.h"

#include <sys/stat.h>

#include <atomic>

#include "base/ascii_case.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "services/service_config_store.h"
#include "services/service_run_state.h"

namespace platform {

using services::RunStateFile;

namespace {

// Checks rights and state rules for service operations and records their outcome in two stores:
// configurations in the registry and run states in a RunStateFile. A manager or service handle
// gets its rights when it is opened, and its operations test those stored rights rather than the
// user. Operations that change something take the run-state lock before they read the
// configuration, so that check and change belong together. Failures set the last error and come
// back as false, null or nullopt. Deleting a service that is not stopped only marks it; the stop
// that follows removes the key.
constexpr std::size_t kMaxServiceNameBytes = 256;

// What a user without administrator rights may open a handle for.
constexpr uint32_t kLimitedManagerRights =
    kScManagerConnect | kScManagerEnumerateService | kScManagerQueryLockStatus | kReadControl;
constexpr uint32_t kLimitedServiceRights = kServiceQueryConfig | kServiceQueryStatus | kServiceEnumerateDependents |
                                           kServiceInterrogate | kServiceUserDefinedControl | kReadControl;

std::atomic<int> g_administrator{-1};  // -1: not set, an administrator

// Both -1 and 1 count as administrator; only an explicit 0 limits the user.
bool IsAdministrator() { return g_administrator != 0; }

// Replaces the generic bit by the specific rights it stands for. The handles test specific bits
// such as kServiceStart, so a generic bit left in place would grant nothing.
uint32_t Expanded(uint32_t access, uint32_t all_access) {
  return (access & kGenericAll) != 0 ? (access & ~kGenericAll) | all_access : access;
}

// False (kErrorAccessDenied) when a limited user asks for more than limited rights.
bool UserMayOpen(uint32_t access, uint32_t limited_rights) {
  // One bit outside the limited set is enough to refuse the whole request: kServiceQueryStatus
  // alone passes, but together with kServiceStop it fails. The rights are not silently reduced.
  if (IsAdministrator() || (access & ~limited_rights) == 0) return true;
  SetLastError(kErrorAccessDenied);
  return false;
}

// The constant false lets callers write "condition || Fail(error)", or "Fail(error), nullptr"
// where a pointer is returned.
bool Fail(uint32_t error) {
  SetLastError(error);
  return false;
}

bool ValidName(std::string_view name) {
  // The name becomes the last part of a registry path, so a backslash in it would point to a
  // deeper key. A name of exactly 256 bytes is still accepted.
  return !name.empty() && name.size() <= kMaxServiceNameBytes && name.find_first_of("/\\") == std::string_view::npos;
}

bool ValidConfig(const ServiceConfig& config) {
  // The type must equal one of four values; a combination with further flag bits is refused.
  const bool driver = config.type == kServiceKernelDriver || config.type == kServiceFileSystemDriver;
  const bool process = config.type == kServiceWin32OwnProcess || config.type == kServiceWin32ShareProcess;
  if (!driver && !process) return false;
  // This and the checks below compare by size and so rely on the numeric order of the start and
  // error constants.
  if (config.start_type > kServiceDisabled) return false;
  // Only drivers start with the boot loader or the system.
  if (process && config.start_type < kServiceAutoStart) return false;
  return config.error_control <= kServiceErrorCritical;
}

bool Succeeded(RegResult result) {
  if (result == RegResult::Ok) return true;
  return Fail(static_cast<uint32_t>(result));  // the store's results are Windows numbers
}

bool Saved(const RunStateFile& states) {
  // The save reports a host errno, which is translated because callers expect Windows error
  // numbers.
  if (const int error = states.Save(); error != 0) return Fail(WindowsErrorFromErrno(error));
  return true;
}

// The lock of the run states, or false with the error of a Windows root that cannot be made.
bool Locked(const RunStateFile& states) {
  return states.Locked() || Fail(states.TimedOut() ? kErrorTimeout : kErrorAccessDenied);
}

ServiceStatus StatusOf(const ServiceConfig& config, uint32_t state) {
  ServiceStatus status;
  status.type = config.type;
  status.current_state = state;
  // Stop is the one control announced, and only while running; this matches Control, which refuses
  // pause and continue.
  status.controls_accepted = state == kServiceRunning ? kServiceAcceptStop : 0;
  return status;
}

// A binary named by a host path ("/...") lies outside the Windows root, in
// the suite's output folder beside the programs and libraries.
bool BinaryExists(const std::string& path) {
  if (!path.empty() && path.front() == '/') {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as a binary, while a folder
    // does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }
  const uint32_t attributes = WindowsFileAttributes(path);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && base::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

void SetServiceAdministrator(std::optional<bool> administrator) {
  // Passing nullopt brings back the unset state, which acts as administrator. Handles already open
  // keep the rights they were given.
  g_administrator = administrator ? static_cast<int>(*administrator) : -1;
}

std::string ServiceBinaryFile(std::string_view name, const ServiceConfig& config) {
  std::string_view path = config.binary_path;
  if (!path.empty() && path.front() == '"') {
    path.remove_prefix(1);
    // Whatever follows the closing quote is dropped: "C:\a b\x.exe" -k n gives C:\a b\x.exe.
    // Without a closing quote the whole rest is kept.
    path = path.substr(0, path.find('"'));
  }
  if (StartsWithNoCase(path, "\\??\\")) path.remove_prefix(4);
  for (const std::string_view root : {std::string_view("\\SystemRoot\\"), std::string_view("%SystemRoot%\\")}) {
    // The root ends in a backslash, which is cut off with it and put back here:
    // \SystemRoot\System32\x.sys becomes the Windows directory followed by \System32\x.sys.
    if (StartsWithNoCase(path, root)) return WindowsDirectory() + "\\" + std::string(path.substr(root.size()));
  }
  if (path.empty()) {
    // Only drivers have a default location, built from the service name; for a process an empty
    // result makes the existence check in Start decide.
    if (config.type != kServiceKernelDriver && config.type != kServiceFileSystemDriver) return {};
    return WindowsDirectory() + "\\System32\\drivers\\" + std::string(name) + ".sys";
  }
  const bool has_drive = path.size() >= 2 && path[1] == ':';
  // A relative path such as System32\drivers\x.sys is taken from the Windows directory. Calling
  // front() is allowed because the empty path has returned above.
  if (!has_drive && path.front() != '\\' && path.front() != '/') return WindowsDirectory() + "\\" + std::string(path);
  return std::string(path);
}

std::unique_ptr<ServiceControlManager> ServiceControlManager::Open(uint32_t access) {
  access = Expanded(access, kScManagerAllAccess);
  // The check comes after the expansion, so that it sees the same rights the handle will carry.
  if (!UserMayOpen(access, kLimitedManagerRights)) return nullptr;
  return std::unique_ptr<ServiceControlManager>(new ServiceControlManager(access));
}

std::unique_ptr<ServiceHandle> ServiceControlManager::Create(std::string_view name, uint32_t access,
                                                             const ServiceConfig& config) {
  // The comma runs Fail for its error number and then yields the null pointer.
  if ((access_ & kScManagerCreateService) == 0) return Fail(kErrorAccessDenied), nullptr;
  if (!ValidName(name)) return Fail(kErrorInvalidName), nullptr;
  if (!ValidConfig(config)) return Fail(kErrorInvalidParameter), nullptr;
  access = Expanded(access, kServiceAllAccess);
  if (!UserMayOpen(access, kLimitedServiceRights)) return nullptr;
  // The run-state lock also keeps two creators of one name apart.
  RunStateFile states(true);
  if (!Locked(states)) return nullptr;
  // The lookup and the write below happen under the same lock; otherwise two callers could both
  // find the name free. A service marked for deletion still occupies its name and gets an error of
  // its own.
  if (services::ReadServiceConfig(name)) {
    return Fail(services::MarkedForDelete(name) ? kErrorServiceMarkedForDelete : kErrorServiceExists), nullptr;
  }
  if (!Succeeded(services::WriteServiceConfig(name, config))) return nullptr;
  if (states.StateOf(name) != kServiceStopped) {  // left by a key removed behind the manager's back
    states.Set(name, kServiceStopped);
    if (!Saved(states)) return nullptr;
  }
  return std::unique_ptr<ServiceHandle>(new ServiceHandle(std::string(name), access));
}

std::unique_ptr<ServiceHandle> ServiceControlManager::OpenService(std::string_view name, uint32_t access) {
  if (!ValidName(name)) return Fail(kErrorInvalidName), nullptr;
  access = Expanded(access, kServiceAllAccess);
  if (!UserMayOpen(access, kLimitedServiceRights)) return nullptr;
  // A service marked for deletion can still be opened, because its configuration stays readable; a
  // running one needs a handle to be stopped and thereby removed.
  if (!services::ReadServiceConfig(name)) return Fail(kErrorServiceDoesNotExist), nullptr;
  return std::unique_ptr<ServiceHandle>(new ServiceHandle(std::string(name), access));
}

std::optional<std::vector<ServiceEntry>> ServiceControlManager::Enumerate() {
  if ((access_ & kScManagerEnumerateService) == 0) return Fail(kErrorAccessDenied), std::nullopt;
  // Only a timeout refuses the listing. Other ways of not getting the lock are let through here,
  // unlike in the operations that call Locked.
  const RunStateFile states(false);
  // States not read are no states: a service would show as stopped.
  if (states.TimedOut()) return Fail(kErrorTimeout), std::nullopt;
  std::vector<ServiceEntry> entries;
  for (const std::string& name : services::ServiceNames()) {
    const std::optional<ServiceConfig> config = services::ReadServiceConfig(name);
    if (!config) continue;  // removed meanwhile
    entries.push_back({name, *config, states.StateOf(name), services::MarkedForDelete(name)});
  }
  return entries;
}

// The right must have been requested when the handle was opened; a missing one sets the access
// error as a side effect.
bool ServiceHandle::Allowed(uint32_t right) const { return (access_ & right) != 0 || Fail(kErrorAccessDenied); }

bool ServiceHandle::Start() {
  if (!Allowed(kServiceStart)) return false;
  RunStateFile states(true);
  if (!Locked(states)) return false;
  // The configuration is read anew under the lock, since the service may have been changed or
  // deleted after this handle was opened.
  const std::optional<ServiceConfig> config = services::ReadServiceConfig(name_);
  if (!config) return Fail(kErrorServiceDoesNotExist);
  if (services::MarkedForDelete(name_)) return Fail(kErrorServiceMarkedForDelete);
  if (config->start_type == kServiceDisabled) return Fail(kErrorServiceDisabled);
  // Every state other than stopped counts as already running.
  if (states.StateOf(name_) != kServiceStopped) return Fail(kErrorServiceAlreadyRunning);
  if (!BinaryExists(ServiceBinaryFile(name_, *config))) return Fail(kErrorFileNotFound);
  // No process is launched here: starting means saving the running state once the checks above
  // have passed.
  states.Set(name_, kServiceRunning);
  return Saved(states);
}

bool ServiceHandle::Control(uint32_t control, ServiceStatus& status) {
  switch (control) {
    case kServiceControlStop:
      if (!Allowed(kServiceStop)) return false;
      break;
    case kServiceControlInterrogate:
      if (!Allowed(kServiceInterrogate)) return false;
      break;
    case kServiceControlPause:
    case kServiceControlContinue:
      // The right is checked before the control is refused, so a handle without it gets the access
      // error instead of the invalid control error.
      if (!Allowed(kServicePauseContinue)) return false;
      return Fail(kErrorInvalidServiceControl);
    default:
      return Fail(kErrorInvalidServiceControl);
  }
  // Only a stop changes the states; an interrogation asks for them with false, as the other
  // queries do.
  RunStateFile states(control == kServiceControlStop);
  if (!Locked(states)) return false;
  const std::optional<ServiceConfig> config = services::ReadServiceConfig(name_);
  if (!config) return Fail(kErrorServiceDoesNotExist);
  if (states.StateOf(name_) == kServiceStopped) return Fail(kErrorServiceNotActive);
  if (control == kServiceControlStop) {
    // The stopped state is saved before a marked key is deleted. If the save fails, the key and
    // its mark remain and the stop can be tried again.
    states.Set(name_, kServiceStopped);
    if (!Saved(states)) return false;
    if (services::MarkedForDelete(name_) && !Succeeded(services::DeleteServiceKey(name_))) return false;
  }
  // The configuration was copied before the key could be deleted, so the status can be filled in
  // even for a service that has just been removed.
  status = StatusOf(*config, states.StateOf(name_));
  return true;
}

bool ServiceHandle::QueryStatus(ServiceStatus& status) {
  if (!Allowed(kServiceQueryStatus)) return false;
  const RunStateFile states(false);
  if (states.TimedOut()) return Fail(kErrorTimeout);
  const std::optional<ServiceConfig> config = services::ReadServiceConfig(name_);
  if (!config) return Fail(kErrorServiceDoesNotExist);
  status = StatusOf(*config, states.StateOf(name_));
  return true;
}

bool ServiceHandle::QueryConfig(ServiceConfig& config) {
  if (!Allowed(kServiceQueryConfig)) return false;
  // Run states play no part in this answer, so no lock is taken.
  const std::optional<ServiceConfig> stored = services::ReadServiceConfig(name_);
  if (!stored) return Fail(kErrorServiceDoesNotExist);
  config = *stored;
  return true;
}

bool ServiceHandle::ChangeConfig(const ServiceConfigChange& change) {
  if (!Allowed(kServiceChangeConfig)) return false;
  // The lock spans reading, merging and writing, so that two changes made at once do not undo each
  // other's fields.
  RunStateFile states(true);
  if (!Locked(states)) return false;
  std::optional<ServiceConfig> config = services::ReadServiceConfig(name_);
  if (!config) return Fail(kErrorServiceDoesNotExist);
  if (services::MarkedForDelete(name_)) return Fail(kErrorServiceMarkedForDelete);
  if (change.type != kServiceNoChange) config->type = change.type;
  if (change.start_type != kServiceNoChange) config->start_type = change.start_type;
  if (change.error_control != kServiceNoChange) config->error_control = change.error_control;
  // An absent text leaves the field alone, whereas a present but empty one clears it, and the
  // store then removes the value.
  if (change.binary_path) config->binary_path = *change.binary_path;
  if (change.load_order_group) config->load_order_group = *change.load_order_group;
  if (change.display_name) config->display_name = *change.display_name;
  // The merged result is checked, not the change alone, because the rules tie fields together: a
  // start type below kServiceAutoStart is refused for a process even when the change leaves the
  // type untouched.
  if (!ValidConfig(*config)) return Fail(kErrorInvalidParameter);
  return Succeeded(services::WriteServiceConfig(name_, *config));
}

bool ServiceHandle::Delete() {
  if (!Allowed(kServiceDelete)) return false;
  RunStateFile states(true);
  if (!Locked(states)) return false;
  if (!services::ReadServiceConfig(name_)) return Fail(kErrorServiceDoesNotExist);
  if (services::MarkedForDelete(name_)) return Fail(kErrorServiceMarkedForDelete);
  // The key has to stay while the service runs, because Control needs its configuration to stop
  // it. Control deletes the key after that stop; a stopped service loses its key at once.
  if (states.StateOf(name_) != kServiceStopped) return Succeeded(services::MarkForDelete(name_));
  return Succeeded(services::DeleteServiceKey(name_));
}

}  // namespace platform
