// Unit labels by unit system and 4th-axis letter.
#include "setupdlg/logic/unit_captions.h"

#include <array>

namespace {

// Picks a text entry for each unit label. The unit system selects a row of kUnits for speeds and
// lengths, while the 4th axis's letter decides whether its own labels speak of degrees or of
// lengths.
constexpr const char* kSpeedLabels[] = {"Label7", "Label8", "Label9", "Label10", "Label16"};
constexpr const char* kLengthLabels[] = {"Label25",  "Label26",  "Label27",  "Label28",  "Label76",
                                         "Label129", "Label188", "Label194", "Label195", "Label196"};
constexpr const char* kFourthAxisSpeedLabels[] = {"Label163", "Label164", "Label168", "Label170"};
constexpr const char* kPerTurnLabel = "Label158";
constexpr const char* kOffsetLabel = "Label173";

// Entries of text table 4 for one unit system.
struct TUnitEntries {
  int16_t speed;
  int16_t length;
  int16_t rotarySpeed;  // degrees per second or minute
};
// Indexed by the unit system, so the order of the rows is fixed; the last two share one rotary
// speed entry.
constexpr std::array<TUnitEntries, 3> kUnits = {{{82, 81, 296}, {83, 81, 297}, {85, 84, 297}}};
constexpr int16_t kMillimetresPerTurn = 80;
constexpr int16_t kMillimetres = 81;
constexpr int16_t kDegreesPerTurn = 298;
constexpr int16_t kDegrees = 295;
constexpr int32_t kFirstRotaryLetter = 3;
constexpr int32_t kLetterCount = 6;

TTextRef Entry(int16_t entry) { return {4, entry}; }

}  // namespace

std::vector<TUnitCaption> UnitCaptions(int32_t einh, int32_t x4prog) {
  std::vector<TUnitCaption> captions;
  // This check also protects the array access below.
  if (einh < 0 || einh >= static_cast<int32_t>(kUnits.size())) return captions;
  const TUnitEntries& units = kUnits[static_cast<std::size_t>(einh)];
  for (const char* label : kSpeedLabels) captions.push_back({label, Entry(units.speed)});
  for (const char* label : kLengthLabels) captions.push_back({label, Entry(units.length)});
  // The general labels are already in the list and are returned even when the letter is out of
  // range.
  if (x4prog < 0 || x4prog >= kLetterCount) return captions;
  // Letters 3 to 5 are the rotary ones.
  const bool rotary = x4prog >= kFirstRotaryLetter;
  captions.push_back({kPerTurnLabel, Entry(rotary ? kDegreesPerTurn : kMillimetresPerTurn)});
  captions.push_back({kOffsetLabel, Entry(rotary ? kDegrees : kMillimetres)});
  // Unit system 1 with letter 4 gives entry 297 here, after 298 and 295 above; letter 0 gives 83,
  // after 80 and 81.
  for (const char* label : kFourthAxisSpeedLabels) captions.push_back({label, Entry(rotary ? units.rotarySpeed : units.speed)});
  return captions;
}
