// ObsProf: reading the legacy INF layout, the add rules and the written text.
#include <velinst/obs_prof.h>

#include <velinst/number_text.h>

#include <algorithm>
#include <cctype>

#include "platform/windows_files.h"

namespace velinst {
namespace {

// The cast matters for characters above 127: a negative value passed to tolower is undefined.
char lowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// True for empty text as well. A sign or a prefix such as "0x" is not a digit, so those values
// stay strings.
bool digitsOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::unique_ptr<ObsProfItem> itemOfLine(std::string_view line) {
  const std::size_t equals = line.find('=');
  const std::size_t comma = line.find(',');
  // A comma before the first '=' means a list line, not a key: "HKLM,Key=1" is kept whole, while
  // "Key=a,b" has the key "Key". With no comma, npos is larger than any position and the test
  // passes. Spaces are not trimmed.
  if (equals == std::string_view::npos || comma < equals) return std::make_unique<ObsProfNakedItem>(std::string(line));
  std::string key(line.substr(0, equals));
  std::string value(line.substr(equals + 1));
  if (digitsOnly(value)) return std::make_unique<ObsProfIntItem>(std::move(key), readNumber(value.c_str()));
  return std::make_unique<ObsProfStringItem>(std::move(key), std::move(value));
}

}  // namespace

// Gives one piece more than there are delimiters, empty ones included: "a,,b" gives "a", "" and
// "b", and empty text gives one empty piece. Callers depend on there being a first piece.
std::vector<std::string> splitText(std::string_view text, char delimiter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t end = text.find(delimiter); end != std::string_view::npos; end = text.find(delimiter, start)) {
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

bool containsNoCase(std::string_view text, std::string_view part) {
  // For empty text the search returns end() even when the part is empty too, hence the separate
  // test: an empty part is contained in any text.
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return lowerAscii(a) == lowerAscii(b); }) != text.end() ||
         part.empty();
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // With equal lengths, being contained can only mean being equal.
  return a.size() == b.size() && containsNoCase(a, b);
}

std::string withoutQuotes(std::string text) {
  // Removes every quote, not just the outer pair.
  std::erase(text, '"');
  return text;
}

// The blank line after each section is skipped again by readText, so the text can be read back.
// Comment lines were dropped on reading and do not return.
std::string ObsProfSection::text() const {
  std::string text = "[" + name_ + "]\n";
  for (const auto& item : items_) text += item->lineText() + "\n";
  return text + "\n";
}

// A line whose whole text is already present is dropped, and the new item is freed. Lines with the
// same key but different values are both kept.
void ObsProfSection::add(std::unique_ptr<ObsProfItem> item) {
  const std::string line = item->lineText();
  const bool present = std::any_of(items_.begin(), items_.end(), [&](const auto& it) { return it->lineText() == line; });
  if (!present) items_.push_back(std::move(item));
}

// Compares addresses, not text. The section owns the item, so the pointer is dangling afterwards.
void ObsProfSection::remove(const ObsProfItem* item) {
  std::erase_if(items_, [item](const auto& it) { return it.get() == item; });
}

// The list is separate from the section, but its pointers are not owning: each is valid until its
// item is removed. Keys are compared with their case.
std::vector<const ObsProfItem*> ObsProfSection::itemsWithKey(std::string_view key) const {
  std::vector<const ObsProfItem*> found;
  for (const auto& item : items_) {
    if (item->key() == key) found.push_back(item.get());
  }
  return found;
}

bool ObsProf::read() {
  const platform::FileHandle file = platform::OpenWindowsFile(fileName_, false, platform::FileCreation::kOpenExisting);
  if (file == platform::kNoFile) return false;
  std::string bytes;
  char buffer[65536];
  for (std::int64_t count; (count = platform::ReadWindowsFile(file, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  platform::CloseWindowsFile(file);
  // With the carriage returns gone, lines can be split at '\n' alone; write puts them back.
  std::erase(bytes, '\r');
  readText(bytes);
  return true;
}

// Adds to what the profile holds already. A section header that occurs twice continues the first
// section, and lines before any header go to a section with an empty name.
void ObsProf::readText(std::string_view text) {
  std::string current;
  for (const std::string& line : splitText(text, '\n')) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // For "[Install]" the bracket is at 8, so 7 characters from position 1 give "Install".
      // Without a closing bracket the rest of the line is the name.
      current = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      // Created here so that a section without lines can still be found.
      sectionOrNew(current);
      continue;
    }
    sectionOrNew(current).add(itemOfLine(line));
  }
}

std::string ObsProf::text() const {
  std::string text;
  for (const auto& section : sections_) text += section->text();
  return text;
}

bool ObsProf::write(const std::string& path) const {
  // An empty path means the file the profile was made for.
  const std::string& target = path.empty() ? fileName_ : path;
  std::string bytes;
  for (const char c : text()) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  // An existing file marked read-only could not be replaced otherwise.
  platform::SetWindowsFileReadOnly(target, false);
  // Written whole: a reader (the system's INF engine, a caller reading the
  // return file) never meets half a file, whenever the run ends.
  return platform::WriteWindowsFileWhole(target, bytes);
}

// Exact in case. The profile keeps ownership, and the pointer stays valid when sections are added,
// since each section has its own allocation.
ObsProfSection* ObsProf::section(std::string_view name) const {
  for (const auto& section : sections_) {
    if (section->name() == name) return section.get();
  }
  return nullptr;
}

// If a key occurs several times the first one is returned; itemsWithKey gives them all. A missing
// section and a missing key both give null.
ObsProfItem* ObsProf::findItem(std::string_view sectionName, std::string_view key) const {
  const ObsProfSection* found = section(sectionName);
  if (found == nullptr) return nullptr;
  for (const auto& item : found->items()) {
    if (item->key() == key) return item.get();
  }
  return nullptr;
}

ObsProfSection& ObsProf::sectionOrNew(std::string_view name) {
  if (ObsProfSection* found = section(name)) return *found;
  sections_.push_back(std::make_unique<ObsProfSection>(std::string(name)));
  return *sections_.back();
}

void ObsProf::addNaked(std::string_view section, std::string line) {
  sectionOrNew(section).add(std::make_unique<ObsProfNakedItem>(std::move(line)));
}

void ObsProf::addInt(std::string_view section, std::string key, std::int32_t value) {
  sectionOrNew(section).add(std::make_unique<ObsProfIntItem>(std::move(key), value));
}

void ObsProf::addString(std::string_view section, std::string key, std::string value) {
  sectionOrNew(section).add(std::make_unique<ObsProfStringItem>(std::move(key), std::move(value)));
}

std::vector<std::string> ObsProf::sectionLines(std::string_view sectionName, bool sorted) const {
  // The name is split at commas there, so a list of sections works here too.
  return sectionsLines(sectionName, sorted);
}

std::vector<std::string> ObsProf::sectionsLines(std::string_view sections, bool sorted) const {
  std::vector<std::string> lines;
  for (const std::string& name : splitText(sections, ',')) {
    if (const ObsProfSection* found = section(name)) {
      for (const auto& item : found->items()) lines.push_back(item->lineText());
    }
  }
  if (sorted) {
    // Sorting brings equal lines together, which unique needs to drop them. Unsorted, the lines
    // keep their order, and a line found in two sections appears twice.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  }
  return lines;
}

}  // namespace velinst
