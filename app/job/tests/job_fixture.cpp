// Test fixture of the job code.
#include "job/tests/job_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/params/param_files.h"
#include "core/program/core_reset.h"
#include "core/seams/job_control.h"
#include "core/seams/main_view.h"
#include "job/job_reset.h"
#include "job/load/conversion.h"
#include "job/load/job_loader.h"
#include "job/load/job_stream.h"
#include "job/model/conversion_state.h"
#include "job/model/element_dump.h"
#include "job/model/element_pool.h"
#include "job/model/job_lists.h"
#include "job/readers/reader_input.h"
#include "platform/program_files.h"

// Both global resets come first, so nothing a former test left in the parameters or the job lists
// reaches this one. SetParameter and LoadJob write straight to those globals.
void JobTest::SetUp() {
  ResetCoreState();
  ResetJobState();
  program_.emplace("torvik-job", boxes_);
  programDir_ = program_->Dir();
  InitProgramFileNames();
  SetJobHost(&host_);
}

// Undoes SetUp in reverse order: job state before core state, and program_ last, so it still
// exists while the resets run.
void JobTest::TearDown() {
  ResetJobState();
  ResetCoreState();
  program_.reset();
}

void JobTest::SetParameter(int32_t number, int32_t value) { gParamTable[number].value = value; }

// Binary mode keeps the line ends exactly as the test wrote them. The temporary stream closes at
// the end of its statement, so the bytes are on disk before the path is returned.
std::string JobTest::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::string path = programDir_ + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Returns npos only for equal texts. When one text is the start of the other, the result is the
// shorter length: "ab" against "abc" gives 2.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
  const auto [at, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return a.size() == b.size() && at == a.end() ? std::string::npos : static_cast<std::size_t>(at - a.begin());
}

// A file that cannot be opened reads as an empty string, not as a failure.
std::string JobTest::ReadFile(const std::string& path) const {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// Unlike LoadJobFile, this detects no format and runs a single convert step.
void JobTest::LoadJob(const std::string& path) {
  gJobFile = path;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();
}

void JobTest::LoadText(const std::string& text, const std::string& name) { LoadJob(WriteFile(name, text)); }

std::vector<TJobElement> JobTest::ReadWithReaderAlone(int32_t format, const std::string& text) {
  SetParameter(param::SP, format);
  gJobFile = WriteFile("job.txt", text);
  EXPECT_TRUE(OpenConversionInput());
  StartConversion();
  gReaderInit();
  // Ends when the reader returns 0 or the conversion is aborted; the call limit keeps a reader
  // that never finishes from hanging the test.
  for (int calls = 0; gReaderNext() != 0 && !gConvertAbort && calls < 10000000; ++calls) {
  }
  CloseConversionInput();
  DeleteLineEndCopy();
  return MainList();
}

// Carriage returns are dropped from the listing only; afterListing goes in unchanged.
std::string JobTest::LoadedJobText(const std::string& listing, const std::string& afterListing) const {
  std::string listingWithoutCr = listing;
  std::erase(listingWithoutCr, '\r');
  std::string text = DumpJobElements();
  text += "--- listing\n" + listingWithoutCr;
  text += afterListing;
  text += "--- state " + std::to_string(StateStackOp(soGet)) + (gJobFile.empty() ? " job dropped\n" : " job loaded\n");
  text += "--- messages\n";
  for (const std::string& message : Messages()) text += message + "\n";
  return text;
}

std::string JobTest::StreamedJob() {
  RewindJob();
  std::string read;
  TStreamElement e{};
  // Bounded: a broken list might never end.
  for (int32_t reads = 0; reads < 1000000 && NextJobElement3D(e); ++reads) {
    // The braces around penUp convert it to int32_t, since a braced list in a range-for needs one
    // common type.
    for (const int32_t v : {e.type, e.x, e.y, e.z, e.u, int32_t{e.penUp}, e.tool, e.line}) read += std::to_string(v) + ' ';
    read += '\n';
  }
  return read;
}

// Level 2 means the load stopped early; streaming to the end converts the rest and lowers it to 1.
// The dump is therefore taken after the streaming.
std::string JobTest::LoadInPiecesAndStream(const std::string& path) {
  LoadJob(path);
  EXPECT_EQ(gLargeFileLevel, 2);
  const std::string read = StreamedJob();
  EXPECT_EQ(gLargeFileLevel, 1);
  return read + DumpJobElements();
}

// The elements are copies, but their next pointers still lead into the live list and must not be
// followed after a reset.
std::vector<TJobElement> JobTest::MainList() {
  std::vector<TJobElement> elements;
  for (const TJobElement* e = JobListHead(kMainList); e != nullptr; e = e->next) elements.push_back(*e);
  return elements;
}

std::vector<std::string> JobTest::Messages() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes_.Shown()) texts.push_back(box.text);
  return texts;
}

void JobTest::StartTrace() { StartProtocolTrace(programDir_ + "TORVIK.PRO", "test"); }

std::string JobTest::ProtocolText() const { return ReadFile(programDir_ + "TORVIK.PRO"); }
