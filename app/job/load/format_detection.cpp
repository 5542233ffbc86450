// Data-format detection by keyword scores.
#include "job/load/format_detection.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "core/base/file_names.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/params/param_files.h"
#include "core/seams/main_view.h"
#include "job/load/param_change.h"
#include "job/model/data_format.h"
#include "job/readers/ncp_reader.h"


namespace {

// Guesses the data format of the job file by counting keywords and stores the result in SP.
// ScoreFile adds up one tally per format family over the first lines, and DetectFileFormat tests
// the tallies in a fixed order, the most distinctive words first. NCP and drill files need a
// second pass for their units or dialect, which rewinds the same open file and reads it in longer
// lines.
constexpr std::size_t kScanLineSize = 99;
constexpr std::size_t kFileLineSize = 999;
constexpr int32_t kScannedLines = 30;
constexpr char kEscape = 27;
constexpr int32_t kPlotterResolution = 1;  // "1/40 mm"

constexpr std::string_view kHpglWords[] = {"PA", "PU", "PD", "SP", "PR", "SC", "IP"};
constexpr std::string_view kMultiCamWords[] = {"ZZ1", "ZD", "ZU"};
// One-digit codes are listed with the blank or axis letter behind them, so "G01" is not also
// counted as a "G0" word, while "G1X5" is still found.
constexpr std::string_view kGcodeWords[] = {"G00", "G01", "G02", "G03", "G04", "G17", "G18",
                                            "G19", "G90", "G91", "G0 ", "G1 ", "G2 ", "G3 ",
                                            "G4 ", "G0X", "G0Y", "G0Z", "G1X", "G1Y", "G1Z"};
constexpr std::string_view kWordOnlyWords[] = {"N", "Z"};
// These letters raise both tallies alike, so they never tip the choice between DIN/ISO and drill;
// N, Z and the G words do that.
constexpr std::string_view kWordAndDrillWords[] = {"M", "%", "X", "Y", "T"};
constexpr std::string_view kNcpWords[] = {"MOVEABS", "MOVEREL", "FASTVEL", "FASTABS", "FASTREL"};

struct TScores {
  int32_t hpgl = 0;
  int32_t multiCam = 0;
  bool mark3D = false;
  int32_t gcode = 0;
  int32_t words = 0;
  int32_t drill = 0;
  int32_t postScript = 0;
  int32_t ncp = 0;
};

// Lines of the file as the C library's fgets gives them: up to size
// characters, ending after an LF; a CR before the LF is dropped.
class TLineSource {
 public:
  explicit TLineSource(std::FILE* file) : file_(file) {}
  // A line longer than size comes in pieces, each taken as a line of its own: 250 characters and
  // an LF read with size 99 give pieces of 99, 99 and 53. False means that nothing was left to
  // read.
  bool Next(std::string& line, std::size_t size) {
    line.clear();
    int c = 0;
    while (line.size() < size && (c = std::getc(file_)) != EOF) {
      line.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') line.erase(line.size() - 2, 1);
    return !line.empty();
  }

 private:
  // Not owned: DetectFileFormat opens and closes it.
  std::FILE* file_;
};

bool Contains(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }

template <std::size_t N>
int32_t CountWords(std::string_view line, const std::string_view (&words)[N]) {
  int32_t count = 0;
  // A word counts once per line, however often it occurs there.
  for (std::string_view word : words) count += Contains(line, word) ? 1 : 0;
  return count;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The text of a line up to its first NUL, as a C string ends there.
void CutAtNul(std::string& line) {
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
}

void CutAt(std::string& line, char c) {
  const std::size_t at = line.find(c);
  if (at != std::string::npos) line.resize(at);
}

// Example: "G90 G01 X10 Y5" gives gcode 2. Its words tally is 4 (G90, G01, X, Y) and its drill
// tally 3 (G90, X, Y), so words lead and the line speaks for DIN/ISO.
void ScoreLine(std::string_view upper, TScores& s) {
  s.hpgl += CountWords(upper, kHpglWords);
  const int32_t multiCam = CountWords(upper, kMultiCamWords);
  // MultiCam words also count as HP-GL, since the file must first win as HP-GL before the multiCam
  // tally picks the dialect.
  s.hpgl += multiCam;
  s.multiCam += multiCam;
  if (Contains(upper, "ZZ1")) s.mark3D = true;
  const int32_t gcode = CountWords(upper, kGcodeWords);
  s.gcode += gcode;
  s.words += gcode;
  if (Contains(upper, "G90")) ++s.drill;
  s.words += CountWords(upper, kWordOnlyWords);
  const int32_t shared = CountWords(upper, kWordAndDrillWords);
  s.words += shared;
  s.drill += shared;
  if (Contains(upper, "ADOBE")) ++s.postScript;
  s.ncp += CountWords(upper, kNcpWords);
}

TScores ScoreFile(std::FILE* file) {
  TScores scores;
  TLineSource lines(file);
  std::string line;
  bool have = lines.Next(line, kScanLineSize);
  if (have) {
    // NUL bytes of the first line would end it early; they count as blanks.
    for (char& c : line) {
      if (c == '\0') c = ' ';
    }
    const std::size_t paren = line.find('(');
    // ESC . ( is an HP-GL device-control sequence, no comment.
    if (paren != std::string::npos && !(paren >= 2 && line[paren - 2] == kEscape)) line.resize(paren);
  }
  int32_t counted = 0;
  while (have && counted < kScannedLines) {
    // A line emptied by the cut at a parenthesis or NUL does not use up one of the 30; a blank
    // line still holds its LF and does.
    if (!line.empty()) {
      ++counted;
      ScoreLine(UpperCase(line), scores);
    }
    have = lines.Next(line, kScanLineSize);
    CutAtNul(line);
    CutAt(line, '(');
  }
  return scores;
}

// Coordinate words with a decimal point mean millimetres.
void DetectNcpUnits(std::FILE* file) {
  // The factors go back to their defaults first, so a file without decimal points does not keep
  // those of the file before.
  ResetNcpUnits();
  std::rewind(file);
  TLineSource lines(file);
  std::string line;
  while (lines.Next(line, kFileLineSize)) {
    CutAt(line, ';');
    std::size_t at = line.find('X');
    // One word per line is tested, X before Y before Z. "MOVEABS X10.5 Y20" yields "X10.5", whose
    // point sets the factors and ends the scan.
    if (at == std::string::npos) at = line.find('Y');
    if (at == std::string::npos) at = line.find('Z');
    if (at == std::string::npos) continue;
    const std::size_t end = line.find_first_of(" \n", at);
    const std::string_view word = std::string_view(line).substr(at, end == std::string::npos ? end : end - at);
    if (Contains(word, ".")) {
      gNcpLengthFactor = 1000.0;
      gNcpSpeedFactor = 3600.0;
      return;
    }
  }
}

// "0" and a digit, or "-", "0" and a digit, right after position at.
bool LeadingZeroAfter(std::string_view line, std::size_t at) {
  // A letter at the very end of the line leaves an empty rest, which fails the size test. "X0050"
  // and "X-05" pass; "X0" and "X0.5" do not.
  std::string_view rest = line.substr(at + 1);
  if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  return rest.size() >= 2 && rest[0] == '0' && IsDigit(rest[1]);
}

bool HasLeadingZeroWord(std::string_view line, char letter) {
  const std::size_t at = line.find(letter);
  return at != std::string_view::npos && LeadingZeroAfter(line, at);
}

// Drill 1 writes its coordinates with leading zeros, drill 2 without.
int32_t DetectDrillDialect(std::FILE* file) {
  std::rewind(file);
  TLineSource lines(file);
  std::string line;
  // The first hit decides; a file without any, even an empty one, is read to its end and taken as
  // drill 2.
  while (lines.Next(line, kFileLineSize)) {
    if (HasLeadingZeroWord(line, 'X') || HasLeadingZeroWord(line, 'Y')) return dfDrill1;
  }
  return dfDrill2;
}

}  // namespace

void SetDataFormat(int32_t format) {
  // RadioButton1 "HPGL" .. RadioButton9 "DXF"; a number without a button is HPGL.
  const int32_t button = format >= 0 && format <= dfDxf ? format + 1 : 1;
  const std::string name = "RadioButton" + std::to_string(button);
  MainView().SetComponentChecked(TViewForm::ParamDialog, name.c_str(), true);
  // A number outside the range checks the HPGL button above but leaves SP as it was.
  if (format >= 0 && format <= dfDxf) SetParamLogged(param::SP, format);
}

void DetectFileFormat() {
  if (gJobFile.empty() || gParamTable[param::AI].value == 0) return;
  // Binary mode hands over CR and NUL bytes unchanged; the line code deals with them itself.
  std::FILE* file = std::fopen(gJobFile.c_str(), "rb");
  if (file == nullptr) return;
  const TScores s = ScoreFile(file);
  // One NCP keyword is enough and is tested first, because the axis letters of such a file also
  // raise the words and drill tallies.
  if (s.ncp > 0) {
    DetectNcpUnits(file);
    SetDataFormat(dfIselNcp);
  } else if (s.postScript > 0) {
    SetDataFormat(dfPostScript);
    SetParamLogged(param::NCFENSTER, 0);
  } else if (s.hpgl > s.drill && s.words < s.hpgl) {
    SetDataFormat(s.multiCam > 0 ? (s.mark3D ? dfMultiCam3D : dfMultiCam2D) : dfHpgl);
    // The resolution is left alone when NOAMHP is set or a parameter file is named.
    if (gParamTable[param::NOAMHP].value == 0 && gParamFile.empty()) {
      SetParamLogged(param::MA, kPlotterResolution);
    }
  } else if (s.words > s.drill && s.gcode > 0) {
    SetDataFormat(dfDinIso);
  } else {
    // What no test above claimed is taken as a drill file, including a file without any keyword.
    SetDataFormat(DetectDrillDialect(file));
  }
  std::fclose(file);
}
