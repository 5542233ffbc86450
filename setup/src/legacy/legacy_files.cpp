// The legacy CopyFiles and DelFiles steps: files out of the product's
// cabinet (or the current directory) into the system directory, and files
// that no other installed product still uses deleted.
#include <velinst/install_file.h>
#include <velinst/legacy_setup.h>

#include <velinst/cabinet.h>

#include <bvc/file_name.h>
#include <bvc/file_obj.h>

#include <utility>

#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace velinst {
namespace {

// The fields of the lines of every section an item lists.
std::vector<std::vector<std::string>> listedLines(const ObsProf& profile, const ObsProfItem& item) {
  // Result is one entry per line of the listed sections, in list order. A name with no section in
  // the profile is skipped. splitText returns at least one piece even for an empty line, so
  // callers may read fields[0] without a size check.
  std::vector<std::vector<std::string>> lines;
  for (const std::string& name : splitText(item.valueText(), ',')) {
    if (const ObsProfSection* listed = profile.section(name)) {
      for (const auto& line : listed->items()) lines.push_back(splitText(line->lineText(), ','));
    }
  }
  return lines;
}

// Fills cabinetPath and diskLabel from disk entry "1", whose value is read as description, then
// cabinet name. With no such entry both are empty text and the label falls back to the caption.
void findCabinet(LegacyState& state, const ObsProf& profile) {
  const ObsProfItem* disk = profile.findItem("SourceDisksNames", "1");
  const std::vector<std::string> fields = splitText(disk != nullptr ? disk->valueText() : std::string(), ',');
  const std::string description = fields[0];
  const std::string cabinet = fields.size() > 1 ? fields[1] : std::string();
  state.cabinetPath = state.sourceDir + "\\" + cabinet;
  const std::size_t percent = description.rfind('%');
  // A '%' in the description marks a string reference, which is replaced by the caption. Only the
  // text after the last '%' is kept, less its final character, the closing quote: "%Prod% Disk 1"
  // in quotes gives the caption followed by " Disk 1".
  if (percent != std::string::npos) {
    const std::string after = description.substr(percent + 1);
    state.diskLabel = state.caption + after.substr(0, after.empty() ? 0 : after.size() - 1);
  } else {
    state.diskLabel = description.empty() ? state.caption : description;
  }
}

}  // namespace

void legacyCopyFiles(LegacyState& state, ObsProf& profile, const std::string& section) {
  ObsProfSection* start = profile.section(section);
  if (start == nullptr) return;
  findCabinet(state, profile);
  std::string infName = BVC::FileName(state.infPath.c_str()).fileNamePart().text();
  // "bv001004.inf" gives "bv001004"; a name without a dot stays whole, since rfind then returns
  // npos.
  infName = infName.substr(0, infName.rfind('.'));
  // Removes only what it created: a folder of that name that was there already stays.
  const BVC::TempDirectory temporary(infName.c_str());
  const std::string folder = temporary.fullPath().text();
  const std::string current = platform::CurrentWindowsDirectory();
  std::vector<std::pair<std::string, std::string>> pairs;
  bool cabinetNeeded = false;
  // itemsWithKey returns its own list of pointers, so the entries can be removed from the section
  // inside this loop.
  for (const ObsProfItem* item : start->itemsWithKey("CopyFiles")) {
    for (const std::vector<std::string>& fields : listedLines(profile, *item)) {
      const std::string& target = fields[0];
      // A line reads target, then source: "a.dll,b.dll" installs b.dll under the name a.dll, and
      // "a.dll" alone uses one name for both.
      const std::string source = fields.size() > 1 && !fields[1].empty() ? fields[1] : target;
      const std::string here = BVC::FileName(current.c_str()).append(source.c_str()).text();
      if (legacyFileExists(here)) platform::CopyWindowsFile(here, folder + "\\" + source, false);
      pairs.emplace_back(source, target);
      if (profile.findItem("SourceDisksFiles", source) != nullptr) cabinetNeeded = true;
    }
    // Frees the item, so it must be its last use. The entry has to go because the INF copy for the
    // system's engine is written from this profile, and the engine would carry it out again.
    start->remove(item);
  }
  if (cabinetNeeded) {
    // Ends when the cabinet is there, when the user answers No, or at once with messages off, as
    // legacyAsk then returns false. Extraction is tried in each case.
    while (!legacyFileExists(state.cabinetPath) &&
           legacyAsk(state, true, state.showMessages, 4611, state.cabinetPath.c_str(), state.diskLabel.c_str())) {
    }
    // The cabinet tool's work ("cabarc -o x <cabinet> <folder>\"), done in-process.
    FolderCabinetSink sink(folder);
    ExtractCabinetFile(state.cabinetPath, sink);
  }
  // The system directory is written only now, when all sources have been gathered in the temporary
  // folder.
  for (const auto& [source, target] : pairs) {
    InstallFile(state, folder + "\\" + source).copy(BVC::FileName((state.systemDir + "\\" + target).c_str()), true);
  }
}

void legacyDelFiles(LegacyState& state, ObsProf& profile, const std::string& section) {
  ObsProfSection* start = profile.section(section);
  if (start == nullptr) return;
  for (const ObsProfItem* item : start->itemsWithKey("DelFiles")) {
    for (const std::vector<std::string>& fields : listedLines(profile, *item)) {
      const std::string& name = fields[0];
      // The release comes before the count, so that this product's own use does not keep the file.
      // legacyDelServices looks at the same counts afterwards, which is why this step must run
      // before it.
      state.counters.files.release(name);
      if (state.counters.files.count(name) == 0) InstallFile(state, state.systemDir + "\\" + name).remove();
    }
    start->remove(item);
  }
}

}  // namespace velinst
