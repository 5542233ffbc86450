// The 2-D and 3-D job element streams.
#include "job/load/job_stream.h"

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "job/load/conversion.h"
#include "job/load/job_origin.h"
#include "job/model/element_builder.h"
#include "job/model/file_units.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/model/packed_arcs.h"

int32_t gCopyIndexX = 0;
int32_t gCopyIndexY = 0;
double gScaleX = 1.0;
double gScaleY = 1.0;
double gScaleZ = 1.0;

namespace {

constexpr int32_t kArcFirmware = 13000;
constexpr int32_t kOffsetSlots = 6;

struct TOffsetSlot {
  int32_t x, y, z, u;
};

// The last moves the read position passed in the list: the move before the
// element it reaches next. The lists are linked forward only, so the stream
// keeps them as it goes.
struct TMovesPassed {
  const TJobElement* any = nullptr;
  const TJobElement* notPenUpAtOrigin = nullptr;  // the one that places X and Y when PA00 is on
};

struct TStreamState {
  TJobElement* readPos = nullptr;
  TJobElement* current = nullptr;
  TJobElement* previous = nullptr;
  // The last move delivered since the rewind: the 2-D stream's position.
  TJobElement* lastMove = nullptr;
  TJobElement* bookmark = nullptr;
  int32_t bookmarkCode = 0;
  TMovesPassed passed;
  TMovesPassed passedBeforeCurrent;
  TMovesPassed passedBeforePrevious;
  TMovesPassed passedBeforeBookmark;
  // Where the pen-down move or arc delivered last starts, when no move
  // delivered before it took the machine there.
  bool startUndelivered = false;
  int32_t undeliveredStart[2] = {};
  TOffsetSlot slots[kOffsetSlots + 1] = {};
  int32_t activeSlot = 0;
};
TStreamState gStream;


bool ToolSwitchedOff(const TJobElement& e) {
  return e.tool >= 1 && e.tool <= kMaxTool && Param(param::WA1 + e.tool - 1) == 0;
}

// Arc elements go to controllers that cut arcs, on equal scales; otherwise
// the straight moves between them go instead.
bool PassedOver(int32_t type) {
  const bool arc = type == etArcBegin || type == etArcEnd;
  return arc && !(gControllerVersion >= kArcFirmware && gScaleX == gScaleY);
}

// The read position when the list ran out: the rest of a large file, converted now.
void RefillReadPosition() {
  while (gStream.readPos == nullptr && gJobWalk.depth == 0 && ConversionContinues()) {
    gStream.readPos = ConvertAhead();
  }
}

void NotePassed(const TJobElement& e) {
  if (!IsMoveElement(e)) return;
  gStream.passed.any = &e;
  if (!IsPenUpAtOrigin(e)) gStream.passed.notPenUpAtOrigin = &e;
}

// The read position back at the head of the main list. The stream hands
// out chords one by one and keeps pointers to them: packed arcs are unpacked
// first. Without the memory for that it reads nothing of the main list (a
// run never gets here then: its start unpacks first and refuses).
void ReadFromListHead() {
  gStream.readPos = JobListHead(kMainList);
  gStream.passed = {};
  if (!UnpackAllArcs()) {
    ShowError(kOutOfMemoryError, 0, nullptr);
    gStream.readPos = nullptr;
  }
}

// Advances past an element; the list's end may still hold unconverted file.
void Advance() {
  NotePassed(*gStream.readPos);
  gStream.readPos = gStream.readPos->next;
  RefillReadPosition();
}

void Deliver(TStreamElement& out, TJobElement* e) {
  out.tool = e->tool;
  out.line = e->line;
  gStream.previous = gStream.current;
  gStream.current = e;
  gStream.passedBeforePrevious = gStream.passedBeforeCurrent;
  gStream.passedBeforeCurrent = gStream.passed;
  NotePassed(*e);
  gStream.readPos = e->next;
  if (IsMoveElement(*e)) gStream.lastMove = e;
}

void SetPlain(TStreamElement& out, const TJobElement& e) {
  out.type = ElementType(e);
  out.x = TruncateToInt32(e.value1);
  out.y = out.z = out.u = 0;
  out.penUp = 0;
}

void SetArc(TStreamElement& out, const TJobElement& e, int32_t x, int32_t y, int32_t z, int32_t u) {
  out.type = ElementType(e);
  out.x = x;
  out.y = y;
  out.z = z;
  out.u = u;
  out.penUp = IsPenUpElement(e) ? 1 : 0;
}

int32_t ArcAngle(const TJobElement& e) { return RoundHalfAway((e.value4 + 0.0000005) * 1000000.0); }

void SetSpeeds(TStreamElement& out, const TJobElement& e) {
  out.type = etSpeeds;
  out.x = RoundHalfAway(e.value1 * 1000.0);
  out.y = RoundHalfAway(e.value2 * 1000.0);
  out.z = RoundHalfAway(e.value3 * 1000.0);
  out.u = 0;
  out.penUp = 0;
}

// The 2-D move formulas of one X, Y, Z in file units.
void SetMove2D(TStreamElement& out, double x, double y, double z) {
  const double factor = JobFileUnitFactor();
  const double baseX = Param(param::UX) + static_cast<double>(gCopyIndexX) * Param(param::NUDIFFX);
  const double baseY = Param(param::UY) + static_cast<double>(gCopyIndexY) * Param(param::NUDIFFY);
  out.x = RoundHalfAway(baseX + (x - gJobOriginX) * gScaleX / factor * 1000.0);
  out.y = RoundHalfAway(baseY + (y - gJobOriginY) * gScaleY / factor * 1000.0);
  out.z = RoundHalfAway(CorrectZForJobTool(Param(param::UZ)) + z * gScaleZ / factor * 1000.0);
}

// The move before the element at the read position that places X and Y
// (PA00 makes a pen-up move to the origin Z-only); nullptr when there is none.
const TJobElement* MoveBefore() {
  return Param(param::PA00) != 0 ? gStream.passed.notPenUpAtOrigin : gStream.passed.any;
}

// A pen-down move or arc starts where the move before it in the list ended,
// or, for the first, at the builder's start position, which the builder
// gives no plunge point. When that move was not the one delivered last (a
// switched-off tool's), or there is none, no delivered move took the machine
// to the start: the stream notes where it is.
void NoteUndeliveredStart(const TJobElement& e) {
  const int32_t type = ElementType(e);
  const bool startsPath = (IsMoveElement(e) || type == etArcBegin) && !IsPenUpElement(e);
  const TJobElement* before = startsPath ? MoveBefore() : nullptr;
  gStream.startUndelivered = startsPath && (before == nullptr || before != gStream.lastMove);
  if (!gStream.startUndelivered) return;
  TStreamElement start{};
  if (before != nullptr) {
    SetMove2D(start, before->value1, before->value2, before->value3);
  } else {
    SetMove2D(start, gBuilder.start[0], gBuilder.start[1], 0.0);
  }
  gStream.undeliveredStart[0] = start.x;
  gStream.undeliveredStart[1] = start.y;
}

void DeliverMove2D(TStreamElement& out, TJobElement* e) {
  const bool pa00 = Param(param::PA00) != 0;
  out.type = ElementType(*e);
  out.penUp = IsPenUpElement(*e) ? 1 : 0;
  out.u = 0;
  if (e->next == nullptr && e->value1 == 0.0 && e->value2 == 0.0 && e->value3 == 0.0) {
    // A final return to the origin stays where the job ended: at the last
    // move, whatever speeds or spindle elements came after it.
    const TJobElement* before = gStream.lastMove != nullptr ? gStream.lastMove : e;
    SetMove2D(out, before->value1, before->value2, before->value3);
    if (pa00) out.x = out.y = -1;
  } else if (e->value1 == 0.0 && e->value2 == 0.0 && pa00 && IsPenUpElement(*e)) {
    const double factor = JobFileUnitFactor();
    out.x = out.y = -1;
    out.z = RoundHalfAway(CorrectZForJobTool(Param(param::UZ)) + e->value3 * gScaleZ / factor * 1000.0 + 0.5);
  } else {
    SetMove2D(out, e->value1, e->value2, e->value3);
  }
  if (out.type == etMoveXY) out.z = 0;
}

TOffsetSlot* SlotOf(const TJobElement& e) {
  return e.tool >= 1 && e.tool <= kOffsetSlots ? &gStream.slots[e.tool] : nullptr;
}

void StoreOffset(const TJobElement& e) {
  if (TOffsetSlot* slot = SlotOf(e)) {
    *slot = {TruncateToInt32(e.value1), TruncateToInt32(e.value2), TruncateToInt32(e.value3),
             TruncateToInt32(e.value4)};
  }
}

void SelectOffset(const TJobElement& e) {
  if (SlotOf(e) != nullptr) gStream.activeSlot = e.tool;
}

void DeliverMove3D(TStreamElement& out, const TJobElement& e) {
  WalkMove(e);
  TOffsetSlot offset{0, 0, 0, 0};
  if (gStream.activeSlot != 0) offset = gStream.slots[gStream.activeSlot];
  const double baseX = Param(param::UX) + static_cast<double>(gCopyIndexX) * Param(param::NUDIFFX) + offset.x;
  const double baseY = Param(param::UY) + static_cast<double>(gCopyIndexY) * Param(param::NUDIFFY) + offset.y;
  out.x = RoundHalfAway(baseX + (gJobWalk.x - gJobOriginX) * gScaleX);
  out.y = RoundHalfAway(baseY + (gJobWalk.y - gJobOriginY) * gScaleY);
  const int64_t zeroZ = int64_t{Param(param::UZ)} + offset.z;
  out.z = RoundHalfAway(CorrectZForJobTool(static_cast<int32_t>(zeroZ)) + gJobWalk.z * gScaleZ);
  out.u = TruncateToInt32(static_cast<double>(Param(param::X4U)) + offset.u + gJobWalk.u);
  if (ElementType(e) == etMoveXY) out.z = 0;
  out.type = (e.flags & kAxisMaskBits) == 0 ? etNoAxes : ElementType(e);
  out.penUp = IsPenUpElement(e) ? 1 : 0;
}

int32_t ArcValue(double v, double scale) { return v == -1.0 ? -1 : RoundHalfAway(v * scale); }

}  // namespace

