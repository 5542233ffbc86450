// A stand-in COM server library: its unregistration entry (named by
// SERVER_ENTRY, the correct or the old spelling) appends the name it was
// called by to the file named by RETRAX_SERVER_LOG (a host path).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define NAME_TEXT(name) #name
#define ENTRY_TEXT(name) NAME_TEXT(name)

extern "C" __attribute__((visibility("default"))) int32_t SERVER_ENTRY() {
  if (const char* path = std::getenv("RETRAX_SERVER_LOG")) {
    if (std::FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%s\n", ENTRY_TEXT(SERVER_ENTRY));
      std::fclose(log);
    }
  }
  return 0;
}
