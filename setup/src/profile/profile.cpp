// Profile: reading the INI layout line by line, the equal-line rule, lookups
// and writing.
#include <velinst/number_text.h>
#include <velinst/profile.h>

#include <bvc/buffer.h>
#include <bvc/char_class.h>
#include <bvc/file.h>
#include <bvc/string_vector.h>

#include <cstring>
#include <string>

#include "platform/windows_files.h"

namespace velinst {

using BVC::String;

ProfileItem* ProfileSection::find(const String& name, bool byLine) const {
  for (const auto& item : items_) {
    if (!byLine) {
      if (item->key() == name) return item.get();
      continue;
    }
    // Every item's line begins with its key: an item whose key does not
    // begin the name is passed over without building its line, which every
    // line read used to do for every item before it in the section.
    const char* key = item->key().text();
    if (std::strncmp(name.text(), key, std::strlen(key)) != 0) continue;
    if (item->lineText() == name) return item.get();
  }
  return nullptr;
}

Profile::~Profile() { deleteSections(); }

ProfileItem* Profile::createItem(String& section, String& key, String& value) {
  ProfileItemDescr& line = lines_.get();
  line.section = section;
  line.key = key;
  line.value = value;
  line.result = nullptr;
  lines_.notify();
  if (line.result != nullptr) return line.result;
  section = line.section;
  key = line.key;
  value = line.value;
  return nullptr;
}

void Profile::read(BVC::ITxtStream& stream) {
  String currentSection;
  std::string line;
  nulLines_.clear();
  for (int number = 1; !stream.failed() && !stream.atEnd(); ++number) {
    // Byte by byte to the line feed: the stream's own line reading stops at
    // a NUL, which would split the line in two.
    line.clear();
    for (int c = stream.get(); c != -1 && c != '\n'; c = stream.get()) line.push_back(static_cast<char>(c));
    // A stream on a file drops carriage returns; one on memory does not.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) {
      nulLines_.push_back(number);
      continue;
    }
    readLine(String(line.c_str()), currentSection);
  }
}

void Profile::readLine(const String& line, String& currentSection) {
  if (line.isEmpty() || line[0] == '#' || line[0] == ';') return;
  const char* text = line.text();
  if (text[0] == '[') {
    const char* close = std::strchr(text + 1, ']');
    if (close != nullptr) currentSection = String(text + 1, close);
    return;
  }
  // The key and the value are made at once from their texts: an empty String
  // made first and then assigned costs two more blocks, on every line read.
  const char* equals = std::strchr(text, '=');
  const char* keyEnd = equals;
  while (keyEnd != nullptr && keyEnd != text && (keyEnd[-1] == ' ' || keyEnd[-1] == '\t')) --keyEnd;
  const char* valueStart = equals != nullptr ? equals + 1 : "";
  while (*valueStart == ' ' || *valueStart == '\t') ++valueStart;
  String key = equals == nullptr ? line : String(text, keyEnd);
  String value(valueStart);
  String section = currentSection;
  if (ProfileItem* item = createItem(section, key, value)) {
    addItem(section, item);
  } else if (value.isEmpty()) {
    addUnlessEqual(currentSection, new ProfileNakedItem(key));
  } else if (isNumberText(value.text())) {
    addUnlessEqual(section, new ProfileIntItem(key, readNumber(value.text())));
  } else {
    addUnlessEqual(section, new ProfileStringItem(key, value));
  }
}

void Profile::write(BVC::OTxtStream& stream) const {
  for (const auto& section : sections_) {
    stream << '[' << section->name() << ']' << '\n';
    for (const auto& item : section->items()) {
      item->write(stream);
      stream << '\n';
    }
    stream << '\n';
  }
}