void UpdateJobScales() {
  gScaleX = Param(param::SX) * 0.001;
  gScaleY = Param(param::SY) * 0.001;
  gScaleZ = Param(param::SZ) * 0.001;
}

void RewindJob() {
  ReadFromListHead();
  gStream.lastMove = nullptr;
  gStream.startUndelivered = false;
  gJobWalk.list = kMainList;
  gJobWalk.depth = 0;
}

bool IsToolUsed(int32_t n) { return n >= 0 && n <= kMaxTool && gBuilder.toolUsed[n] != 0; }

bool NextJobElement(TStreamElement& out) {
  RefillReadPosition();
  while (gStream.readPos != nullptr && ToolSwitchedOff(*gStream.readPos)) Advance();

  while (gStream.readPos != nullptr) {
    TJobElement* e = gStream.readPos;
    const int32_t type = ElementType(*e);
    if (PassedOver(type)) {
      Advance();
      continue;
    }
    switch (type) {
      case etSpeeds:
        SetSpeeds(out, *e);
        break;
      case etArcBegin: {
        const double factor = JobFileUnitFactor();
        SetArc(out, *e, RoundHalfAway(e->value1 * gScaleX / factor * 1000.0),
               RoundHalfAway(e->value2 * gScaleY / factor * 1000.0), ArcAngle(*e), 0);
        break;
      }
      case etArcEnd:
        SetArc(out, *e, 0, 0, 0, 0);
        break;
      case etMoveXY:
      case etAxisMove:
        // Whether this is the list's last element is known only once the
        // rest of a large file has been converted.
        if (e->next == nullptr && gJobWalk.depth == 0 && ConversionContinues()) ConvertAhead();
        DeliverMove2D(out, e);
        break;
      default:
        SetPlain(out, *e);
        break;
    }
    NoteUndeliveredStart(*e);
    Deliver(out, e);
    return true;
  }
  ReadFromListHead();
  return false;
}

