// The records of a log or trace of the program's (the session log, the
// protocol trace) that could not be written: never dropped without a word.
#pragma once

#include <cstdint>
#include <string>

class TLostRecords {
 public:
  // what names the file in the messages ("session log", "protocol trace").
  explicit TLostRecords(const char* what) : what_(what) {}

  // A record for path could not be written. The first of a run of them is
  // said on standard error, once; the rest are counted.
  void Lost(const std::string& path);
  // Before a record is written: what a record written first must say of the
  // records lost since the last one written ("" when none was).
  std::string GapNote() const;
  // The records (and the gap note) reached the file: the count starts again.
  void Written() { lost_ = 0; }
  // Forgets the count (a new file is started).
  void Reset() { lost_ = 0; }

 private:
  const char* what_;
  int32_t lost_ = 0;
};
