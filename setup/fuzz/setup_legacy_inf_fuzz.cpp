// libFuzzer target of the legacy INF reader: the bytes read as an older INF
// file, its text written, and that text read again must give the same text.
#include <velinst/obs_prof.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::erase(bytes, '\r');
  velinst::ObsProf profile;
  profile.readText(bytes);
  profile.sectionsLines("Install.nt,DefaultInstall", true);
  const std::string text = profile.text();
  velinst::ObsProf again;
  again.readText(text);
  if (again.text() != text) __builtin_trap();
  return 0;
}
