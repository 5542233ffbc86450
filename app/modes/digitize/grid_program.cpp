// Writing the DIN/ISO program of a measured grid.
#include "modes/digitize/grid_program.h"

#include "core/base/file_name_utils.h"
#include "core/base/text_file_io.h"
#include "modes/shared/length_text.h"

namespace {

// Builds the text of a machining program that follows the measured surface point by point.
// FormatGridProgram writes the header, lets TGridProgram append the moves to the same string and
// adds the end lines; SaveGridProgram hands the text to SaveTextFile. The class holds references
// only, so grid and text must outlive it. BackToOrigin has to precede each Pass, which starts at
// cell (0, 0) without writing it.
class TGridProgram {
 public:
  TGridProgram(const TMeasurementGrid& grid, std::string& text) : grid_(grid), text_(text) {}

  void Point(int32_t col, int32_t row) {
    // Heights are relative to startZ: a point at 4200 with startZ 5000 is written as -800 machine
    // units, in millimetres.
    text_ += "G1 X" + X(col) + " Y" + Y(row) + " Z" + MillimetreText(static_cast<int64_t>(grid_.At(col, row)) - grid_.startZ) + "\n";
  }
  void RowStart(int32_t col, int32_t row) { text_ += "G0 Z0.000\nG1 X" + X(col) + " Y" + Y(row) + "\n"; }
  void BackToOrigin() {
    text_ += "G0 Z0.000\nG0 X0.000 Y0.000\n";
    Point(0, 0);
  }

  // One pass over the grid. along/across: the counts of the walked and the
  // stepping axis; point(i, j) maps them back to columns and rows.
  template <typename ToCell>
  void Pass(int32_t along, int32_t across, bool alternate, ToCell toCell) {
    int32_t i = 0;
    int32_t j = 0;
    while (true) {
      if (alternate) {
        // Even lines run upwards and odd ones back. At an end only j advances, so with along = 3
        // the walk is 0, 1, 2, then 2, 1, 0, without lifting between lines.
        const int32_t next = (j % 2 == 0) ? i + 1 : i - 1;
        if (next < 0 || next >= along) {
          if (++j >= across) return;
        } else {
          i = next;
        }
      } else if (++i >= along) {
        // Each line restarts at 0, so RowStart lifts to Z0 before the way back across the grid.
        i = 0;
        if (++j >= across) return;
        const auto [col, row] = toCell(i, j);
        RowStart(col, row);
      }
      const auto [col, row] = toCell(i, j);
      Point(col, row);
    }
  }

 private:
  std::string X(int32_t col) const { return MillimetreText(static_cast<int64_t>(col) * grid_.diffX); }
  std::string Y(int32_t row) const { return MillimetreText(static_cast<int64_t>(row) * grid_.diffY); }

  const TMeasurementGrid& grid_;
  std::string& text_;
};

struct TCell {
  int32_t col;
  int32_t row;
};

}  // namespace

std::string FormatGridProgram(const TMeasurementGrid& grid, TGridProgramOptions options) {
  std::string text = "%noname\nG90 T1 M6\nM3 M7\n";
  TGridProgram program(grid, text);
  program.BackToOrigin();
  program.Pass(grid.nx, grid.ny, options.alternate, [](int32_t i, int32_t j) { return TCell{i, j}; });
  if (options.crosswise) {
    program.BackToOrigin();
    // The counts and the cell mapping are swapped together: i now walks the rows and j steps the
    // columns.
    program.Pass(grid.ny, grid.nx, options.alternate, [](int32_t i, int32_t j) { return TCell{j, i}; });
  }
  text += "G0 Z0\nM5 M9\nM30\n";
  return text;
}

bool SaveGridProgram(const std::string& path, const TMeasurementGrid& grid, TGridProgramOptions options) {
  return SaveTextFile(path, ChangeExt(path, "$$$"), FormatGridProgram(grid, options));
}
