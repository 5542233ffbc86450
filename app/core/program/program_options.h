// The program's command line: the protocol trace switch, the start options
// and the job file to load at start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "-m": the main window starts minimised.
extern int32_t gStartMinimized;
// "-x": the main window cannot be closed.
extern int32_t gNoQuit;

struct TProgramOptions {
  bool protocol = false;        // "pro", "prot" or "-prot": write the protocol trace
  bool startMinimized = false;  // "-m"
  bool noQuit = false;          // "-x"
  bool noRegistry = false;      // "-reg"
  std::string jobFile;          // the other words, joined by one blank; empty = none
};

// Options are whole words, compared with their case, in any order and as
// often as given; a word that only contains an option ("part-m1.plt",
// "projects") is part of the job file's name.
TProgramOptions ParseCommandLine(const std::vector<std::string>& words);

// Splits a command line written as one text into its words: blanks and tabs
// separate them, a pair of double quotes keeps blanks inside a word and is
// removed ("C:\My Jobs\a.plt" is one word).
std::vector<std::string> SplitCommandLine(std::string_view line);

// The start of the program with these options: starts the protocol trace
// (PRO beside the program, headed by the version text), sets the flags with
// their trace notes, stores the program path in the registry unless "-reg",
// and makes the job file gJobFile. gProgramPath must be set.
void ApplyProgramOptions(const TProgramOptions& options);
// The start options off.
void ResetProgramOptions();
