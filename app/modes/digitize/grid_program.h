// The DIN/ISO program that traces a measured grid: every point in millimetres
// relative to the grid origin (Z relative to the start height), row by row,
// alternating or always toward +X, and with crosswise also column by column.
#pragma once

#include <string>

#include "modes/digitize/measurement_grid.h"

struct TGridProgramOptions {
  bool alternate = true;  // rows (and columns) alternate direction
  bool crosswise = true;  // a column pass follows the row pass
};

// The program's text, lines ended by LF (the writer makes them CR LF). The
// grid must have passed GridProblem.
std::string FormatGridProgram(const TMeasurementGrid& grid, TGridProgramOptions options);

// Saves it as the file at path; false when it could not be written.
bool SaveGridProgram(const std::string& path, const TMeasurementGrid& grid, TGridProgramOptions options);
