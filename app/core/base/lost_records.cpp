// Records that could not be written, said once and counted.
#include "core/base/lost_records.h"

#include <cstdio>

void TLostRecords::Lost(const std::string& path) {
  if (lost_++ == 0) {
    std::fprintf(stderr, "%s: the %s cannot be written; its records are lost until it can be\n", path.c_str(),
                 what_);
  }
}

std::string TLostRecords::GapNote() const {
  if (lost_ == 0) return {};
  return std::to_string(lost_) + (lost_ == 1 ? " record" : " records") + " of the " + what_ + " could not be written";
}
