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
// The same for a file of the program's own (beside the program: its
// parameters, tools, key bindings, macros, machine list, texts): only a
// regular file at its place is read, also one with a second name (a backup
// made with hard links), which is read as it stands; a symbolic link there
// is never followed nor read (platform::OpenOwnFile).
std::FILE* OpenOwnFile(const std::string& path);
bool OwnFileExists(const std::string& path);
// The extensions of the program's own files beside it (ProgramFileName)
// that it reads: its parameters and their templates, tools, the one-shot
// import, key bindings, macros, texts, the machine list.
inline constexpr const char* kProgramReadFileExtensions[] = {"TPI", "TTI", "TPW",  "TTW", "TPJ", "KEY",
                                                            "KEYS", "MAC", "LNG", "LNG2", "MAT"};
// The saves' temporary, never read.
inline constexpr const char* kProgramTemporaryExtension = "$$$";
// Removes a symbolic link at the saves' temporary; whatever else lies
// there stays (platform::RemoveLinkAtOwnFile).
void RemoveLinksAtProgramFiles();
// The start's judge of the files it reads: where something lies at one of
// their names that is no file the program can read (a link, a folder, a
// FIFO, a device, a way out of the Windows root, a file it may not open),
// the German message that names the file and what lies there, and that the
// program does not start; empty where each is a file or missing. A session
// never runs on defaults or a template because a file that is there was
// refused: the start shows this in a window and ends.
std::string ProgramFilesRefusal();
// A parameter, tool or macro file: the program's own (OpenOwnFile) where it
// lies in the program's folder (the program's files, a machine's files
// beside them), a job's where the job is (OpenForReading).
std::FILE* OpenParamFile(const std::string& path);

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
