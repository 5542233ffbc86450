// One node of the job model: an element of the main list or of a subprogram
// list, with its type, axis mask, pen state, four values in file units and
// the link to the next element. 48 bytes, so that a program of millions of
// arc segments still fits: the lists are walked forward only.
#pragma once

#include <cstdint>

enum TElementType : int32_t {
  etMoveXY = 0,
  etAxisMove = 1,
  etSpeeds = 2,
  etSpindle = 3,
  etWaitInput = 4,
  etDwell = 5,
  etOutput = 6,
  etCoordMode = 7,
  etProgramHalt = 8,
  etCallSubprogram = 9,
  etDispenseOff = 10,
  etArcBegin = 11,
  etArcEnd = 12,
  etNoAxes = 13,  // never stored: the 3-D stream's name for a move without axis bits
  etZeroOffsetDefine = 14,
  etZeroOffsetSelect = 15,
};

// Bits of TJobElement::flags.
inline constexpr uint32_t kElementTypeMask = 0x00FFu;
inline constexpr uint32_t kAxisMaskShift = 8;
inline constexpr uint32_t kAxisMaskBits = 0x0F00u;
inline constexpr uint32_t kAxisX = 0x0100u;
inline constexpr uint32_t kAxisY = 0x0200u;
inline constexpr uint32_t kAxisZ = 0x0400u;
inline constexpr uint32_t kAxis4 = 0x0800u;
// The element stands for all chords of an arc (see job/model/packed_arcs.h):
// its other fields are those of the arc's last chord.
inline constexpr uint32_t kPackedArcFlag = 0x1000u;
inline constexpr uint32_t kElementMark = 0x4000u;  // set on every element
inline constexpr uint32_t kPenUpFlag = 0x8000u;    // rapid move: not drawn, no extents

struct TJobElement {
  uint16_t flags;  // the bits above
  int16_t tool;    // 0..10 when made (0 = none); the slot number 1..6 for types 14 and 15
  int32_t line;    // source line of the job file (gSourceLine when appended)
  double value1;
  double value2;
  double value3;
  double value4;
  TJobElement* next;  // nullptr at the end of the list
};
static_assert(sizeof(TJobElement) <= 48, "the element size is part of the memory budget of large jobs");

inline int32_t ElementType(const TJobElement& e) { return static_cast<int32_t>(e.flags & kElementTypeMask); }
inline bool IsPenUpElement(const TJobElement& e) { return (e.flags & kPenUpFlag) != 0; }
inline bool IsPackedArc(const TJobElement& e) { return (e.flags & kPackedArcFlag) != 0; }
inline bool IsPenUpAtOrigin(const TJobElement& e) { return IsPenUpElement(e) && e.value1 == 0.0 && e.value2 == 0.0; }
inline bool IsMoveElement(const TJobElement& e) {
  const int32_t type = ElementType(e);
  return type == etMoveXY || type == etAxisMove;
}
