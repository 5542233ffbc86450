// Fuzz target of the machine builder's first-start files: the bytes up to
// the first NUL are the machine list TORVIK.MAT, the rest is the set-up file
// of every machine that names one. The list is read for the selection
// window's names; each machine's set-up file is read line by line as the
// first start reads it, and the controller lines it yields ("@M0" first,
// "#W" last) go to the controller through the link, the hood open for
// inputs of odd length so that its gate weighs every line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/file_name_utils.h"
#include "core/base/text_file_io.h"
#include "core/fuzz/fuzz_program.h"
#include "core/link/serial_link.h"
#include "core/link/tv_comm_binding.h"
#include "setupdlg/logic/machine_list.h"

namespace {

// Set-up files read per input: a list of many machines naming files costs
// no more than one of a few.
constexpr std::size_t kMachinesSetUp = 4;

int Ok() { return 1; }
int PutChar(char) { return 1; }
int PutLine(const char*) { return 1; }
int NoReply() { return -1; }
int NothingWaits() { return 0; }
const TvCommApi kLink{Ok, Ok, PutChar, PutLine, NoReply, NothingWaits, Ok};

// A set-up file named with a folder lies outside the program's folder,
// where the target writes nothing: it is read as far as it is there.
bool PlainName(const std::string& name) {
  constexpr std::size_t kLongestName = 200;
  return name.find('/') == std::string::npos && name != "." && name != ".." && name.size() <= kLongestName;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) return lines;
  TTextLineReader reader(file);
  for (std::string line; reader.Next(line);) lines.push_back(line);
  std::fclose(file);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  const uint8_t* const end = data + size;
  const uint8_t* const split = std::find(data, end, uint8_t{0});
  const std::string list = WriteFuzzFile("TORVIK.MAT", data, static_cast<std::size_t>(split - data));
  const uint8_t* const setup = split == end ? end : split + 1;
  WriteFuzzFile(kTvLinkLibraryFile, nullptr, 0);
  SetTvCommApi(&kLink);
  InitCOMPort();
  gHoodOpen = size % 2 == 1 ? 1 : 0;

  std::vector<std::string> names;
  std::size_t setUp = 0;
  for (const std::string& line : ReadLines(list)) {
    const TMachineEntry entry = ParseMachineLine(line);
    names.push_back(entry.name);
    if (entry.setupFile.empty() || setUp == kMachinesSetUp) continue;
    ++setUp;
    const std::string setupFile = SameDirFile(list, entry.setupFile);
    if (PlainName(entry.setupFile)) WriteFuzzFile(entry.setupFile, setup, static_cast<std::size_t>(end - setup));
    std::vector<std::string> sent = {"@M0\r"};
    for (const std::string& setupLine : ReadLines(setupFile)) {
      for (std::string& produced : SetupLinesOf(setupLine)) sent.push_back(std::move(produced));
    }
    sent.emplace_back("#W\r");
    for (const std::string& controllerLine : sent) SendCommand(Link(), controllerLine.c_str());
  }
  CloseLink();
  SetTvCommApi(nullptr);
  EndFuzzInput();
  return 0;
}
