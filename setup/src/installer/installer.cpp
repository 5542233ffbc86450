// Installer: the process-wide front of the installer primitives and its log.
#include <velinst/installer.h>

#include <cstdio>

namespace velinst {
namespace {

// Holds the Installer created last, which the primitives' log looks up through instance(). Log
// text is formatted and goes to standard output, and names to protect are added to the sets of the
// InstallerImp. An earlier Installer does not come back when a later one is destroyed; the pointer
// is then null.
Installer* gInstaller = nullptr;

}  // namespace

Installer::Installer(std::unique_ptr<InstallerImp> imp) : imp_(std::move(imp)) { gInstaller = this; }

Installer::~Installer() {
  // A registration left behind would hand a deleted object to the primitives' log.
  if (gInstaller == this) gInstaller = nullptr;
}

Installer* Installer::instance() { return gInstaller; }

void Installer::log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logV(format, args);
  va_end(args);
}

void Installer::logV(const char* format, va_list args) { writeLog(BVC::formatStringV(format, args)); }

void Installer::writeLog(const BVC::String& text) {
  std::fputs(text.text(), stdout);
  // Flushed each time, so that the log is complete up to here even if the process ends abruptly.
  std::fflush(stdout);
}

void Installer::protectFiles(const BVC::_Vector<BVC::String>& names) {
  for (const BVC::String& name : names) imp_->protectedFiles().insertUnique(name);
}

void Installer::protectNodes(const BVC::_Vector<BVC::String>& keyPaths) {
  for (const BVC::String& path : keyPaths) imp_->protectedNodes().insertUnique(path);
}

void Installer::protectServices(const BVC::_Vector<BVC::String>& names) {
  for (const BVC::String& name : names) imp_->protectedServices().insertUnique(name);
}

// Either side may hold wildcards. "?" stands for exactly one character and "*" runs to the next
// dot or the end, so "*.dll" matches "a.dll" but "*" alone does not. Null or empty texts match
// nothing.
bool matchWildcard(const char* a, const char* b) {
  if (a == nullptr || b == nullptr || *a == '\0' || *b == '\0') return false;
  while (*a != '\0' || *b != '\0') {
    if (*a == '?' || *b == '?') {
      if (*a == '\0' || *b == '\0') return false;
      ++a;
      ++b;
    } else if (*a == '*') {
      while (*b != '\0' && *b != '.') ++b;
      ++a;
    } else if (*b == '*') {
      while (*a != '\0' && *a != '.') ++a;
      ++b;
    } else if (*a != *b) {
      return false;
    } else {
      ++a;
      ++b;
    }
  }
  return true;
}

}  // namespace velinst
