// The window's file functions and transforms on the digitized grid: saving
// and exporting need data, loading keeps the grid when the file is refused,
// and a transform shows the area's new edge in its field.
#include "core/params/registry_settings.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_state.h"
#include "modes/digitize/grid_program.h"
#include "modes/digitize/grid_transform.h"
#include "modes/digitize/measurement_file.h"

namespace {

// Done count handed to ShowPointCount after a load, when no run has counted points; it marks a
// full grid and is not a real number of points.
constexpr int32_t kAllDone = 999999999;

// Both tests are needed: a run that was stopped early also ends as drDataPresent once its grid is
// not empty, so the result alone does not prove the grid usable.
bool HasData() { return Digitize().result == drDataPresent && GridProblem(Digitize().grid).empty(); }

void ShowGridFields(const TMeasurementGrid& grid) {
  SetFieldValue(TDigitizeField::MinX, grid.minX);
  SetFieldValue(TDigitizeField::MinY, grid.minY);
  SetFieldValue(TDigitizeField::MaxX, grid.maxX);
  SetFieldValue(TDigitizeField::MaxY, grid.maxY);
  SetFieldValue(TDigitizeField::DiffX, grid.diffX);
  SetFieldValue(TDigitizeField::DiffY, grid.diffY);
  SetFieldValue(TDigitizeField::StartZ, grid.startZ);
}

}  // namespace

bool WriteMeasurementFile(const std::string& path) {
  if (!HasData()) return false;
  if (!SaveMeasurementFile(path, Digitize().grid)) {
    DigitizeWindow().ShowFileProblem("Kann keine Datei anlegen: " + path);
    return false;
  }
  WriteSetting(setting::LastMessDir, 0, 0, path.c_str());
  return true;
}

bool ReadMeasurementFile(const std::string& path) {
  TDigitizeState& state = Digitize();
  // A run stores each height in this same grid by column and row, so replacing the grid midway
  // would change it under the run.
  if (state.result == drMeasuring) return false;
  std::string problem;
  if (!LoadMeasurementFile(path, state.grid, problem)) {
    DigitizeWindow().ShowFileProblem("Messdatei " + path + ": " + problem);
    return false;
  }
  // The fields are filled before ShowPointCount below, which takes its total from them.
  ShowGridFields(state.grid);
  state.result = drDataPresent;
  EnableDataButtons(true, true);
  ShowPointCount(kAllDone);
  return true;
}

bool WriteGridProgram(const std::string& path) {
  if (!HasData()) return false;
  TDigitizeWindow& window = DigitizeWindow();
  // The boxes are read once, so the exported program and the settings stored below agree.
  const TGridProgramOptions options{.alternate = window.Checked(TDigitizeCheck::ExportAlternate),
                                    .crosswise = window.Checked(TDigitizeCheck::ExportCrosswise)};
  if (!SaveGridProgram(path, Digitize().grid, options)) {
    window.ShowFileProblem("Kann keine Datei anlegen: " + path);
    return false;
  }
  // Reached only after a successful export; a failed one leaves the stored directions and path as
  // they were.
  WriteSetting(setting::MessSRicht, options.alternate ? 1 : 0, 0, nullptr);
  WriteSetting(setting::MessKRicht, options.crosswise ? 1 : 0, 0, nullptr);
  WriteSetting(setting::LastMessDir, 0, 0, path.c_str());
  return true;
}

bool TransformGrid(int32_t kind) {
  // Keeps the casts below within the five known kinds, 0 to 4.
  if (kind < 0 || kind > 4) return false;
  TMeasurementGrid& grid = Digitize().grid;
  // The two arguments select the grid overload, so this is no recursion.
  if (!TransformGrid(grid, static_cast<TGridTransform>(kind))) return false;
  // Each mirror rewrites just the field of the edge it extends; invert falls to default and writes
  // none.
  switch (static_cast<TGridTransform>(kind)) {
    case TGridTransform::MirrorRight: SetFieldValue(TDigitizeField::MaxX, grid.maxX); break;
    case TGridTransform::MirrorLeft: SetFieldValue(TDigitizeField::MinX, grid.minX); break;
    case TGridTransform::MirrorTop: SetFieldValue(TDigitizeField::MaxY, grid.maxY); break;
    case TGridTransform::MirrorBottom: SetFieldValue(TDigitizeField::MinY, grid.minY); break;
    default: break;
  }
  return true;
}
