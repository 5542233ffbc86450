// The line lists of the machine modes.
#include "modes/shared/line_list.h"

#include <cstring>

#include "core/base/protocol_trace.h"

void TLineList::Clear() {
  std::memset(slots_, 0, static_cast<std::size_t>(slotCount_) * kModeLineSize);
  index_ = 0;
}

bool TLineList::Append(const std::string& line) {
  // The count is also the index of the first empty slot, where the line goes; an empty line
  // therefore leaves the list unchanged and still returns true.
  const int32_t count = Count();
  const char* refusal = nullptr;
  if (line.size() >= static_cast<std::size_t>(kModeLineSize)) {
    refusal = "Command line too long, not sent: ";
  } else if (count >= slotCount_ - 1) {
    // The last slot stays empty as the end mark, so 8 slots take 7 lines.
    refusal = "Command list full, not sent: ";
  }
  if (refusal != nullptr) {
    std::string note = refusal;
    for (char c : line) {
      if (c != '\r') note += c;
    }
    ProtocolNote(note.c_str());
    return false;
  }
  // The copy includes the NUL, so a line of 39 characters fills its slot exactly.
  std::memcpy(slots_[count], line.c_str(), line.size() + 1);
  return true;
}

int32_t TLineList::Count() const {
  int32_t count = 0;
  while (count < slotCount_ && slots_[count][0] != '\0') ++count;
  return count;
}

void TLineList::SendCurrent(TModeSteps& steps, int32_t waitSubStep) {
  steps.ClearAndSend(slots_[index_]);
  steps.GoTo(waitSubStep);
}

bool TLineList::AdvanceOnReply(TModeSteps& steps, int32_t sendSubStep, int32_t doneSubStep) {
  if (!steps.AwaitReply()) return false;
  ++index_;
  // The bound is tested before the slot is read, so a list without an empty slot ends too.
  const bool more = index_ < slotCount_ && slots_[index_][0] != '\0';
  steps.GoTo(more ? sendSubStep : doneSubStep);
  return true;
}
