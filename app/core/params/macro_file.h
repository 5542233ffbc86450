// The macros: lists of machine commands run on events, kept in the MAC file
// of the program (or of the job when parameter MAK2P is on).
#pragma once

#include <cstdint>
#include <string>

// One macro command: the opcode and up to three values.
struct TMacroNode {
  int32_t opcode;
  int32_t a;
  int32_t b;
  int32_t c;
  TMacroNode* next;  // next command of the same macro; null at its end
};

// The events that run a macro: event n runs macro n (gMacroNumber := n).
enum TMacroEvent : int32_t {
  kSessionStartMacro = 1,
  kSessionEndMacro = 2,
  kJobStartMacro = 3,
  kJobEndMacro = 4,
  kBeforeHomingMacro = 5,
  kAfterHomingMacro = 6,
  kBeforePenDownMacro = 7,
  kAfterPenDownMacro = 8,
  kBeforePenUpMacro = 9,
  kAfterPenUpMacro = 10,
  kBeforeToolChangeMacro = 11,
  kAfterToolChangeMacro = 12,
  kChangerPutAwayMacro = 13,
  kChangerTakeUpMacro = 14,
  kBeforeToolLengthMacro = 15,
  kAfterToolLengthMacro = 16,
  kLastMacroEvent = 26,  // 17..26: the macros of tools 1..10
};
// The macro of tool 1..10.
constexpr int32_t ToolMacro(int32_t tool) { return kAfterToolLengthMacro + tool; }

constexpr int32_t kMacroListCount = 100;
constexpr int32_t kFirstMacro = 1;
constexpr int32_t kLastMacro = 99;

// Heads of macros 1..99 (index 0 stays empty); null = no commands. The lists
// own their nodes, which are allocated one by one with new.
extern TMacroNode* gMacroLists[kMacroListCount];
// Path of the macro file read last; empty when none was found.
extern std::string gMacroFile;
// Set by the macro page when it changes a list; cleared by reading and writing.
extern int32_t gMacrosChanged;

// Whether macro n (1..99) has commands.
bool MacroDefined(int32_t number);

// Appends a command at the tail of a list (0..99; other lists are ignored).
void AppendMacroNode(int32_t list, int32_t opcode, int32_t a, int32_t b, int32_t c);
// Releases the nodes of one list, respectively of all lists.
void ClearMacroList(int32_t list);
void ClearMacroLists();

// With a path (a job or parameter file is being loaded), MAK2P on and a job
// loaded: the loaded job's MAC file; otherwise <program>.MAC. When the file
// does not open, the lists stay as they are and gMacroFile is emptied.
void ReadMacroFile(const std::string& path = {});
// Writes the lists to the job's MAC file (MAK2P on and a job loaded) or to
// <program>.MAC. Commands the executor does not know keep all three values,
// so that nothing read is lost. False, after error 41, when the file cannot be
// written; the changed flag then stays set.
bool WriteMacroFile();

// No macros, no file, no changes.
void ResetMacroFile();
