// The legacy path's texts, its questions and notes, its failure and its
// return file.
#include <velinst/legacy_setup.h>
#include <velinst/return_file.h>

#include <cstdarg>
#include <cstdio>
#include <map>

#include "platform/message_box.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"

namespace velinst {
namespace {

// The program's string table carries none of these ids, so the texts are
// this program's own; every user interface gets these (English) ones.
const std::map<std::uint32_t, const char*> kTexts = {
    {9728, "Brenvo Setup"},
    {4609, "The product %s is installed already. Do you want to install it again?"},
    {4610, "To activate all settings, Windows needs to be restarted.\nDo you want to restart Windows now?"},
    {4611, "Please insert the disk with the cabinet %s (%s)."},
    {4612, "The file %s is in use: it will be copied when Windows next starts."},
    {4613, "The file %s is in use: it will be deleted when Windows next starts."},
    {4614, "The file %s is in use: it will be renamed when Windows next starts."},
    {4616, "The installed file %s has a higher version and is kept."},
    {4619, "The setup is complete."},
    {4864, "You need local administrative privileges. Program aborted."},
    {4865, "Cannot copy %s to %s. Try again?"},
    {4866, "Cannot delete %s. Try again?"},
    {4867, "Cannot rename %s to %s. Try again?"},
    {4868, "Cannot read the INF file %s."},
    {4869, "Unknown option or word %s."},
    {4870, "The uninstall program of the earlier setup failed."},
    {4871, "The installation over the existing product was refused."},
    {4872, "An unexpected failure occurred."},
    {4873, "A failure occurred: %s"},
    {4874, "Cannot find the system's INF engine %s: the setup did not run."},
};

// Text beyond 1023 characters is cut off. The arguments must match the placeholders of the text,
// so strings are passed as C strings, not as std::string. An unknown id gives an empty format and
// so an empty result. The caller keeps the duty of va_end.
std::string formatted(std::uint32_t id, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, legacyText(id), args);
  return text;
}

}  // namespace

// Tests only that attributes can be read, not what they say, so a folder passes as well as a file.
bool legacyFileExists(const std::string& path) {
  return platform::WindowsFileAttributes(path) != platform::kInvalidFileAttributes;
}

// Gives an empty string rather than null for an unknown id, because formatted hands the result
// straight to vsnprintf.
const char* legacyText(std::uint32_t id) {
  const auto found = kTexts.find(id);
  return found != kTexts.end() ? found->second : "";
}

// Does nothing without a return file. Otherwise the profile starts empty and the old file is not
// read, so each call replaces the whole content: code 0 is written as "0x0", and the message is
// put in quotes.
void writeLegacyReturnFile(LegacyState& state, ErrorCode code, const std::string& message) {
  if (state.returnFile.empty()) return;
  char number[16];
  std::snprintf(number, sizeof number, "0x%x", code);
  ObsProf returnFile(state.returnFile);
  returnFile.addString("ReturnValues", "Error", number);
  returnFile.addString("ReturnValues", "Message", "\"" + message + "\"");
  // Each call sets this anew, so a later successful write clears an earlier failure. A code that
  // remains here takes precedence over the run's own result in legacySetupMain.
  state.returnFileStaleCode =
      returnFile.write() ? kErrorSuccess : settleUnwrittenReturnFile(state.returnFile, platform::LastError()).code;
}

// Does not return: it ends in a LegacyFailure that legacySetupMain turns into the exit code. With
// show off only the box is left out; the return file and the exception stay the same.
void legacyFail(LegacyState& state, ErrorCode code, bool show, std::uint32_t id, ...) {
  va_list args;
  va_start(args, id);
  const std::string text = formatted(id, args);
  va_end(args);
  // Written before the box, which waits for the user, so that the result is on disk while the box
  // is still open.
  writeLegacyReturnFile(state, code, text);
  if (show) {
    // Large enough for the longest text: 1023 characters, 20 for the error line with its eight
    // digits, and the final null make 1044.
    char box[1100];
    std::snprintf(box, sizeof box, "%s\nERROR = 0x%08x.", text.c_str(), code);
    platform::ShowMessageBox({state.caption, box, platform::MbIcon::Warning, platform::MbButtons::Ok});
  }
  throw LegacyFailure{code};
}

// With show off the answer is false without a box, which for a question means No. Loops and
// restarts that depend on a Yes therefore do not happen in a silent run.
bool legacyAsk(const LegacyState& state, bool isQuestion, bool show, std::uint32_t id, ...) {
  if (!show) return false;
  va_list args;
  va_start(args, id);
  const std::string text = formatted(id, args);
  va_end(args);
  if (isQuestion) {
    return platform::ShowMessageBox({state.caption, text, platform::MbIcon::Information, platform::MbButtons::YesNo}) ==
           platform::MbResult::Yes;
  }
  return platform::ShowMessageBox({state.caption, text, platform::MbIcon::Warning, platform::MbButtons::Ok}) ==
         platform::MbResult::Ok;
}

}  // namespace velinst
