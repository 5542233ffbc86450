// The command lines of the macro opcodes: the job-mode line of each command
// and the direct-mode move lines, with the choice of the speed set.
#include <string>

#include "job/runner/macros/macro_executor_steps.h"
#include "job/runner/send_and_wait.h"

namespace {

// Speed sets of the axes X, Y, Z and the fourth axis.
constexpr int32_t kSetX = 4;
constexpr int32_t kSetY = 5;
constexpr int32_t kSetZ = 6;
constexpr int32_t kSet4 = 8;
constexpr int32_t kHighestOutputLine = 127;

// The move of an opcode after its speed set: ",x%d,y%d" ... (upper case = absolute).
struct TMoveShape {
  int32_t set;
  std::string axes;
};

TMoveShape MoveShape(const TMacroNode& n) {
  const int32_t a = n.a;
  const int32_t b = n.b;
  const int32_t c = n.c;
  switch (n.opcode) {
    case 1: return {kSetX, Format(",x%d", a)};
    case 2: return {kSetY, Format(",y%d", a)};
    case 3: return {kSetZ, Format(",z%d", a)};
    case 4: return {a > b ? kSetX : kSetY, Format(",x%d,y%d", a, b)};
    case 5: return {a > b ? kSetX : kSetZ, Format(",x%d,z%d", a, b)};
    case 6: return {a > b ? kSetY : kSetZ, Format(",y%d,z%d", a, b)};
    case 7: {
      const int32_t set = a > b && a > c ? kSetX : (b >= a && b > c ? kSetY : kSetZ);
      return {set, Format(",x%d,y%d,z%d", a, b, c)};
    }
    case 8: return {kSetX, Format(",X%d", a)};
    case 9: return {kSetY, Format(",Y%d", a)};
    case 10: return {kSetZ, Format(",Z%d", a)};
    case moMove4: return {kSet4, Format(",u%d", a)};
    case moMoveAbs4: return {kSet4, Format(",U%d", a)};
    default: return {0, {}};
  }
}

std::string MoveLine(const char* prefix, const TMacroNode& node) {
  const TMoveShape shape = MoveShape(node);
  return std::string(prefix) + std::to_string(shape.set) + shape.axes + "\r";
}

}  // namespace

bool IsMoveOpcode(int32_t opcode) {
  return (opcode >= moMoveX && opcode <= moMoveAbsZ) || opcode == moMove4 || opcode == moMoveAbs4;
}

bool IsRelativeMove(int32_t opcode) { return opcode >= moMoveX && opcode <= moMoveXYZ; }

std::string JobModeLine(const TMacroNode& node) {
  const int32_t a = node.a;
  if (IsMoveOpcode(node.opcode)) return MoveLine("V", node);
  switch (node.opcode) {
    case moSpeed: return Format("G4,%d\rG5,%d\rG6,%d\rG8,%d\r", a, a, a, a);
    case moWait: return Format("W%d\r", a);
    case moWaitInputHigh: return Format("I%d\r", a);
    case moWaitInputLow: return Format("I-%d\r", a);
    // The named outputs (242..249) are switched through the output byte.
    // A negative number names no output line: nothing is sent.
    case moOutputOn: return a >= 0 && a <= kHighestOutputLine ? Format("Q%d,1\r", a) : std::string();
    case moOutputOff: return a >= 0 && a <= kHighestOutputLine ? Format("Q%d,0\r", a) : std::string();
    default: return {};
  }
}

std::string DirectMoveLine(const TMacroNode& node) {
  return IsMoveOpcode(node.opcode) ? MoveLine("$E", node) : std::string();
}
