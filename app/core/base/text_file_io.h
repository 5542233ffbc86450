// Reading and saving the program's own text files (parameters, key bindings,
// macros): whole lines in, CR LF out, and saves that never leave half a file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Reads a text file line by line. Lines are returned whole, however long,
// without their LF or CR LF; a last line without a line break is a line too.
// The reader keeps no buffer of its own, so a second reader on the same
// stream continues where the first one stopped.
class TTextLineReader {
 public:
  explicit TTextLineReader(std::FILE* file) : file_(file) {}
  // False at the end of the file (line is then empty).
  bool Next(std::string& line);

 private:
  std::FILE* file_;
};

// The program's own file with this extension: the program path (upper-case
// name, ".../TORVIK") with ext appended after a dot.
std::string ProgramFileName(const char* ext);

// Opens an existing regular file for reading, ignoring the case of its name;
// nullptr when there is none.
std::FILE* OpenForReading(const std::string& path);

// Saves text as the file at path (its name's case resolved as for every
// program file), each LF written as CR LF. The text goes to tempPath (beside
// it) first and is renamed over the old file only when it was written and
// flushed cleanly, so the old file stays whole on any failure. The platform
// writes it (platform::ReplaceFileBytes): a link or a file that shares its
// data with another name in either place is never written through. False
// when the file could not be written; nothing is reported.
bool SaveTextFile(const std::string& path, const std::string& tempPath, std::string_view text);

// Deletes path when it is an ordinary file (never what a link points to).
void DeleteRegularFile(const std::string& path);
