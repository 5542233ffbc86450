// ResourceMgr: the process-wide table of named texts. A program asks for a
// text by name and gives its built-in default, so that a loaded text set can
// replace any message without a change to the code.
#pragma once

#include <bvc/ordered_containers.h>
#include <bvc/string.h>

#include <cstdarg>
#include <cstdint>

namespace BVC {

class FileBase;

// Text set format, one entry per line (LF or CR LF): the first word is the
// name, the rest of the line after the white space behind it is the text.
// Lines whose first word starts with "#" or ";" are comments. Trailing "," and
// ";" leave the name, trailing blanks, tabs and CRs the text. When a name
// occurs twice, the first entry counts.
class ResourceMgr {
 public:
  // Made on first use; releaseResourceMgr destroys it.
  static ResourceMgr& instance();

  ResourceMgr() = default;
  ResourceMgr(const ResourceMgr&) = delete;
  ResourceMgr& operator=(const ResourceMgr&) = delete;
  virtual ~ResourceMgr() = default;

  // The text stored under the name, else the default.
  String text(const String& name, const String& default_text) const;
  // Empties the table, then reads a text set from the device until it gives no more.
  void load(FileBase& source);
  // Loads the program's resource of that name: the file of that name in the
  // program's folder (letter case ignored). False, with the table unchanged,
  // when there is no such file or it cannot be read.
  bool loadResource(const String& name);
  std::uint32_t size() const { return texts_.size(); }

 private:
  void addLine(const char* begin, const char* end);

  _Map<String, String> texts_;  // ordered case-sensitively
};

void releaseResourceMgr();

// ResourceMgr::text from C texts.
String messageText(const char* name, const char* default_text);

// Formats the text named `name` with the arguments into one process-wide
// buffer and returns it; the next call overwrites it. A named text is used
// only when it has exactly the conversions of the default format, so a text
// set cannot make the arguments be read as something else. Formats are cut
// at 1023 characters and results at kMessageBytes - 1.
inline constexpr std::uint32_t kMessageBytes = 4096;
const char* printMessage(const char* name, const char* default_format, ...);
const char* printMessageV(const char* name, const char* default_format, va_list args);

}  // namespace BVC
