// Profile: a sectioned text file in the INI layout (named sections in file
// order, each an ordered list of typed items), read from and written to text
// streams. Subclasses type the lines through the item hook createItem. Names
// and keys compare case-sensitively; that is what sets it apart from the
// Windows profile calls (platform/profile_strings.h), which the setup
// program does not use.
#pragma once

#include <vector>
#include <velinst/profile_items.h>

#include <bvc/file_name.h>
#include <bvc/notifier.h>
#include <bvc/string.h>
#include <bvc/text_streams.h>
#include <bvc/vector.h>

#include <cstdint>

namespace velinst {

class ProfileSection {
 public:
  explicit ProfileSection(const BVC::String& name) : name_(name) {}
  ProfileSection(const ProfileSection&) = delete;
  ProfileSection& operator=(const ProfileSection&) = delete;
  ~ProfileSection() { items_.clear(true); }

  const BVC::String& name() const { return name_; }
  // In insertion order; the section owns them.
  const BVC::_Vector<BVC::_Link<ProfileItem>>& items() const { return items_; }
  void append(ProfileItem* item) { items_.pushBack(item); }
  // The first item whose key (byLine false) or whole line (byLine true) equals name.
  ProfileItem* find(const BVC::String& name, bool byLine) const;

 private:
  BVC::_Vector<BVC::_Link<ProfileItem>> items_;
  BVC::String name_;
};

// The line being read, as observers of a profile see it: they may rename
// its section, key or value, or supply the item (result) themselves.
struct ProfileItemDescr {
  BVC::String section;
  BVC::String key;
  BVC::String value;
  ProfileItem* result = nullptr;
};

class Profile {
 public:
  Profile() = default;
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  // Deletes every section with its items.
  virtual ~Profile();

  // The item hook: the item to store for a line, or null to let the profile
  // type it. The base tells the observers; section, key and value are the
  // caller's copies and come back as the observers left them.
  virtual ProfileItem* createItem(BVC::String& section, BVC::String& key, BVC::String& value);
  // Every section: "[name]", its items, an empty line.
  virtual void write(BVC::OTxtStream& stream) const;
  // Appends the lines of the stream to what the profile holds. A line that
  // holds a NUL byte is left out whole and counted in nulLines: a text ends
  // at a NUL, and a line cut or split there would mean something else.
  virtual void read(BVC::ITxtStream& stream);
  // The numbers (from 1) of the lines the last read left out for a NUL byte.
  const std::vector<int>& nulLines() const { return nulLines_; }

  // The section of that name (by case too, unless the profile ignores it).
  ProfileSection* findSection(const BVC::String& name) const;
  // The section of that name, appended empty when missing.
  ProfileSection& section(const BVC::String& name);
  // Appends the item as it is.
  ProfileItem* addItem(const BVC::String& sectionName, ProfileItem* item);
  // Each makes its item and adds it unless the section holds an equal line
  // already; the result is the item that is in the section.
  ProfileItem* addNaked(const BVC::String& sectionName, const BVC::String& key);
  ProfileItem* addInt(const BVC::String& sectionName, const BVC::String& key, std::int32_t number);
  ProfileItem* addString(const BVC::String& sectionName, const BVC::String& key, const BVC::String& text);
  // In that section, the first item whose key (byLine false) or line (byLine true) equals name.
  ProfileItem* findItem(const BVC::String& sectionName, const BVC::String& name, bool byLine) const;
  // The items of the sections named in the comma list (missing ones
  // skipped), in list and section order; only those with the key unless it is empty.
  BVC::_Vector<BVC::_Link<ProfileItem>> items(const BVC::String& sectionList, const BVC::String& key) const;

  const BVC::_Vector<BVC::_Link<ProfileSection>>& sections() const { return sections_; }
  BVC::_Style<ProfileItemDescr>& lineNotifier() { return lines_; }

 protected:
  void deleteSections() { sections_.clear(true); }
  // Section names then compare without regard to case, as Windows reads INF files.
  void ignoreCaseOfSectionNames() { sectionCaseIgnored_ = true; }
  bool sameSectionName(const BVC::String& a, const BVC::String& b) const;

 private:
  void readLine(const BVC::String& line, BVC::String& currentSection);
  // Adds the item unless an equal line is there; then deletes it and returns that one.
  ProfileItem* addUnlessEqual(const BVC::String& sectionName, ProfileItem* item);

  BVC::_Vector<BVC::_Link<ProfileSection>> sections_;
  BVC::_Style<ProfileItemDescr> lines_;
  bool sectionCaseIgnored_ = false;
  std::vector<int> nulLines_;
};

// The text without its first and last character when both are double quotes.
BVC::String unquote(const BVC::String& text);

// Reads the file (LF or CR LF lines) into the profile; false when it cannot be opened.
bool readProfileFile(Profile& profile, const BVC::FileName& path);
// Writes the profile over the file with CR LF lines (a new file renamed over
// the old one); false when it cannot be written.
bool writeProfileFile(const Profile& profile, const BVC::FileName& path);

}  // namespace velinst
