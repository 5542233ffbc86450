// Test fixture of the job code: a fresh program and job state, a program
// folder of its own, scripted message boxes and a host that records what the
// loader asks of the windows.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "job/load/job_host.h"
#include "job/model/job_element.h"
#include "platform/message_box.h"
#include "testing/test_program.h"

class TRecordingJobHost final : public TJobHost {
 public:
  void SetMainCaption(const char* text) override { caption = text; }
  void ShowFileList() override { ++fileListShown; }
  void CloseFileList() override { ++fileListClosed; }
  void FitPreviewView() override { ++fits; }
  void RedrawPreview() override { ++redraws; }
  void ShowJobPicture(bool shown) override { jobPictureShown = shown; }
  bool PreviewSize(int32_t& width, int32_t& height) override {
    width = previewWidth;
    height = previewHeight;
    return true;
  }
  std::string caption;
  int32_t fileListShown = 0;
  int32_t fileListClosed = 0;
  int32_t fits = 0;
  int32_t redraws = 0;
  bool jobPictureShown = false;
  int32_t previewWidth = 400;
  int32_t previewHeight = 300;
};

// Where two long texts first differ, npos when they are equal: a readable
// failure without a diff of all their lines.
std::size_t FirstDifference(const std::string& a, const std::string& b);

class JobTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void SetParameter(int32_t number, int32_t value);
  // Writes bytes to a file in the program folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& path) const;
  // Loads the file as the job (first load) with one loader step.
  void LoadJob(const std::string& path);
  // Writes text to job.plt and loads it.
  void LoadText(const std::string& text, const std::string& name = "job.plt");
  // Converts text in data format 'format' (parameter SP) with its reader
  // alone, no loader and no post passes, to its end or abort.
  std::vector<TJobElement> ReadWithReaderAlone(int32_t format, const std::string& text);
  // The loaded job as the golden files hold it: the element dump, the listing
  // without CR, 'afterListing', the state stack and the messages.
  std::string LoadedJobText(const std::string& listing, const std::string& afterListing = "") const;
  // The job as the 3-D stream reads it from the start: type, x, y, z, u,
  // pen, tool and line of each element, a line each.
  static std::string StreamedJob();
  // Loads a large file that stops at GUPD2 (SKLF and the GUPD limits set),
  // then reads the job through the 3-D stream, which converts the rest piece
  // by piece: what the stream read right after each piece, then the element dump.
  std::string LoadInPiecesAndStream(const std::string& path);
  // The elements of the main list, in order.
  static std::vector<TJobElement> MainList();
  // Texts of the message boxes shown so far.
  std::vector<std::string> Messages() const;
  // Switches the protocol trace on; ProtocolText() reads what it holds.
  void StartTrace();
  std::string ProtocolText() const;

  platform::ScriptedMessageBoxes boxes_;
  std::optional<TTestProgram> program_;
  // The program folder, ending in a slash.
  std::string programDir_;
  TRecordingJobHost host_;
};
