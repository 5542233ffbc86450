// ObsProf: the small profile reader and writer of the legacy setup path. It
// reads an older INF file into sections of items, lets the legacy steps take
// out the entries they handle, and writes the rest back for the system's
// INF engine (and the return file) in its own text layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velinst {

class ObsProfItem {
 public:
  explicit ObsProfItem(std::string key) : key_(std::move(key)) {}
  virtual ~ObsProfItem() = default;
  virtual std::string valueText() const { return {}; }
  virtual std::string lineText() const { return key_; }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

class ObsProfIntItem : public ObsProfItem {
 public:
  ObsProfIntItem(std::string key, std::int32_t value) : ObsProfItem(std::move(key)), value_(value) {}
  std::string valueText() const override { return std::to_string(value_); }
  std::string lineText() const override { return key() + "=" + valueText(); }
  std::int32_t value() const { return value_; }

 private:
  std::int32_t value_;
};

class ObsProfStringItem : public ObsProfItem {
 public:
  ObsProfStringItem(std::string key, std::string value) : ObsProfItem(std::move(key)), value_(std::move(value)) {}
  std::string valueText() const override { return value_; }
  std::string lineText() const override { return key() + "=" + value_; }

 private:
  std::string value_;
};

// A line without a key: the whole line is the value.
class ObsProfNakedItem : public ObsProfStringItem {
 public:
  explicit ObsProfNakedItem(std::string line) : ObsProfStringItem("", std::move(line)) {}
  std::string lineText() const override { return valueText(); }
};

class ObsProfSection {
 public:
  explicit ObsProfSection(std::string name) : name_(std::move(name)) {}
  // "[name]", one line per item, an empty line. A section the legacy steps
  // emptied stays as a bare header: the INF engine still finds it.
  std::string text() const;
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<ObsProfItem>>& items() const { return items_; }
  // Appends unless an item with the same line text is there already.
  void add(std::unique_ptr<ObsProfItem> item);
  void remove(const ObsProfItem* item);
  // The items with that key, to walk while some are removed.
  std::vector<const ObsProfItem*> itemsWithKey(std::string_view key) const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<ObsProfItem>> items_;
};

class ObsProf {
 public:
  explicit ObsProf(std::string fileName = {}) : fileName_(std::move(fileName)) {}

  // Reads the whole file; false when it cannot be opened.
  bool read();
  // The reader's rules on text already in memory (carriage returns dropped).
  void readText(std::string_view text);
  // Writes text() in text mode (CR LF) to the path, or to the profile's own
  // file without one, clearing a read-only attribute first; false when the
  // file cannot be written.
  bool write(const std::string& path = {}) const;
  std::string text() const;

  ObsProfSection* section(std::string_view name) const;
  ObsProfItem* findItem(std::string_view section, std::string_view key) const;
  void addNaked(std::string_view section, std::string line);
  void addInt(std::string_view section, std::string key, std::int32_t value);
  void addString(std::string_view section, std::string key, std::string value);
  // The line texts of a section, or of the comma-separated sections, in
  // order or sorted without duplicates.
  std::vector<std::string> sectionLines(std::string_view section, bool sorted) const;
  std::vector<std::string> sectionsLines(std::string_view sections, bool sorted) const;

  const std::vector<std::unique_ptr<ObsProfSection>>& sections() const { return sections_; }
  const std::string& fileName() const { return fileName_; }

 private:
  ObsProfSection& sectionOrNew(std::string_view name);

  std::string fileName_;
  std::vector<std::unique_ptr<ObsProfSection>> sections_;
};

// The text split at a delimiter, empty pieces kept.
std::vector<std::string> splitText(std::string_view text, char delimiter);
// ASCII letter case ignored.
bool containsNoCase(std::string_view text, std::string_view part);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string withoutQuotes(std::string text);

}  // namespace velinst
