// A stand-in extension library "UIEXT.DAT": writes each call it receives to
// the file named by RETRAX_EXTENSION_LOG (a host path), refuses its
// initialisation when RETRAX_EXTENSION_REFUSE is set, and sets the variable
// EXT_SEEN to what it found in SEL_DESTPATH.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "retrax/uiext.h"

namespace {

void logLine(const std::string& line) {
  const char* path = std::getenv("RETRAX_EXTENSION_LOG");
  if (path == nullptr) return;
  if (std::FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

std::string ascii(const uint16_t* text) {
  std::string narrow;
  for (; *text != 0; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t PKRX_Init(const PkrxRecord* record) {
  const std::string destination = ascii(record->lookupVariable("SEL_DESTPATH"));
  logLine(std::string("init ") + record->version + " " + destination + " reserved " +
          std::to_string(record->reserved(7)) + " unknown '" + ascii(record->lookupVariable("NO_SUCH")) + "'");
  std::u16string seen(destination.begin(), destination.end());
  record->setVariable("EXT_SEEN", reinterpret_cast<const uint16_t*>(seen.c_str()));
  if (record->setVariable(nullptr, nullptr) != 0) logLine("set without a name succeeded");
  return std::getenv("RETRAX_EXTENSION_REFUSE") != nullptr ? 0 : 1;
}

extern "C" __attribute__((visibility("default"))) void PKRX_EnterState(uint32_t state) {
  logLine("state " + std::to_string(state));
}

extern "C" __attribute__((visibility("default"))) void PKRX_Unload() { logLine("unload"); }
