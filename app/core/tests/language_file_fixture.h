// Language files written into a test's program folder: LNG as Windows-1252,
// LNG2 as UTF-16 little endian, both from lines given in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "testing/core_fixture.h"

class LanguageFileTest : public CoreTest {
 protected:
  struct Lng2Form {
    bool byteOrderMark = true;
    const char* lineEnd = "\r\n";
  };
  // Each line ended by CR LF; name as it lies in the folder.
  void WriteLng(const std::vector<std::string>& lines, const std::string& name = "TORVIK.LNG") const;
  void WriteLng2(const std::vector<std::string>& lines, Lng2Form form, const std::string& name = "TORVIK.LNG2") const;
  void WriteLng2(const std::vector<std::string>& lines) const { WriteLng2(lines, Lng2Form{}); }
  // Lists the languages and loads language index, as the program does at start.
  bool Load(int32_t index) const;
};

// UTF-8 text as UTF-16 little-endian bytes.
std::string Utf16Le(const std::string& utf8);
