// A platform layer for the setup program's fuzz targets (and tests that need
// one that does nothing) whose every primitive succeeds without doing
// anything; whether the user has the rights to install is the caller's
// choice (without them a run stops before it looks for an INF file).
#pragma once

#include <velinst/installer_imp.h>

#include <cstdint>

namespace velinst_fuzz {

class NothingDoneImp : public velinst::InstallerImp {
 public:
  explicit NothingDoneImp(bool administrator) : administrator_(administrator) {}
  bool isAdministrator() override { return administrator_; }
  velinst::ErrorCode startService(const BVC::String&) override { return 0; }
  velinst::ErrorCode stopService(const BVC::String&) override { return 0; }
  velinst::ErrorCode createService(const BVC::String&, const BVC::String&, const BVC::String&, std::uint32_t, bool,
                                   const BVC::_Vector<BVC::String>&) override {
    return 0;
  }
  velinst::ErrorCode deleteService(const BVC::String&, bool) override { return 0; }
  velinst::ErrorCode createCab(const BVC::String&, BVC::_Vector<BVC::String>&) override { return 0; }
  velinst::ErrorCode extractCab(const BVC::String&, const BVC::String&) override { return 0; }
  velinst::ErrorCode copyFile(const BVC::String&, const BVC::String&, bool) override { return 0; }
  velinst::ErrorCode deleteFile(const BVC::String&) override { return 0; }
  velinst::ErrorCode renameFile(const BVC::String&, const BVC::String&) override { return 0; }
  velinst::ErrorCode clearDirectory(const BVC::String&, bool) override { return 0; }
  velinst::ErrorCode deleteRegEntry(std::uint32_t, const BVC::String&, const BVC::String&) override { return 0; }
  velinst::ErrorCode clearRegKey(std::uint32_t, const BVC::String&, bool) override { return 0; }
  velinst::ErrorCode addRegValue(std::uint32_t, const BVC::String&, const BVC::String&,
                                 const BVC::String&) override {
    return 0;
  }
  velinst::ErrorCode createLink(const BVC::String&, const BVC::String&, const BVC::String&,
                                const BVC::String&) override {
    return 0;
  }
  velinst::ErrorCode moveAfterReboot(const BVC::String&, const BVC::String&) override { return 0; }
  velinst::ErrorCode deleteAfterReboot(const BVC::String&) override { return 0; }

 private:
  bool administrator_;
};

}  // namespace velinst_fuzz
