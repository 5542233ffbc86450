// The network INF and the device lines of a caller's INF file.
#include "driver/setup_inf.h"

#include <bvc/file.h>
#include <bvc/text_functions.h>
#include <bvc/text_streams.h>

#include <vector>


namespace vemrel {
namespace {

// Builds the text of a network INF from three names, and adds a device line to an INF file that a
// caller supplies. Each job is split in two: one function makes the new text in memory without
// touching a file, and another puts that text on disk. For a caller's file the data runs from the
// bytes read, through a split into lines and a rebuilt text, to a second file that is renamed over
// the first. Nothing is written unless the text step returns a result.
constexpr std::string_view kManufacturerSection = "[Mft_Install";

// Lines are split at the line feed alone, so a blank line of a CR LF file arrives here as a single
// carriage return.
bool isEmptyLine(std::string_view line) { return line.empty() || line == "\r"; }

}  // namespace

std::string networkInfText(const BVC::String& hardware_id, const BVC::String& display_name,
                           const BVC::String& kernel_file) {
  // The id goes into the model line twice, once for display and once as the id to match. The file
  // name serves both the service binary and the event message file, so both entries name the same
  // file.
  const std::string id = hardware_id.text();
  const std::string name = display_name.text();
  const std::string file = kernel_file.text();
  return "[version]\n"
         "Signature   = \"$Windows NT$\"\n"
         "Class       = Net\n"
         "ClassGUID   = {4d36e972-e325-11ce-bfc1-08002be10318}\n"
         "Provider    = \"Brenvo\"\n"
         "DriverVer   = 06/06/2007,8.0.0.6\n"
         "\n"
         "[DestinationDirs]\n"
         "DefaultDestDir = 17\n"
         "\n"
         "[Manufacturer]\n"
         "\"Brenvo\" = Mft_Install\n"
         "\n"
         "[Mft_Install]\n"
         "\"Brenvo Chronex - Network Device (" + id + ")\" = Install," + id + "\n"
         "\n"
         "[Install]\n"
         "Characteristics = 0x84\n"
         "BusType         = 5\n"
         "\n"
         "[Install.Services]\n"
         "AddService = " + name + ",0x00000002,Svc_Install,Log_Install\n"
         "\n"
         "[Svc_Install]\n"
         "DisplayName     = \"" + name + "\"\n"
         "Description     = \"PNP System Driver\"\n"
         "ServiceType     = 1\n"
         "StartType       = 1\n"
         "ErrorControl    = 1\n"
         "ServiceBinary   = %11%\\" + file + "\n"
         "LoadOrderGroup  = NDIS\n"
         "\n"
         "[Log_Install]\n"
         "AddReg=Reg_Install\n"
         "\n"
         "[Reg_Install]\n"
         "HKR,,EventMessageFile,0x00020000,\"c:\\windows\\system32\\" + file + "\"\n"
         "HKR,,TypesSupported,  0x00010001,7\n";
}

bool writeNetworkInf(const BVC::String& path, const BVC::String& hardware_id, const BVC::String& display_name,
                     const BVC::String& kernel_file) {
  BVC::File file{BVC::FileName(path)};
  if (!file.open(BVC::File::kCreate)) return false;
  BVC::OTxtStream stream(&file);
  stream << networkInfText(hardware_id, display_name, kernel_file).c_str();
  // The flush comes before the verdict, because text still held in the stream could fail to reach
  // the file after the insertions seemed to succeed.
  const bool written = stream.flush() && !stream.failed();
  stream.attach(nullptr, false);
  file.close();
  return written;
}

std::optional<std::string> infWithDevice(std::string_view text, std::string_view hardware_id) {
  const std::string device_line = "\"Brenvo Chronex - Generic Device (" + std::string(hardware_id) +
                                  ")\" = Install," + std::string(hardware_id);
  const std::string hardware_id_text(hardware_id);
  std::vector<std::string_view> lines;
  std::vector<std::size_t> insert_after;  // indexes into lines
  bool in_section = false;
  std::size_t last_filled = 0;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < kMaxInfLines) {
    // A last line without a line feed makes find return npos, which is cut to the text size. For
    // "a\nb" the ends are 1 and 3 and start becomes 2, then 4, which ends the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] == '[') {
      // This must run before in_section is set for the new header: it closes the section that the
      // header ends, using the last filled line seen in it.
      if (in_section) insert_after.push_back(last_filled);
      // The constant has no closing bracket, so decorated sections such as "[Mft_Install.NTamd64]"
      // match too.
      in_section = line.substr(0, kManufacturerSection.size()) == kManufacturerSection;
    } else if (in_section && BVC::strFindTextNoCase(std::string(line).c_str(), hardware_id_text.c_str()) != nullptr) {
      // One listed line is enough to leave the whole file alone, even if an earlier section has
      // already recorded an insertion.
      return std::nullopt;
    }
    // The header itself counts as filled, so a section with no entries gets its line directly
    // below the header. The index is right because the line is pushed just afterwards.
    if (in_section && !isEmptyLine(line)) last_filled = lines.size();
    lines.push_back(line);
  }
  // The insertions count towards the limit: 1021 lines and one insertion pass, 1022 and one do
  // not. The second test catches a loop that stopped at the limit with text still unread.
  if (lines.size() + insert_after.size() >= kMaxInfLines || start < text.size()) return std::nullopt;
  std::string result;
  result.reserve(text.size() + insert_after.size() * (device_line.size() + 1) + 1);
  std::size_t next_insert = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    result.append(lines[i]).push_back('\n');
    // The indexes were recorded in rising order, so one cursor that moves forward is enough to
    // place them all.
    while (next_insert < insert_after.size() && insert_after[next_insert] == i) {
      // The new line ends as the one before it, so a CR LF file stays one.
      result.append(device_line);
      if (lines[i].ends_with('\r')) result.push_back('\r');
      result.push_back('\n');
      ++next_insert;
    }
  }
  return result;
}

void addDeviceToInf(const BVC::String& path, const BVC::String& hardware_id) {
  std::string bytes;
  {
    BVC::File file{BVC::FileName(path)};
    if (!file.exists() || !file.open(BVC::FileBase::kReadable)) return;
    char chunk[4096];
    // A read of 0 bytes ends the loop; the size comparison below then tells a real end from an
    // error.
    for (std::uint32_t got; (got = file.read(chunk, sizeof chunk)) != 0;) bytes.append(chunk, got);
    // A read that stopped short (an error reads as the end) must not be
    // written back over the whole file.
    if (bytes.size() != file.size()) return;
  }
  const std::optional<std::string> changed = infWithDevice(bytes, hardware_id.text());
  // No result means nothing to change, and the file keeps its bytes and is not rewritten.
  if (!changed) return;
  // Written beside and renamed over it, so that a failed write keeps the old file.
  BVC::File fresh{BVC::FileName(path + ".new")};
  bool written = false;
  if (fresh.open(BVC::File::kCreate)) {
    // A short write counts as a failure, since renaming a cut-off text into place would lose the
    // rest of the INF.
    written = fresh.write(changed->data(), static_cast<std::uint32_t>(changed->size())) == changed->size();
  }
  fresh.close();
  // Whichever step failed, opening, writing or renaming, the ".new" file is removed so that no
  // leftover stays beside the INF.
  if (!written || !fresh.rename(BVC::FileName(path), true)) fresh.remove();
}

}  // namespace vemrel
