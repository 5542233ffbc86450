// The NCP reader: line reading with the NC listing, the keyword dispatch and
// the commands without geometry.
#include "job/readers/ncp_reader.h"

#include <string_view>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/readers/forced_resolution.h"
#include "job/readers/nc_listing.h"
#include "job/readers/ncp_reader_state.h"
#include "job/readers/job_numbers.h"
#include "job/readers/reader_input.h"

// NcpInit leaves both factors alone, so what the format detection has set still holds when reading
// starts.
double gNcpLengthFactor = 1.0;
// ReadNcpWords applies this one to the fourth axis words A, B and C; the VEL and FASTVEL speeds do
// not use it.
double gNcpSpeedFactor = 3.6;

namespace {

constexpr int32_t kLineSize = 250;
constexpr int32_t kListingSize = 1000;
constexpr int32_t kMicrometreResolution = 3;  // "1/1000 mm"
constexpr double kSpeedScale = 0.001;
// Output numbers go to AddOutputSwitch with a sign: positive switches on, negative switches off.
constexpr int32_t kSpindleOutput = 1;
constexpr int32_t kCoolantOutput = 2;
constexpr int32_t kSecondsPerMinute = 60;

// One input line in two forms: text is upper case without the line number and is what gets parsed,
// listing keeps the characters as read, line number included. Neither is zero-terminated; the
// lengths count.
struct TNcpLine {
  char text[kLineSize] = {};
  int32_t length = 0;
  char listing[kListingSize] = {};
  int32_t listingLength = 0;
};
TNcpLine gLine;

// Ignored is a real match: it ends the keyword search, so PATHEND or WAITBIT cannot be taken for a
// shorter keyword or for another one later in the table.
enum class TKeyword {
  Ignored,
  FastVel,
  Vel,
  MoveAbs,
  FastAbs,
  MoveRel,
  FastRel,
  Plane,
  CcwAbs,
  CwAbs,
  CcwRel,
  CwRel,
  Wait,
  GetTool,
  DrillDef,
  Drill,
  Halt,
  Spindle,
  Coolant,
};

struct TKeywordEntry {
  std::string_view text;
  TKeyword keyword;
};

// Keywords are found anywhere in the line, so a keyword that contains
// another comes first: FASTVEL/VEL, CCWABS/CWABS, CCWREL/CWREL,
// WAITBIT/WAITPORT/WAIT, WPZEROABS/WPZERO, PATHEND/PATH, DRILLDEF/DRILL.
constexpr TKeywordEntry kKeywords[] = {
    {"IMF", TKeyword::Ignored},      {"FASTVEL", TKeyword::FastVel},   {"VEL", TKeyword::Vel},
    {"MOVEABS", TKeyword::MoveAbs},  {"FASTABS", TKeyword::FastAbs},   {"MOVEREL", TKeyword::MoveRel},
    {"FASTREL", TKeyword::FastRel},  {"PLANE", TKeyword::Plane},       {"CCWABS", TKeyword::CcwAbs},
    {"CWABS", TKeyword::CwAbs},      {"CCWREL", TKeyword::CcwRel},     {"CWREL", TKeyword::CwRel},
    {"WAITBIT", TKeyword::Ignored},  {"WAITPORT", TKeyword::Ignored},  {"WAIT", TKeyword::Wait},
    {"WPZEROABS", TKeyword::Ignored}, {"WPZERO", TKeyword::Ignored},   {"SETPORT", TKeyword::Ignored},
    {"SETBIT", TKeyword::Ignored},   {"RESBIT", TKeyword::Ignored},    {"PATHEND", TKeyword::Ignored},
    {"PATH", TKeyword::Ignored},     {"GETTOOL", TKeyword::GetTool},   {"DRILLDEF", TKeyword::DrillDef},
    {"DRILL", TKeyword::Drill},      {"HALT", TKeyword::Halt},         {"SPINDLE", TKeyword::Spindle},
    {"COOLANT", TKeyword::Coolant},  {"PROGEND", TKeyword::Ignored},
};

bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Characters beyond the buffer are dropped. The check is needed because the line number word is
// copied without a length limit, unlike the text.
void AppendListing(int32_t c) {
  if (gLine.listingLength < kListingSize) gLine.listing[gLine.listingLength++] = static_cast<char>(c);
}

// Changes ASCII letters only, so keywords and axis letters match in either case and other bytes
// stay as they are.
char UpperAscii(int32_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// A leading line number "Nnnn" is dropped; a longer line is cut after
// kLineSize characters and its rest read as the next line.
bool NcpReadLine() {
  // Only the text is emptied here; NcpNext empties the listing after writing it.
  gLine.length = 0;
  int32_t c = NextReaderChar();
  // Zero marks the end of the input. A last line without a line feed is still returned, as the
  // zero then comes after its first character.
  if (c == 0) return false;
  // The letter alone decides: a first word starting with N is dropped up to the next blank, tab or
  // line end, whatever follows the N.
  if (c == 'N' || c == 'n') {
    while (c != 0 && c != ' ' && c != '\t' && c != '\n') {
      AppendListing(c);
      c = NextReaderChar();
    }
  }
  while (c != 0 && c != '\n') {
    AppendListing(c);
    gLine.text[gLine.length++] = UpperAscii(c);
    // Leaves before reading on, so no character is lost. A line of exactly 250 characters is
    // followed by an empty one, made from its line feed.
    if (gLine.length == kLineSize) break;
    c = NextReaderChar();
  }
  return true;
}

// The result is a view into the given text, empty when there are only separators: " 5000, 20"
// gives "5000".
std::string_view FirstOperand(std::string_view operands, std::string_view separators) {
  const std::size_t at = operands.find_first_not_of(separators);
  if (at == std::string_view::npos) return {};
  operands.remove_prefix(at);
  return operands.substr(0, operands.find_first_of(separators));
}

// The whole number written after a word such as "RPM", blanks allowed between.
int32_t NumberAfter(std::string_view line, std::string_view word) {
  // The word must occur in the line, since a failed find is not checked here; Spindle tests with
  // Contains first.
  std::string_view rest = line.substr(line.find(word) + word.size());
  const std::size_t at = rest.find_first_not_of(" \t");
  return at == std::string_view::npos ? 0 : ParseInteger(rest.substr(at));
}

// A speed line without a number keeps the speed: zero would stop the machine.
void SetSpeed(double& speed, std::string_view operands) {
  const std::string_view value = FirstOperand(operands, " \t,");
  // Sets the stored speed only; the speeds element follows with the next move that uses it. VEL
  // 20000 gives 20.0.
  if (!value.empty()) speed = ParseJobReal(value) * kSpeedScale;
}

// Without a known pair of letters the plane stays as it was.
void SelectPlane(std::string_view operands) {
  if (Contains(operands, "XY")) {
    gNcp.plane = npXY;
  } else if (Contains(operands, "XZ")) {
    gNcp.plane = npXZ;
  } else if (Contains(operands, "YZ")) {
    gNcp.plane = npYZ;
  }
}

void GetTool(std::string_view operands) {
  const int32_t tool = ParseInteger(FirstOperand(operands, " \t"));
  // A repeated tool is not selected again. lastTool starts at -1, so tool 0 is also selected the
  // first time.
  if (tool == gNcp.lastTool) return;
  SelectTool(tool);
  gNcp.lastTool = tool;
}

// A speed with "ON" or a direction (CW, CCW) in its line leaves the spindle
// running at that speed; a speed line without them keeps it switched off.
void Spindle(std::string_view line) {
  // "CW" is also found inside "CCW", so one test covers both directions.
  const bool on = Contains(line, "ON") || Contains(line, "CW");
  if (Contains(line, "RPM")) {
    AddSpindleSpeed(NumberAfter(line, "RPM"));
    if (!on) AddOutputSwitch(-kSpindleOutput);
  }
  if (Contains(line, "RPS")) {
    // The product is formed in 64 bits because 60 times a large 32-bit number would overflow; RPS
    // 400 gives 24000.
    const int64_t perMinute = int64_t{NumberAfter(line, "RPS")} * kSecondsPerMinute;
    AddSpindleSpeed(TruncateToInt32(static_cast<double>(perMinute)));
    if (!on) AddOutputSwitch(-kSpindleOutput);
  }
  if (on) AddOutputSwitch(kSpindleOutput);
  // The dwell comes after the switch-on, so the wait runs with the spindle turning, and before an
  // OFF in the same line.
  if (Contains(line, "TIME")) AddDwell(NumberAfter(line, "TIME"));
  if (Contains(line, "OFF")) AddOutputSwitch(-kSpindleOutput);
}

void Coolant(std::string_view line) {
  // A line with both words switches on, then off.
  if (Contains(line, "ON")) AddOutputSwitch(kCoolantOutput);
  if (Contains(line, "OFF")) AddOutputSwitch(-kCoolantOutput);
}

// Most commands need just the text behind the keyword. Spindle and Coolant get the whole line, as
// they search it for words.
void Execute(TKeyword keyword, std::string_view line, std::string_view operands) {
  switch (keyword) {
    case TKeyword::FastVel:
      SetSpeed(gNcp.rapidSpeed, operands);
      break;
    case TKeyword::Vel:
      SetSpeed(gNcp.feedSpeed, operands);
      break;
    case TKeyword::MoveAbs:
      // The flags are absolute, then rapid; for NcpArc they are absolute, then clockwise.
      NcpMove(operands, true, false);
      break;
    case TKeyword::FastAbs:
      NcpMove(operands, true, true);
      break;
    case TKeyword::MoveRel:
      NcpMove(operands, false, false);
      break;
    case TKeyword::FastRel:
      NcpMove(operands, false, true);
      break;
    case TKeyword::Plane:
      SelectPlane(operands);
      break;
    case TKeyword::CcwAbs:
      NcpArc(operands, true, false);
      break;
    case TKeyword::CwAbs:
      NcpArc(operands, true, true);
      break;
    case TKeyword::CcwRel:
      NcpArc(operands, false, false);
      break;
    case TKeyword::CwRel:
      NcpArc(operands, false, true);
      break;
    case TKeyword::Wait:
      AddDwell(ParseInteger(FirstOperand(operands, " \t,")));
      break;
    case TKeyword::GetTool:
      GetTool(operands);
      break;
    case TKeyword::DrillDef:
      NcpDrillDefine(operands);
      break;
    case TKeyword::Drill:
      NcpDrill(operands);
      break;
    case TKeyword::Halt:
      AddProgramHalt();
      break;
    case TKeyword::Spindle:
      Spindle(line);
      break;
    case TKeyword::Coolant:
      Coolant(line);
      break;
    case TKeyword::Ignored:
      break;
  }
}

}  // namespace

TNcpReader gNcp;

void NcpInit() {
  // Brings back the default speeds, position, plane and drill values, so nothing carries over from
  // the file before.
  gNcp = TNcpReader{};
  gLine.length = 0;
  gLine.listingLength = 0;
  ForceJobResolution(kMicrometreResolution);
  gArcChord = gParamTable[param::KR].value;  // micrometres, the file unit
  EnableTransformByParams();
  StartNcListing();
}

// Each call reads one line, writes it to the listing and executes at most one keyword. Blank and
// unknown lines also return 1, so the caller goes on.
int32_t NcpNext() {
  if (!NcpReadLine()) {
    CloseNcListing();
    gReaderAtEnd = 1;
    return 0;
  }
  WriteNumberedListingLine(std::string_view(gLine.listing, static_cast<std::size_t>(gLine.listingLength)));
  // Must follow the write: NcpReadLine appends, and the next listing line would otherwise begin
  // with this one.
  gLine.listingLength = 0;

  std::string_view line(gLine.text, static_cast<std::size_t>(gLine.length));
  // Without a semicolon find gives npos and the whole line stays. The listing is already written
  // and keeps the comment.
  line = line.substr(0, line.find(';'));  // the comment
  // Table order decides, not the place in the line: "HALT VEL 500" runs VEL. For " FASTABS X100"
  // the match is at 1 and the operands are " X100".
  for (const TKeywordEntry& entry : kKeywords) {
    const std::size_t at = line.find(entry.text);
    if (at == std::string_view::npos) continue;
    Execute(entry.keyword, line, line.substr(at + entry.text.size()));
    break;
  }
  return 1;
}

void ResetNcpUnits() {
  gNcpLengthFactor = 1.0;
  gNcpSpeedFactor = 3.6;
}
