// The element lists of a converted job: the main list and the subprogram
// lists 1..20, each linked forward with its tail kept, and the append, insert
// and unlink operations on them. List number 0 always names the main list.
#pragma once

#include <cstdint>

#include "job/model/job_element.h"

inline constexpr int32_t kSubprogramCount = 20;
inline constexpr int32_t kMainList = 0;

// Head of list n: 0 the main list, 1..20 a subprogram; nullptr for an empty
// list or a number outside 0..20.
TJobElement* JobListHead(int32_t list);
TJobElement* JobListTail(int32_t list);
// Head of subprogram n (1..20); nullptr otherwise, also for 0, so that a call
// of subprogram 0 finds an empty list and never the main list.
TJobElement* SubprogramHead(int32_t n);

// The list the builder appends to.
extern int32_t gCurrentList;
// Elements appended since the last reset (post passes lower it when they remove).
extern int32_t gElementCount;

// Appends to the current list: flags are type word | pen-up bit | 0x4000;
// line is gSourceLine. When memory runs out, error 14 is shown (once per
// conversion: the conversion is aborted) and nothing is appended; the count
// advances all the same. Returns the element or nullptr.
TJobElement* AppendElement(uint32_t typeWord, double value1, double value2, double value3, double value4,
                           bool penUp, int32_t tool);

// Appends the run first .. last of count elements to the current list as
// count appends of AppendElement would: first follows the tail, last ends the
// list. The links inside the run are the caller's (they may be written later,
// before anything reads the list).
void AppendElementRun(TJobElement* first, TJobElement* last, int32_t count);

// A new element, a copy of model's fields, linked into the main list after
// pos; nullptr when memory ran out (error 14 shown).
TJobElement* InsertElementAfter(TJobElement* pos, const TJobElement& model);
// The main list's tail was, and is no more, the last element: now, linked
// after it by the caller.
void MainListTailMoved(const TJobElement* was, TJobElement* now);
// Unlinks the element after previous (the head when previous is nullptr)
// from the main list and releases it.
void RemoveElementAfter(TJobElement* previous);

// Frees every element of every list; all lists empty, current list main.
void FreeJobLists();
