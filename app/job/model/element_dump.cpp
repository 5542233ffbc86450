// Text listing of the element lists.
#include "job/model/element_dump.h"

#include <charconv>
#include <cstdio>

#include "job/model/element_pool.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/model/packed_arcs.h"

namespace {

void AppendNumber(std::string& out, double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  std::string_view number(text, static_cast<std::size_t>(result.ptr - text));
  // Small negatives such as -0.00001 round to "-0.0000"; dropping the sign keeps listings of equal
  // geometry identical.
  if (number == "-0.0000") number = "0.0000";
  out.append(number);
}

void AppendInt(std::string& out, long long value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendExtent(std::string& out, const char* name, double low, double high) {
  out += ' ';
  out += name;
  out += "=[";
  AppendNumber(out, low);
  out += ", ";
  AppendNumber(out, high);
  out += ']';
}

}  // namespace

// Walks the main list and then each subprogram list, writing an element as one line. Empty lists
// leave no trace, and the count and extents line is written even for an empty job.
std::string DumpJobElements() {
  std::string out;
  for (int32_t list = kMainList; list <= kSubprogramCount; ++list) {
    int32_t index = 0;
    const auto dump = [&](const TJobElement& e) {
      out += list == kMainList ? "main" : "sub";
      if (list != kMainList) AppendInt(out, list);
      out += ' ';
      // Counts lines, not stored nodes, and restarts with each list: a packed arc of five chords
      // takes five numbers.
      AppendInt(out, index++);
      out += " type=";
      AppendInt(out, ElementType(e));
      out += " mask=";
      AppendInt(out, (e.flags & kAxisMaskBits) >> kAxisMaskShift);
      out += IsPenUpElement(e) ? " up" : " down";
      out += " tool=";
      AppendInt(out, e.tool);
      out += " line=";
      AppendInt(out, e.line);
      for (double v : {e.value1, e.value2, e.value3, e.value4}) {
        out += ' ';
        AppendNumber(out, v);
      }
      out += '\n';
    };
    // A packed arc as the chords it stands for.
    for (const TJobElement* e = JobListHead(list); e != nullptr; e = e->next) VisitUnpacked(*e, dump);
  }
  out += "count=";
  // This is the builder's running count over all lists, not a sum of the lines above.
  AppendInt(out, gElementCount);
  AppendExtent(out, "x", gJobExtents.minX, gJobExtents.maxX);
  AppendExtent(out, "y", gJobExtents.minY, gJobExtents.maxY);
  out += '\n';
  return out;
}

bool JobListLinksConsistent() {
  for (int32_t list = kMainList; list <= kSubprogramCount; ++list) {
    // A list holds at most every element handed out; more steps mean a cycle.
    std::size_t steps = JobElementPool().LiveCount();
    const TJobElement* last = nullptr;
    for (const TJobElement* e = JobListHead(list); e != nullptr; e = e->next) {
      // With three live elements the fourth step finds steps at 0 and stops, so a cycle cannot
      // hang the check.
      if (steps-- == 0) return false;
      last = e;
    }
    // For an empty list last is still nullptr, so its tail has to be nullptr too.
    if (JobListTail(list) != last) return false;
  }
  return true;
}
