// A return file that could not be written: removed, or named as stale by
// the run's status.
#include <velinst/return_file.h>

#include <velinst/profile.h>

#include <cstdio>

#include "platform/windows_files.h"

namespace velinst {

// The code is written as eight hexadecimal digits, so 0 becomes 0x00000000, and the message is put
// in quotes. The result tells whether the file was written.
bool writeReturnValues(const BVC::FileName& path, ErrorCode code, const BVC::String& message) {
  Profile values;
  values.addString("ReturnValues", "Error", BVC::formatString("0x%08x", code));
  values.addString("ReturnValues", "Message", BVC::formatString("\"%s\"", message.text()));
  return writeProfileFile(values, path);
}

UnwrittenReturnFile settleUnwrittenReturnFile(const std::string& path, std::uint32_t writeError) {
  UnwrittenReturnFile left;
  // The result of the deletion is not needed: the attributes read afterwards show whether a file
  // is still there. They must be read after it, or a file just removed would count as stale.
  platform::DeleteWindowsFile(path);
  const std::uint32_t attributes = platform::WindowsFileAttributes(path);
  const bool earlierFile =
      attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) == 0;
  char text[1024];
  if (earlierFile) {
    // A code is set only when an old file remains, since a reader could take its contents for this
    // run's result.
    left.code = BVC::codeWithSystemError(BVERROR_FUNCTION_DENIED, writeError);
    std::snprintf(text, sizeof text,
                  "Cannot write return file '%s' (error %u), nor remove it: it holds an earlier run's code, "
                  "not this run's (0x%08x).",
                  path.c_str(), writeError, left.code);
  } else {
    // A path too long for the buffer is cut by snprintf, which still terminates the text.
    std::snprintf(text, sizeof text, "Cannot write return file '%s' (error %u): it holds no earlier code.",
                  path.c_str(), writeError);
  }
  left.text = text;
  std::fprintf(stderr, "%s\n", text);
  return left;
}

}  // namespace velinst
