// The element lists of a converted job.
#include "job/model/job_lists.h"

#include "core/base/error_messages.h"
#include "job/model/chord_fill.h"
#include "job/model/chord_runs.h"
#include "job/model/conversion_state.h"
#include "job/model/element_pool.h"
#include "job/model/packed_arcs.h"

// Builds and edits the singly linked lists that hold a converted job. Appends go to the list
// gCurrentList names, while inserting, removing and moving the tail work on the main list only.
// Elements come from the shared pool, so a list owns no memory itself and its pointers are valid
// only until the pool takes the storage back. Each edit must leave the tail on the last element,
// because the next append links there without walking the list.
int32_t gCurrentList = kMainList;
int32_t gElementCount = 0;

namespace {

// Slot 0 is the main list; each list keeps its own tail, so the main list
// goes on where it stopped after a subprogram was built.
struct TJobList {
  TJobElement* head = nullptr;
  TJobElement* tail = nullptr;
};
TJobList gLists[kSubprogramCount + 1];

bool ValidList(int32_t list) { return list >= 0 && list <= kSubprogramCount; }

void ReportOutOfMemory() {
  if (!gConvertAbort) ShowError(kOutOfMemoryError, 0, nullptr);
}

// Called for every element of a job: the pool's common case stays inline.
[[gnu::always_inline]] inline TJobElement* NewElement() {
  TJobElement* element = JobElementPool().Allocate();
  if (element == nullptr) ReportOutOfMemory();
  return element;
}

// A list number outside 0..20 falls back to the main list, so an append cannot index past gLists.
TJobList& CurrentList() { return gLists[ValidList(gCurrentList) ? gCurrentList : kMainList]; }

void LinkAtEnd(TJobList& list, TJobElement* first, TJobElement* last) {
  last->next = nullptr;
  // An empty tail marks an empty list, so head and tail must be cleared together.
  if (list.tail == nullptr) {
    list.head = first;
  } else {
    list.tail->next = first;
  }
  list.tail = last;
}

}  // namespace

TJobElement* JobListHead(int32_t list) { return ValidList(list) ? gLists[list].head : nullptr; }
TJobElement* JobListTail(int32_t list) { return ValidList(list) ? gLists[list].tail : nullptr; }

TJobElement* SubprogramHead(int32_t n) { return n >= 1 && n <= kSubprogramCount ? gLists[n].head : nullptr; }

TJobElement* AppendElement(uint32_t typeWord, double value1, double value2, double value3, double value4,
                           bool penUp, int32_t tool) {
  TJobElement* element = NewElement();
  // Without the abort every later element of the file would show the message again.
  if (element == nullptr) gConvertAbort = 1;
  if (element != nullptr) {
    element->flags = static_cast<uint16_t>(typeWord | kElementMark | (penUp ? kPenUpFlag : 0u));
    element->value1 = value1;
    element->value2 = value2;
    element->value3 = value3;
    element->value4 = value4;
    element->tool = static_cast<int16_t>(tool);
    element->line = gSourceLine;
    LinkAtEnd(CurrentList(), element, element);
  }
  ++gElementCount;
  return element;
}

void AppendElementRun(TJobElement* first, TJobElement* last, int32_t count) {
  LinkAtEnd(CurrentList(), first, last);
  gElementCount += count;
}

TJobElement* InsertElementAfter(TJobElement* pos, const TJobElement& model) {
  TJobElement* element = NewElement();
  if (element == nullptr) return nullptr;
  *element = model;
  element->next = pos->next;
  // Only the main list's tail is corrected here, so pos must lie in the main list.
  if (pos->next == nullptr) gLists[kMainList].tail = element;
  pos->next = element;
  return element;
}

void MainListTailMoved(const TJobElement* was, TJobElement* now) {
  if (gLists[kMainList].tail == was) gLists[kMainList].tail = now;
}

void RemoveElementAfter(TJobElement* previous) {
  TJobList& list = gLists[kMainList];
  TJobElement* const element = previous != nullptr ? previous->next : list.head;
  if (element == nullptr) return;
  if (previous != nullptr) {
    previous->next = element->next;
  } else {
    list.head = element->next;
  }
  // Removing the only element leaves previous null, which empties the tail as well as the head.
  if (list.tail == element) list.tail = previous;
  JobElementPool().Release(element);
}

void FreeJobLists() {
  // Chord work ends before ReleaseAll, since links inside an appended run may be written late and
  // must not reach released elements.
  FinishChordFills();
  ForgetChordRuns();
  ForgetPackedArcs();
  JobElementPool().ReleaseAll();
  for (TJobList& list : gLists) list = TJobList{};
  gCurrentList = kMainList;
}
