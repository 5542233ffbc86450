// The folder of the last measurement file.
#include "modes/shared/measurement_folder.h"

#include "core/params/registry_settings.h"

std::string LastMeasurementFolder() {
  char text[kSettingTextSize] = {};
  if (!ReadSetting(setting::LastMessDir, nullptr, nullptr, text)) return {};
  const std::string path = text;
  // Either separator counts, whichever comes last.
  const std::size_t slash = path.find_last_of("\\/");
  // The separator is kept: "jobs/a.txt" gives "jobs/", while a bare "a.txt" gives an empty string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
