// Parameter-change lines in the protocol trace, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/base/ms_clock.h"
#include "core/base/protocol_trace.h"
#include "core/params/param_change_log.h"
#include "core/tests/param_files_fixture.h"

namespace {

using ParamChangeLogTest = ParamFilesTest;

// Pins the text LogParamChange puts into the protocol trace, and that nothing is written while the
// trace is off. Notes() strips the record frame so that a table of cases can compare label and
// values alone; a second test then compares the whole file, running number and clock included.
TEST_F(ParamChangeLogTest, LinesAreByteExact) {
  struct Case {
    int32_t number, oldValue, newValue;
    std::string line;  // "" = nothing traced
  };
  const Case cases[] = {
      {27, 1, 3, "Param  27 Masseinheit              3 (1)"},
      {15, 0, 2, "Param  15 COM Schnittstelle        2 (0)"},
      {16, 0, -2500, "Param  16 Nullpunkt X              -2500 (0)"},
      // Windows-1252 labels: one byte per character, padded to 25 bytes.
      {1, 10000, 250000, "Param   1 Werkst\xFC" "ckbereich MaxX    250000 (10000)"},
      {196, 0, 1, "Param 196 Nach Ref.fahrt stehenbl. 1 (0)"},
      {423, 0, 0, "Param 423 Ext.Editor                        "},
      {424, 0, 1, "Param 424 Positionsanzeige         1 (0)"},
      {425, 10, 20, "Param 425 neuer Parameter          20 (10)"},
      {426, 0, -3, "Param 426 neuer Parameter          -3 (0)"},
      {-1, 0, 7, "Param  -1 neuer Parameter          7 (0)"},
      {11, 5, 6, ""},
      {12, 0, 1, ""},
      {13, 0, 1, ""},
      {14, 0, 1, ""},
      {153, 0, 1, ""},
      {198, 0, 1, ""},
      {226, 0, 1, ""},
      {238, 0, 1, ""},
  };
  for (const Case& c : cases) {
    // Started anew for each case: Notes() reads the whole trace file, and the checks below count
    // on at most this case's one note.
    StartTrace();
    LogParamChange(c.number, c.oldValue, c.newValue);
    const auto notes = Notes();
    if (c.line.empty()) {
      EXPECT_TRUE(notes.empty()) << c.number;
    } else {
      // ASSERT ends the test when no note was written, since the next line would index an empty
      // vector.
      ASSERT_EQ(notes.size(), 1u) << c.number;
      EXPECT_EQ(notes[0], c.line);
    }
  }
}

TEST_F(ParamChangeLogTest, WholeRecordWithTraceOn) {
  StartTrace();
  // A fixed clock makes the record repeatable; it fills the second column, right-aligned to eight
  // characters.
  gMsClock = 250;
  LogParamChange(27, 1, 3);
  EXPECT_EQ(ReadProgramFile("TORVIK.PRO"),
            "--- test ---\r\n"
            "    0 :      250 :   (Param  27 Masseinheit              3 (1))\r\n");
}

TEST_F(ParamChangeLogTest, TraceOffWritesNothing) {
  // The counter is global, so it is compared with its value before the call, not with zero.
  const int32_t recordsBefore = gProtocolLineNumber;
  LogParamChange(27, 1, 3);
  EXPECT_FALSE(ProgramFileExists("TORVIK.PRO"));
  EXPECT_EQ(gProtocolLineNumber, recordsBefore);
}

}  // namespace