bool UndeliveredPathStart(int32_t& x, int32_t& y) {
  if (!gStream.startUndelivered) return false;
  x = gStream.undeliveredStart[0];
  y = gStream.undeliveredStart[1];
  return true;
}

bool NextJobElement3D(TStreamElement& out) {
  for (;;) {
    RefillReadPosition();
    TJobElement* e = gStream.readPos;
    if (e != nullptr && ElementType(*e) == etCallSubprogram) {
      TJobElement* head = EnterSubprogram(e);
      gStream.readPos = head != nullptr ? head : e->next;
      continue;
    }
    if (e != nullptr && ElementType(*e) == etCoordMode) gJobWalk.absolute = e->value1 == 1.0;

    bool passedOver = false;
    while (gStream.readPos != nullptr && gStream.readPos->tool != 0 && ToolSwitchedOff(*gStream.readPos)) {
      // Elements of a switched-off tool still move the walk and set the offsets.
      const TJobElement& skipped = *gStream.readPos;
      switch (ElementType(skipped)) {
        case etCoordMode:
          gJobWalk.absolute = skipped.value1 == 1.0;
          break;
        case etZeroOffsetDefine:
          StoreOffset(skipped);
          break;
        case etZeroOffsetSelect:
          SelectOffset(skipped);
          break;
        case etAxisMove:
          WalkMove(skipped);
          break;
        default:
          break;
      }
      Advance();
      passedOver = true;
    }
    if (passedOver) continue;

    if (e == nullptr) {
      TJobElement* next = nullptr;
      if (LeaveSubprogram(next)) {
        gStream.readPos = next;
        continue;
      }
      ReadFromListHead();
      return false;
    }

    const int32_t type = ElementType(*e);
    if (PassedOver(type)) {
      Advance();
      continue;
    }
    switch (type) {
      case etSpeeds:
        SetSpeeds(out, *e);
        break;
      case etArcBegin:
        SetArc(out, *e, ArcValue(e->value1, gScaleX), ArcValue(e->value2, gScaleY), ArcValue(e->value3, gScaleZ),
               ArcAngle(*e));
        break;
      case etArcEnd:
        SetArc(out, *e, 0, 0, 0, 0);
        break;
      case etMoveXY:
      case etAxisMove:
        DeliverMove3D(out, *e);
        break;
      case etZeroOffsetDefine:
        StoreOffset(*e);
        SetPlain(out, *e);
        break;
      case etZeroOffsetSelect:
        SelectOffset(*e);
        SetPlain(out, *e);
        break;
      default:
        SetPlain(out, *e);
        break;
    }
    Deliver(out, e);
    return true;
  }
}

