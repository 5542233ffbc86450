// The legacy runner of a start section: the steps the program does itself,
// the INF copy without their entries, and the system's INF engine on it.
#include <velinst/legacy_setup.h>

#include <bvc/exceptions.h>
#include <bvc/file_name.h>
#include <bvc/file_time.h>

#include <cstdlib>

#include "platform/process.h"
#include "platform/windows_files.h"

namespace velinst {

std::optional<std::uint64_t> driverVerTime(const std::string& value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::vector<std::string> date = splitText(value.substr(0, comma), '/');
  const std::vector<std::string> time = splitText(value.substr(comma + 1), '.');
  if (date.size() != 3 || time.size() != 3) return std::nullopt;
  const auto number = [](const std::string& text) { return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 0)); };
  const BVC::FileTime local(number(date[2]), number(date[0]), number(date[1]), number(time[0]), number(time[1]),
                            number(time[2]));
  return local.toUtc().value();
}

std::string legacyInfEngine(const LegacyState& state) { return state.windowsDir + "\\System32\\rundll32.exe"; }

void runLegacyStartSection(LegacyState& state, ObsProf& profile, const std::string& section) {
  const std::string nt = section + ".nt";
  const ObsProfItem* driverVer = profile.findItem(nt, "DriverVer");
  state.driverVerTime = driverVer != nullptr ? driverVerTime(driverVer->valueText()) : std::nullopt;
  const bool uninstall = section == "UnInstall";
  if (uninstall) protectSharedRegistry(profile, nt, state.counters);
  // The engine carries out the rest of the section: without it the run
  // would do only part of the kit and still end "Ok.". No file or service
  // has been touched yet.
  const std::string engine = legacyInfEngine(state);
  if (platform::FindProgram(engine).empty()) {
    legacyFail(state, BVERROR_FILE_NOT_FOUND, state.showMessages, 4874, engine.c_str());
  }
  legacyDelFiles(state, profile, nt);
  legacyCopyFiles(state, profile, nt);
  legacyDelServices(state, profile, nt + ".services");
  legacyAddServices(state, profile, nt + ".services");

  const std::string copy = state.systemDir + "\\" + BVC::FileName(state.infPath.c_str()).fileNamePart().text();
  if (!profile.write(copy)) throw BVC::XException("cannot write the INF copy");
  runAndWait(engine + " setupapi.dll,InstallHinfSection " + section + " 128 " + copy);
  if (uninstall) platform::DeleteWindowsFile(copy);
  state.driverVerTime.reset();
}

}  // namespace velinst
