// libFuzzer target of the INF reader: the bytes read as an INF file, then
// every getter asked for the start section and each service section; inputs
// of odd length have the profile written back too.
#include <velinst/inf_profile.h>

#include <bvc/buffer.h>
#include <bvc/text_streams.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  BVC::Buffer input(bytes.data(), static_cast<std::int32_t>(bytes.size()), -1);
  BVC::ITxtStream stream(&input);
  velinst::InfProfile inf;
  inf.read(stream);

  const BVC::String start("Install");
  std::size_t entries = inf.copyFiles(start).size() + inf.delFiles(start).size() + inf.renFiles(start).size() +
                        inf.cleanDirs(start).size() + inf.addRegs(start).size() + inf.delRegs(start).size() +
                        inf.cleanRegs(start).size() + inf.links().size() + inf.includes(start).size();
  entries += inf.addServices("Install.services,Install.nt.services").size();
  entries += inf.delServices("Install.services,Install.nt.services").size();
  for (std::int32_t disk = 0; disk < 4; ++disk) entries += inf.diskName(disk) != nullptr ? 1 : 0;
  inf.userExec(start);
  inf.productName();
  inf.defaultDestDir();
  inf.isVersion8File();
  // A descriptor always carries the line it came from.
  if (entries > 0 && inf.sections().empty()) __builtin_trap();

  if (size % 2 == 0) return 0;
  BVC::Buffer output;
  BVC::OTxtStream written(&output);
  inf.write(written);
  return 0;
}