int32_t MarkJobElement(int32_t code) {
  switch (code) {
    case 0:
      gStream.bookmark = nullptr;
      break;
    case 1:
      gStream.bookmark = gStream.previous;
      gStream.passedBeforeBookmark = gStream.passedBeforePrevious;
      break;
    case 2:
      if (gStream.bookmark != nullptr) {
        gStream.readPos = gStream.bookmark;
        gStream.passed = gStream.passedBeforeBookmark;
      }
      break;
    case 3:
      return gStream.bookmarkCode;
    default:
      break;
  }
  gStream.bookmarkCode = code;
  return code;
}

void ComputeStartPosition() {
  bool absolute = true;
  for (TJobElement* e = gStream.readPos; e != nullptr && !IsMoveElement(*e); e = e->next) {
    if (ElementType(*e) == etCoordMode) absolute = e->value1 == 1.0;
  }
  gJobWalk.absolute = absolute;
  if (absolute) {
    gJobWalk.x = TruncateToInt32((gMachinePos[0] - Param(param::UX)) / gScaleX + gJobOriginX);
    gJobWalk.y = TruncateToInt32((gMachinePos[1] - Param(param::UY)) / gScaleY + gJobOriginY);
    gJobWalk.z = TruncateToInt32((gMachinePos[2] - CorrectZForJobTool(Param(param::UZ))) / gScaleZ);
    gJobWalk.u = static_cast<int32_t>(int64_t{gMachinePos[3]} - Param(param::X4U));
  } else {
    gJobWalk.x = gJobWalk.y = gJobWalk.z = gJobWalk.u = 0;
  }
  for (TOffsetSlot& slot : gStream.slots) slot = {0, 0, 0, 0};
  gStream.activeSlot = 0;
}

void ResetJobStream() {
  gStream = TStreamState{};
  gCopyIndexX = gCopyIndexY = 0;
  UpdateJobScales();
}
