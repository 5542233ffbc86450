// The mode fixture of the interpreter tests.
#include "mode_fixture.h"

#include "base/controller_state.h"
#include "step_output.h"
#include "steps/step_queue.h"

namespace tvlink_test {

// Puts the controller into a chosen mode and plays the step output by hand for the interpreter
// tests. OpenInMode empties the ring before it selects the mode, because a switch is refused while
// entries are queued. RunUntil then alternates a cycle, some output and the collection of replies,
// and Output calls the machine hook so that inputs can follow the positions.
void ModeTest::OpenInMode(int32_t mode) {
  Open();
  // The start-up's own wait entry goes out first.
  Output(tvlink::kStepRingSlots);
  if (mode == 2) tvlink::controller_state().machine_referenced = true;
  if (mode != 0) {
    ASSERT_EQ(Command("@M" + std::to_string(mode) + "\r"), "\r");
  }
}

void ModeTest::ExpectTranscript(std::initializer_list<Exchange> exchanges) {
  for (const Exchange& exchange : exchanges) {
    EXPECT_EQ(Command(exchange.line), exchange.reply) << "line " << exchange.line;
  }
}

int32_t ModeTest::Output(int32_t max_entries) {
  tvlink::StepMemory* memory = tvlink::step_memory();
  int32_t taken = 0;
  TakenEntry entry;
  while (taken < max_entries && take_entry(*memory, &entry)) {
    // A special entry carries its kind in the interval field, so the value can serve as the index
    // of its counter.
    if (entry.interval <= tvlink::kLastSpecialKind) ++specials_taken_[entry.interval];
    ++taken;
  }
  // Runs even if no entry was taken, so inputs stay in step with the positions on an empty ring
  // too.
  if (machine_) machine_();
  return taken;
}

std::string ModeTest::RunUntil(const std::function<bool()>& done, int32_t per_cycle, int32_t max_cycles) {
  std::string replies;
  // The condition is tested before each cycle, so one that already holds runs none and returns no
  // replies.
  for (int32_t i = 0; i < max_cycles && !done(); ++i) {
    Cycle();
    Output(per_cycle);
    replies += TakeReplies();
  }
  EXPECT_TRUE(done()) << "not done after " << max_cycles << " cycles";
  return replies;
}

std::string ModeTest::Queued() const { return queued_text(*tvlink::step_memory()); }

}  // namespace tvlink_test
