// DIN/ISO lines decoded by the helper thread ahead of the reader give the
// same job, NC listing and messages as lines the reader decodes itself: over
// the boundaries of many batches, in every line-end form, at a syntax error
// far into the file and when a large file is converted piece by piece.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "job/job_install.h"
#include "job/load/job_loader.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_dump.h"
#include "job/model/job_extents.h"
#include "job/readers/din_line_ahead.h"
#include "job/readers/reader_input.h"
#include "job/tests/job_fixture.h"

namespace {

// More lines than three batches of the decoder.
constexpr int32_t kLongProgramLines = 13000;

// A long program with every kind of line the decoder tidies: comments,
// cuts at ';' and '$', blanks inside words, lower case, a decimal comma,
// line numbers, program starts; arcs in both forms, relative stretches,
// outputs and a subprogram with its calls.
std::string LongProgram(const std::string& lineEnd, int32_t badLine = 0) {
  std::string text = "%" + lineEnd + "G71 G90 G17" + lineEnd + "G98 L2" + lineEnd + "G91 G1 X1 Y1" + lineEnd + "G90" +
                     lineEnd + "G98" + lineEnd + "G0 X0 Y0 Z5" + lineEnd + "G1 Z-1 F300" + lineEnd;
  for (int32_t line = 9; line <= kLongProgramLines; ++line) {
    // Each group of nine lines starts from its own point.
    const int32_t group = line / 9;
    const int32_t x = (group % 60) * 8;
    const int32_t y = (group / 60) % 300 * 8;
    const std::string xs = std::to_string(x);
    const std::string ys = std::to_string(y);
    std::string statement;
    switch (line % 9) {
      case 0: statement = "G1 X" + xs + " Y" + ys + " (to the row)"; break;
      case 1: statement = "g3 x" + std::to_string(x + 2) + " y" + std::to_string(y + 2) + " i0 j2 ; after the cut"; break;
      case 2: statement = "G2 X " + std::to_string(x + 4) + " Y " + std::to_string(y + 4) + " R2"; break;
      case 3: statement = "G1 Y" + ys + ",5 $ cut at the dollar"; break;
      case 4: statement = "G91 G1 X0.5 Y-0.25"; break;
      case 5: statement = "G90 M70"; break;
      case 6: statement = "N" + std::to_string(line) + " G1 X" + xs + ".001 Y" + ys + ".002 M70.1"; break;
      case 7: statement = line % 900 == 7 ? "L2" : "(a comment line)"; break;
      default: statement = line % 2000 == 8 ? "%" : "G0 Z5"; break;
    }
    if (line == badLine) statement = "G1 X#1";
    text += statement + lineEnd;
  }
  return text + "G0 Z5" + lineEnd + "M30" + lineEnd;
}

std::string ExtentsText() {
  const TJobExtents& e = gJobExtents;
  std::string text;
  for (const double v : {e.minX, e.maxX, e.minY, e.maxY, e.minZ, e.maxZ, e.penUpMinZ}) text += std::to_string(v) + " ";
  return text;
}

class DinLineAheadTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    InstallJob();
    SetParameter(param::SP, dfDinIso);
    SetParameter(param::NCFENSTER, 1);
  }
  void TearDown() override {
    AllowDinLineAheadThread(true);
    JobTest::TearDown();
  }

  // The loaded job, its extents and its listing, decoded with and without the helper.
  std::string Load(const std::string& path, bool threaded) {
    AllowDinLineAheadThread(threaded);
    LoadJob(path);
    return LoadedJobText(ReadFile(gNcfFile), "--- extents " + ExtentsText() + "\n");
  }
};

TEST_F(DinLineAheadTest, TheHelperDecodesTheSameJobInEveryLineEndForm) {
  for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::Message() << "line end " << static_cast<int>(lineEnd[0]));
    const std::string path = WriteFile("long.cnc", LongProgram(lineEnd));
    const std::string alone = Load(path, false);
    ASSERT_GT(GetElementCount(), 20000);
    EXPECT_EQ(FirstDifference(Load(path, true), alone), std::string::npos);
    EXPECT_TRUE(Messages().empty());
    // A CR-only file is read from its copy, which is gone after the load.
    EXPECT_TRUE(gLineEndCopy.empty());
    EXPECT_FALSE(std::filesystem::exists(programDir_ + "long.$$$"));
  }
}

TEST_F(DinLineAheadTest, ASyntaxErrorInALaterBatchEndsTheConversionAsWithoutTheHelper) {
  const std::string path = WriteFile("bad.cnc", LongProgram("\r\n", 11000));
  const std::string alone = Load(path, false);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("G1 X#1"), std::string::npos);

  boxes_.Clear();
  EXPECT_EQ(FirstDifference(Load(path, true), alone), std::string::npos);
  // Nothing of the dropped job is read on: the next load starts afresh.
  const std::string good = WriteFile("good.cnc", LongProgram("\n"));
  EXPECT_EQ(FirstDifference(Load(good, true), Load(good, false)), std::string::npos);
}

// A large file stops at GUPD2; the stream converts the rest piece by piece,
// with the helper decoding ahead in between.
TEST_F(DinLineAheadTest, PiecesConvertedWhileTheJobRunsAreTheSame) {
  SetParameter(param::SKLF, 1);
  SetParameter(param::GUPD1, 2000);
  SetParameter(param::GUPD2, 6000);
  const std::string path = WriteFile("long.cnc", LongProgram("\n"));
  AllowDinLineAheadThread(false);
  const std::string alone = LoadInPiecesAndStream(path);
  AllowDinLineAheadThread(true);
  EXPECT_EQ(FirstDifference(LoadInPiecesAndStream(path), alone), std::string::npos);
}

// A large file stays open while its job runs, and the helper reads on. A new
// load names its file meanwhile, before the conversion is closed: the helper,
// coming to the first CR of the open file (a lone one, far into it), copies
// that file without looking at the name of the new one (a ThreadSanitizer
// build sees any sharing).
TEST_F(DinLineAheadTest, ALateLoneCrIsCopiedFromTheOpenFileWhileANewLoadNamesItsOwn) {
  SetParameter(param::SKLF, 1);
  SetParameter(param::GUPD1, 100);
  SetParameter(param::GUPD2, 200);
  std::string text;
  for (int32_t line = 0; line < 20000; ++line) text += "G1 X" + std::to_string(line % 50) + " Y1\n";
  text += "G0 Z5\r";
  for (int32_t line = 0; line < 100; ++line) text += "G1 X1 Y" + std::to_string(line) + "\r";
  const std::string path = WriteFile("late.cnc", text);
  LoadJob(path);
  ASSERT_EQ(gLargeFileLevel, 2);
  const std::string copy = programDir_ + "late.$$$";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(copy) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(std::filesystem::exists(copy));
  gJobFile = WriteFile("next.cnc", "G0 X0\n");
}

}  // namespace
