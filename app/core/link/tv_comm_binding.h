// The software axis controller library's exports as the controller link sees
// them. The program binds the library it was linked with; tests bind a fake.
#pragma once

struct TvCommApi {
  int (*open)();
  int (*close)();
  int (*putc)(char c);
  int (*puts)(const char* line);
  int (*getc)();
  int (*avail)();
  int (*loop)();
};

// The bound library, or nullptr when the program runs without one.
const TvCommApi* TvComm();
// Binds the library's functions (not owned); nullptr unbinds.
void SetTvCommApi(const TvCommApi* api);

// File name of the library beside the program; the link uses the library
// only when this file lies in the program's folder.
inline constexpr const char* kTvLinkLibraryFile = "libtvlink.so";
