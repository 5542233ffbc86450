// A machine mode's list of command lines, sent one line per reply. The lines
// live in fixed slots of 40 characters (39 and the NUL) that the mode owns; an
// empty slot ends the list, so a list of n slots holds at most n - 1 lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "modes/shared/mode_steps.h"

inline constexpr int32_t kModeLineSize = 40;

class TLineList {
 public:
  // The mode's slots and the index of the line being sent.
  template <std::size_t N>
  TLineList(char (&slots)[N][kModeLineSize], int32_t& index)
      : slots_(slots), slotCount_(static_cast<int32_t>(N)), index_(index) {}

  // Every slot empty, the index at the first line.
  void Clear();
  // Appends a line; one that does not fit a slot, or finds no slot free before
  // the one that ends the list, is left out with a trace note (false).
  bool Append(const std::string& line);
  int32_t Count() const;
  const char* Line(int32_t n) const { return slots_[n]; }
  int32_t Index() const { return index_; }

  // The sender's two sub-steps. The first clears and sends the line at the
  // index and goes to waitSubStep. The second, on the reply, advances: a
  // further line goes back to sendSubStep, after the last the list is done
  // (doneSubStep). True when the reply came (LastReply is still its reply).
  void SendCurrent(TModeSteps& steps, int32_t waitSubStep);
  bool AdvanceOnReply(TModeSteps& steps, int32_t sendSubStep, int32_t doneSubStep);

 private:
  char (*slots_)[kModeLineSize];
  int32_t slotCount_;
  int32_t& index_;
};
