// The command lines of the macro opcodes in both ways of running.
#include <gtest/gtest.h>

#include <string>

#include "core/base/state_requests.h"
#include "job/runner/macros/macro_executor_steps.h"

namespace {

struct TLineCase {
  TMacroNode node;
  const char* jobLine;
  // Empty where DirectMoveLine gives no text: the speeds, dwell, input and output opcodes (20 to
  // 36) have a job line but no direct one.
  const char* directLine;
};

TEST(MacroLines, EachOpcodeGroup) {
  // With several axes the command number follows the largest signed value, and a tie goes to the
  // later axis: x -500, y 10 gives V5 because 10 is larger, and x 2, y 2, z 2 gives V6. Output 127
  // still gives a line, while 130 and -3 give none.
  const TLineCase cases[] = {
      {{1, 1000, 0, 0, nullptr}, "V4,x1000\r", "$E4,x1000\r"},
      {{2, -5, 0, 0, nullptr}, "V5,y-5\r", "$E5,y-5\r"},
      {{3, 7, 0, 0, nullptr}, "V6,z7\r", "$E6,z7\r"},
      {{4, 20, 10, 0, nullptr}, "V4,x20,y10\r", "$E4,x20,y10\r"},
      {{4, -500, 10, 0, nullptr}, "V5,x-500,y10\r", "$E5,x-500,y10\r"},
      {{4, 10, 10, 0, nullptr}, "V5,x10,y10\r", "$E5,x10,y10\r"},
      {{5, 1, 2, 0, nullptr}, "V6,x1,z2\r", "$E6,x1,z2\r"},
      {{6, 3, 2, 0, nullptr}, "V5,y3,z2\r", "$E5,y3,z2\r"},
      {{7, 3, 2, 1, nullptr}, "V4,x3,y2,z1\r", "$E4,x3,y2,z1\r"},
      {{7, 2, 2, 1, nullptr}, "V5,x2,y2,z1\r", "$E5,x2,y2,z1\r"},
      {{7, 2, 2, 2, nullptr}, "V6,x2,y2,z2\r", "$E6,x2,y2,z2\r"},
      {{8, 1, 0, 0, nullptr}, "V4,X1\r", "$E4,X1\r"},
      {{9, 2, 0, 0, nullptr}, "V5,Y2\r", "$E5,Y2\r"},
      {{10, 3, 0, 0, nullptr}, "V6,Z3\r", "$E6,Z3\r"},
      {{18, 90, 0, 0, nullptr}, "V8,u90\r", "$E8,u90\r"},
      {{19, 180, 0, 0, nullptr}, "V8,U180\r", "$E8,U180\r"},
      {{20, 3000, 0, 0, nullptr}, "G4,3000\rG5,3000\rG6,3000\rG8,3000\r", ""},
      {{30, 500, 0, 0, nullptr}, "W500\r", ""},
      {{31, 7, 0, 0, nullptr}, "I7\r", ""},
      {{32, 7, 0, 0, nullptr}, "I-7\r", ""},
      {{35, 5, 0, 0, nullptr}, "Q5,1\r", ""},
      {{36, 127, 0, 0, nullptr}, "Q127,0\r", ""},
      {{35, 130, 0, 0, nullptr}, "", ""},
      {{35, -3, 0, 0, nullptr}, "", ""},
      {{41, 10, 0, 0, nullptr}, "", ""},
      {{77, 1, 1, 1, nullptr}, "", ""},
  };
  for (const TLineCase& c : cases) {
    EXPECT_EQ(JobModeLine(c.node), c.jobLine) << "opcode " << c.node.opcode << " a " << c.node.a;
    EXPECT_EQ(DirectMoveLine(c.node), c.directLine) << "opcode " << c.node.opcode;
  }
}

}  // namespace

// The macro page may delete or reload commands while a macro runs: the
// executor works on its own copy taken at the macro's start.
TEST(MacroLines, RunningMacroKeepsItsCommandsWhenTheListsAreCleared) {
  // The lists are global, so commands left in them would come before the two appended here.
  ClearMacroLists();
  AppendMacroNode(kJobStartMacro, 1, 1000, 0, 0);
  AppendMacroNode(kJobStartMacro, 30, 500, 0, 0);
  // FirstMacroNode takes no argument, so the macro must be selected here before the call.
  gMacroNumber = kJobStartMacro;
  const TMacroNode* running = FirstMacroNode();
  // Clearing after the pointer was taken is the point: nodes still belonging to the lists would
  // not survive it.
  ClearMacroLists();
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->a, 1000);
  ASSERT_NE(running->next, nullptr);
  EXPECT_EQ(running->next->opcode, 30);
  // The copy keeps the order and ends after the second command.
  EXPECT_EQ(running->next->next, nullptr);
}
