// The letter the fourth axis goes by in programs and windows.
#include "core/params/fourth_axis.h"

char FourthAxisLetter(int32_t x4prog) {
  constexpr char kLetters[] = {'U', 'V', 'W', 'A', 'B', 'C'};
  return x4prog >= 0 && x4prog < static_cast<int32_t>(sizeof kLetters) ? kLetters[x4prog] : '\0';
}
