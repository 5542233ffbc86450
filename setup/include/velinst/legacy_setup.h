// The legacy setup path for INF files older than version 8: its process
// state, its boxes and return file, the entry legacySetupMain and the steps
// it runs for a start section before the system's INF engine runs the rest.
#pragma once

#include <velinst/command_line.h>
#include <velinst/obs_prof.h>
#include <velinst/setup_errors.h>
#include <velinst/string_counter.h>

#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velinst {

struct LegacyState {
  std::string returnFile;
  std::string caption;
  std::string systemDir;
  std::string windowsDir;
  std::string sourceDir;
  std::string diskLabel;
  std::string cabinetPath;
  std::string infPath;
  // The DriverVer time given to every copied file, while a section runs.
  std::optional<std::uint64_t> driverVerTime;
  bool showMessages = true;
  bool rebootNeeded = false;
  // 0, or the code the run ends with when its last write of the return
  // file failed and left an earlier run's file (return_file.h).
  ErrorCode returnFileStaleCode = kErrorSuccess;
  LegacyCounters counters;
};

// What legacyFail throws: the run ends with the code (the return file is
// written and the box shown already).
struct LegacyFailure {
  ErrorCode code;
};

// Whether a file or folder of that Windows path exists.
bool legacyFileExists(const std::string& path);

// The text of a string id of the legacy path.
const char* legacyText(std::uint32_t id);
// Writes the return file (when set), shows "%s\nERROR = 0x%08x." when show
// is set, and throws LegacyFailure.
[[noreturn]] void legacyFail(LegacyState& state, ErrorCode code, bool show, std::uint32_t id, ...);
// A question (Yes/No, true for Yes) or a note (OK, true); false without a
// box when show is false.
bool legacyAsk(const LegacyState& state, bool isQuestion, bool show, std::uint32_t id, ...);
// Writes the return file (when set); one that cannot be written is removed
// where it can be, else state.returnFileStaleCode says so.
void writeLegacyReturnFile(LegacyState& state, ErrorCode code, const std::string& message);

// Runs the legacy path: 0, or the code that ended it.
ErrorCode legacySetupMain(const BVC::String& modulePath, const BVC::_Vector<BVC::String>& arguments);

// The host program of the system's INF engine, which runs what is left of a start section.
std::string legacyInfEngine(const LegacyState& state);
// The steps of one start section, in the order the section runner calls them.
void runLegacyStartSection(LegacyState& state, ObsProf& profile, const std::string& section);
void legacyCopyFiles(LegacyState& state, ObsProf& profile, const std::string& section);
void legacyDelFiles(LegacyState& state, ObsProf& profile, const std::string& section);
void legacyAddServices(LegacyState& state, ObsProf& profile, const std::string& section);
void legacyDelServices(LegacyState& state, ObsProf& profile, const std::string& section);
// Switches serial.sys between the system's driver and the maker's; true when
// it changed the state.
bool switchSerialDriver(LegacyState& state, bool activate);
// The DriverVer time of "month/day/year,hour.minute.second" (local time).
std::optional<std::uint64_t> driverVerTime(const std::string& value);

}  // namespace velinst
