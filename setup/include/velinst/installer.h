// Installer: the front through which the INF actions call the installer
// primitives (one process-wide object, owning its platform layer), with the
// log the primitives write to; and the two helpers the INF parser uses with
// it: packing a service's types and matching file names with wildcards.
#pragma once

#include <velinst/installer_imp.h>

#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdarg>
#include <cstdint>
#include <memory>

namespace velinst {

class Installer {
 public:
  // Registers the new object as the process-wide installer.
  explicit Installer(std::unique_ptr<InstallerImp> imp = InstallerImp::create());
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;
  // Deletes the platform layer; the registration ends with the object.
  virtual ~Installer();

  // The process-wide installer, or null when none lives.
  static Installer* instance();

  // The primitives, forwarded to the platform layer with their results.
  virtual ErrorCode startService(const BVC::String& name) { return imp_->startService(name); }
  virtual ErrorCode stopService(const BVC::String& name) { return imp_->stopService(name); }
  virtual ErrorCode createService(const BVC::String& name, const BVC::String& displayName,
                                  const BVC::String& binaryPath, std::uint32_t types, bool startOnly,
                                  const BVC::_Vector<BVC::String>& dependencies) {
    return imp_->createService(name, displayName, binaryPath, types, startOnly, dependencies);
  }
  virtual ErrorCode deleteService(const BVC::String& name, bool stopOnly) { return imp_->deleteService(name, stopOnly); }
  virtual ErrorCode createCab(const BVC::String& cabinet, BVC::_Vector<BVC::String>& files) {
    return imp_->createCab(cabinet, files);
  }
  virtual ErrorCode extractCab(const BVC::String& cabinet, const BVC::String& targetDir) {
    return imp_->extractCab(cabinet, targetDir);
  }
  virtual ErrorCode copyFile(const BVC::String& target, const BVC::String& source, bool checkVersion) {
    return imp_->copyFile(target, source, checkVersion);
  }
  virtual ErrorCode deleteFile(const BVC::String& path) { return imp_->deleteFile(path); }
  virtual ErrorCode renameFile(const BVC::String& path, const BVC::String& newName) {
    return imp_->renameFile(path, newName);
  }
  virtual ErrorCode clearDirectory(const BVC::String& directory, bool recursive) {
    return imp_->clearDirectory(directory, recursive);
  }
  virtual ErrorCode addRegValue(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                                const BVC::String& text) {
    return imp_->addRegValue(root, key, name, text);
  }
  virtual ErrorCode addRegMultiString(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                                      const void* data, std::uint32_t length) {
    return imp_->addRegMultiString(root, key, name, data, length);
  }
  virtual ErrorCode deleteRegEntry(std::uint32_t root, const BVC::String& key, const BVC::String& name) {
    return imp_->deleteRegEntry(root, key, name);
  }
  virtual ErrorCode clearRegKey(std::uint32_t root, const BVC::String& key, bool recursive) {
    return imp_->clearRegKey(root, key, recursive);
  }
  virtual ErrorCode createLink(const BVC::String& target, const BVC::String& description, const BVC::String& linkFile,
                               const BVC::String& arguments) {
    return imp_->createLink(target, description, linkFile, arguments);
  }

  // printf-style; the text goes to writeLog.
  void log(const char* format, ...);
  void logV(const char* format, va_list args);

  InstallerImp& imp() { return *imp_; }
  void protectFiles(const BVC::_Vector<BVC::String>& names);
  void protectNodes(const BVC::_Vector<BVC::String>& keyPaths);
  void protectServices(const BVC::_Vector<BVC::String>& names);

 protected:
  // Where the log goes: standard output here; the install runner keeps its own.
  virtual void writeLog(const BVC::String& text);

 private:
  std::unique_ptr<InstallerImp> imp_;
};

// The packed types argument of createService.
constexpr std::uint32_t packServiceTypes(std::uint32_t serviceType, std::uint32_t startType,
                                         std::uint32_t errorControl) {
  return serviceType | startType << 16 | errorControl << 24;
}

// Whether two file names match, case-sensitively: a "?" in either matches
// one character of the other, a "*" in either skips the other up to its
// next "." or its end. False when either is missing or empty.
bool matchWildcard(const char* a, const char* b);

}  // namespace velinst
