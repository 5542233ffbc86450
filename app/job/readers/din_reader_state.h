// State of the DIN/ISO reader, shared by its line, word and arc units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/params/units.h"

inline constexpr int32_t kDinLineSize = 255;
inline constexpr int32_t kDinGCodes = 100;
inline constexpr int32_t kDinMCodes = 200;
inline constexpr int32_t kDinWordsPerLine = 5;
// The listing keeps the raw line; a line without end must not grow it without bound.
inline constexpr std::size_t kDinListingSize = 1000;

// Axis indices and their bits in the axis mask.
enum TDinAxis : int32_t { daX = 0, daY = 1, daZ = 2, da4 = 3 };
inline constexpr int32_t kDinAxisBit[4] = {1, 2, 4, 8};

enum TDinPlane : int32_t { dpXY = 0, dpXZ = 1, dpYZ = 2 };
enum TDinMState : uint8_t { dmNone = 0, dmOn = 1, dmOff = 2 };
// Centre words I, J, K.
enum TDinCentre : int32_t { dcI = 0, dcJ = 1, dcK = 2 };

struct TDinReader {
  // Words of the current line.
  bool g[kDinGCodes];
  uint8_t m[kDinMCodes];
  // The G and M codes set in g and m, so that the line's words are cleared
  // without going over both tables; a count past the lists clears them whole.
  uint8_t gCodesSet[kDinWordsPerLine];
  uint8_t mCodesSet[kDinWordsPerLine];
  int32_t gCodeCount;
  int32_t mCodeCount;
  // F. Ahead of the smaller words cleared with it: the compiler merges the
  // clearing stores, and a merged store must not end inside it, or reading
  // it waits until the stores of the line's elements have reached memory.
  double fReal;
  // A G code in the line that sets rather than moves (G4, G10, G17..G19,
  // G54..G59, G70, G71, G98): without one, the line's settings are passed over.
  bool gSettingCode;
  bool g20;  // G20 among them (read as G70, but for its F words)
  int32_t fInteger;
  int32_t spindle;  // S, or E when both are given
  int32_t tool;     // T word, modal
  int32_t subprogram;  // L
  int32_t slot;        // P, modal
  double centre[3];    // I, J, K
  uint8_t centreGiven;  // bit per centre word present in the line
  double radius;        // R, modal
  double axis[4];       // X, Y, Z, 4th words of the line (file units: mm or inch)
  int32_t axisMask;
  bool axisWords;

  // Modal state.
  int32_t motion;
  bool absolute;
  bool inch;
  // F words in inches per the display unit's time base: set by G20, as the
  // wider G-code family writes an inch program's feeds; G21, the dialect's
  // own G70 and G71, and a program start leave the F word in the display
  // unit. Set with inch, so that a line with both G20 and G21 reads as G21.
  bool inchFeed;
  int32_t plane;
  int32_t lastTool;  // the last tool word acted on
  double pos_um[4];  // current position
  double programmed[2];          // X/Y of the last line with axis words (file units)
  double previousProgrammed[2];  // X/Y of the line with axis words before it

  // The raw line being executed, with comments, for the NC listing and error
  // messages. It lies in the decoded batch of the line.
  std::string_view listing;
};
extern TDinReader gDin;

// Takes the next decoded line and its words into gDin; 0 at
// the end of the input. A word it cannot read (no number, an unknown G or M
// code) shows error 45 with the line and sets gConvertAbort.
int32_t DinReadLine();
// Clears the words that hold for one line only.
void DinClearLineWords();
// The words, G and M tables, units, plane and motion of a program start;
// tool and position stay.
void DinResetProgramWords();

// Inline: every axis word and arc point of a program is converted.
inline double DinToMicronsReal(double v) { return gDin.inch ? v * 25400.0 : v * 1000.0; }
inline int32_t DinToMicrons(double v) { return RoundHalfAway(DinToMicronsReal(v)); }
double DinMicronsToUnits(double n_um);

// G2 (clockwise) and G3 of the line.
void DinArc(bool clockwise);
// Centre offsets (from the start) of the arc from start to end with the
// radius word; error 15 and an abort when the radius is too small.
void DinArcCentreFromRadius(double endA, double endB, double startA, double startB, bool clockwise,
                            double& centreA, double& centreB);
// The value of an axis in this line: its word, or where the axis stands
// (absolute mode) or no increment (relative mode) without one.
double DinAxisValue(int32_t axis);
