// State of the NCP reader, shared by its line, move and arc units. Lengths
// are micrometres (file unit 3), speeds the values of the speeds elements.
#pragma once

#include <cstdint>
#include <string_view>

enum TNcpPlane : int32_t { npXY = 0, npXZ = 1, npYZ = 2 };
enum TNcpAxis : int32_t { naX = 0, naY = 1, naZ = 2, na4 = 3 };

struct TNcpReader {
  double feedSpeed = 1.0;
  double rapidSpeed = 10.0;
  double lastSpeed = 0.0;          // of the last speeds element appended
  double pos_um[4] = {};           // X, Y, Z, 4th axis, absolute
  int32_t plane = npXY;
  int32_t lastTool = -1;
  // DRILLDEF: depth (negated), dwell, retract, safety, feed, start.
  int32_t drillDepth = 0, drillDwell_ms = 0, drillRetract = 0, drillSafety = 0, drillFeed = 1000, drillStart = 0;
};
extern TNcpReader gNcp;

// The words of a move or arc line: X, Y, Z and the fourth axis start from
// the given values, I and J from 0; mask bits X=1, Y=2, Z=4, 4th=8.
struct TNcpWords {
  double axis[4];
  double i = 0.0;
  double j = 0.0;
  uint32_t mask = 0;
};
TNcpWords ReadNcpWords(std::string_view operands, const double (&start)[4]);

// Appends a speeds element when the speed differs from the last one.
void NcpUseSpeed(double speed);

void NcpMove(std::string_view operands, bool absolute, bool rapid);
void NcpDrillDefine(std::string_view operands);
void NcpDrill(std::string_view operands);
void NcpArc(std::string_view operands, bool absolute, bool clockwise);
