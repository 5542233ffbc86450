// The platform layers beneath InstallerImp: Win32InstallerImp adds cabinets
// and shell links, WinNtInstallerImp the service control manager and the
// operations Windows of the NT family carries out when it next starts.
#pragma once

#include <velinst/installer_imp.h>

namespace velinst {

class Win32InstallerImp : public InstallerImp {
 public:
  ErrorCode createCab(const BVC::String& cabinet, BVC::_Vector<BVC::String>& files) override;
  ErrorCode extractCab(const BVC::String& cabinet, const BVC::String& targetDir) override;
  ErrorCode createLink(const BVC::String& target, const BVC::String& description, const BVC::String& linkFile,
                       const BVC::String& arguments) override;

 private:
  // "cabarc.exe" in the Windows directory, written when missing, as older
  // setups and their INF engine expect it there; false when it cannot be.
  bool placeCabinetTool();
};

class WinNtInstallerImp final : public Win32InstallerImp {
 public:
  bool isAdministrator() override;
  ErrorCode startService(const BVC::String& name) override { return createService(name, "", "", 0, true, {}); }
  ErrorCode stopService(const BVC::String& name) override { return deleteService(name, true); }
  ErrorCode createService(const BVC::String& name, const BVC::String& displayName, const BVC::String& binaryPath,
                          std::uint32_t types, bool startOnly, const BVC::_Vector<BVC::String>& dependencies) override;
  ErrorCode deleteService(const BVC::String& name, bool stopOnly) override;
  ErrorCode moveAfterReboot(const BVC::String& target, const BVC::String& source) override;
  ErrorCode deleteAfterReboot(const BVC::String& path) override;

 private:
  // A service that does not start, or not yet: the code, logged, and a reboot asked for.
  ErrorCode startingAfterReboot(ErrorCode code);
};

}  // namespace velinst