bool Profile::sameSectionName(const String& a, const String& b) const {
  if (!sectionCaseIgnored_) return a == b;
  // Compared in place: every line read looks sections up by name, and a
  // lower-case copy of both names each time made reading a kit quadratic in
  // allocations.
  if (a.length() != b.length()) return false;
  for (std::uint32_t i = 0; i < a.length(); ++i) {
    if (BVC::charToLower(a.text()[i]) != BVC::charToLower(b.text()[i])) return false;
  }
  return true;
}

ProfileSection* Profile::findSection(const String& name) const {
  for (const auto& section : sections_) {
    if (sameSectionName(section->name(), name)) return section.get();
  }
  return nullptr;
}

ProfileSection& Profile::section(const String& name) {
  if (ProfileSection* found = findSection(name)) return *found;
  sections_.pushBack(new ProfileSection(name));
  return *sections_.back();
}

ProfileItem* Profile::addItem(const String& sectionName, ProfileItem* item) {
  section(sectionName).append(item);
  return item;
}

ProfileItem* Profile::addUnlessEqual(const String& sectionName, ProfileItem* item) {
  ProfileSection& target = section(sectionName);
  if (ProfileItem* equal = target.find(item->lineText(), true)) {
    delete item;
    return equal;
  }
  target.append(item);
  return item;
}

ProfileItem* Profile::addNaked(const String& sectionName, const String& key) {
  return addUnlessEqual(sectionName, new ProfileNakedItem(key));
}

ProfileItem* Profile::addInt(const String& sectionName, const String& key, std::int32_t number) {
  return addUnlessEqual(sectionName, new ProfileIntItem(key, number));
}

ProfileItem* Profile::addString(const String& sectionName, const String& key, const String& text) {
  return addUnlessEqual(sectionName, new ProfileStringItem(key, text));
}

ProfileItem* Profile::findItem(const String& sectionName, const String& name, bool byLine) const {
  const ProfileSection* found = findSection(sectionName);
  return found != nullptr ? found->find(name, byLine) : nullptr;
}

BVC::_Vector<BVC::_Link<ProfileItem>> Profile::items(const String& sectionList, const String& key) const {
  BVC::_Vector<BVC::_Link<ProfileItem>> result;
  for (const String& name : sectionList.split(",")) {
    const ProfileSection* found = findSection(name);
    if (found == nullptr) continue;
    for (const auto& item : found->items()) {
      if (key.isEmpty() || item->key() == key) result.pushBack(item);
    }
  }
  return result;
}

String unquote(const String& text) {
  const std::uint32_t length = text.length();
  if (length >= 2 && text[0] == '"' && text[length - 1] == '"') return BVC::subString(text, 1, static_cast<std::int32_t>(length - 2));
  return text;
}

bool readProfileFile(Profile& profile, const BVC::FileName& path) {
  BVC::File file(path);
  // Opening creates a missing folder on the way; a missing file must not.
  if (!file.exists() || !file.open(BVC::FileBase::kReadable)) return false;
  BVC::ITxtStream stream(&file);
  profile.read(stream);
  return true;
}

bool writeProfileFile(const Profile& profile, const BVC::FileName& path) {
  BVC::FileName full(path);
  if (!full.makeAbsolute(nullptr)) return false;
  BVC::FileName folder(full);
  if (!folder.popLastComponent().isEmpty() && !BVC::Directory(folder).create(true)) return false;
  BVC::Buffer text;
  BVC::OTxtStream stream(&text);
  profile.write(stream);
  if (!stream.flush() || stream.failed()) return false;
  stream.attach(nullptr, false);
  // The file's lines end in CR LF, as a text-mode file's do.
  std::string bytes;
  for (std::uint32_t at = 0; at < text.fillLevel(); ++at) {
    if (text.data()[at] == '\n') bytes += '\r';
    bytes += text.data()[at];
  }
  // Written whole, as a new file renamed over the old one: a caller never
  // reads half a file, and no temporary name of a fixed spelling is needed
  // (a link or a folder there would stop the write).
  return platform::WriteWindowsFileWhole(full.text(), bytes);
}

}  // namespace velinst
