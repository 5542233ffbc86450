// The two language-file formats, read from their bytes: LNG (Windows-1252
// text) and LNG2 (UTF-16 little endian), each with one section per language
// of lines "[name]" and entry lines "table index "text"".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TLanguageFileKind { Lng, Lng2 };

// A line is read in pieces of at most this many characters (LNG) or UTF-16
// units (LNG2); a longer line counts as several lines.
inline constexpr std::size_t kLngPieceChars = 189;
inline constexpr std::size_t kLng2PieceUnits = 499;
// Language files replace the entries of tables 1..9; table 0 stays built in.
inline constexpr int32_t kFirstLoadableTable = 1;

// The lines of a language file, without their line ends (LF or CR LF). A last
// line without a line end is a line too; a line ends at a NUL character. LNG
// lines stay Windows-1252; LNG2 lines come as UTF-8 (unpaired surrogates as
// U+FFFD) without the byte-order mark that may begin the file.
class TLanguageFileLines {
 public:
  // bytes must outlive the reader; a line lives until the next call.
  TLanguageFileLines(TLanguageFileKind kind, std::string_view bytes);
  // False at the end of the file.
  bool Next(std::string_view& line);

 private:
  char16_t Unit(std::size_t index) const;
  // Finds the end of the line that starts at pos_.
  void StartLine();

  TLanguageFileKind kind_;
  std::string_view bytes_;
  // Positions count bytes (LNG) or UTF-16 units (LNG2).
  std::size_t size_;
  std::size_t pos_ = 0;         // start of the next piece
  std::size_t contentEnd_ = 0;  // end of the current line without its line end
  std::size_t nextLine_ = 0;    // start of the line after it
  bool inLine_ = false;
  std::string utf8_;
};

// The name of a section line: after "[" up to the first "]", or without one
// up to the first blank; nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line);

struct TLanguageEntry {
  int32_t table;
  int32_t index;
  std::string_view text;
};
// An entry line: table number, blanks or tabs, index, then the text between
// the next two double quotes; what follows them is ignored. In LNG the line
// may begin with blanks or tabs and a number must start its word ("1a" is 1,
// "a1" no number); in LNG2 the line begins with the table number and a
// number is the first digits of its word ("a1" is 1). Whether table and
// index exist is left to the caller; nullopt for any other line.
std::optional<TLanguageEntry> ParseEntryLine(TLanguageFileKind kind, std::string_view line);

// The section names of a file in UTF-8, in file order, at most limit of them.
std::vector<std::string> ReadSectionNames(TLanguageFileKind kind, std::string_view bytes, std::size_t limit);
// Hands each entry of section number `section` (counted from 0) to store, in
// file order, its text in the file's encoding (Windows-1252 for LNG, UTF-8 for
// LNG2); entries of tables outside 1..9 or above a table's highest index are
// skipped. No such section: no entry.
using TLanguageEntrySink = std::function<void(const TLanguageEntry& entry)>;
void ReadSection(TLanguageFileKind kind, std::string_view bytes, int32_t section, const TLanguageEntrySink& store);
