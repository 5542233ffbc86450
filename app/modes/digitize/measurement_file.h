// The measurement file (MES): a header line "nx ny minX maxX minY maxY diffX
// diffY startZ" and one line "X:x Y:y Z:z" per point, row by row from minY and
// within a row from minX, whatever direction the measurement ran; all numbers
// whole machine units. Written with CR LF; read with LF or CR LF.
#pragma once

#include <string>
#include <string_view>

#include "modes/digitize/measurement_grid.h"

// The file's text, lines ended by LF (the writer makes them CR LF).
std::string FormatMeasurementFile(const TMeasurementGrid& grid);

// Parses a measurement file into grid. On any fault (a missing or malformed
// number, a grid that breaks the limits, fewer or more points than the header
// announces) false with the reason in problem, and grid is left untouched.
// The X and Y of the point lines are read but not used.
bool ParseMeasurementFile(std::string_view text, TMeasurementGrid& grid, std::string& problem);

// Saves the grid as the file at path; false when it could not be written.
bool SaveMeasurementFile(const std::string& path, const TMeasurementGrid& grid);
// Reads and parses the file at path; false with the reason when it cannot
// be opened, is too large for the cap, or does not parse.
bool LoadMeasurementFile(const std::string& path, TMeasurementGrid& grid, std::string& problem);
