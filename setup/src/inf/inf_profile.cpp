// InfProfile: reading the INF dialect, line by line into descriptors.
#include <velinst/inf_profile.h>

#include <bvc/char_class.h>
#include <bvc/file_name.h>
#include <bvc/string_vector.h>

#include <algorithm>
#include <cstring>

#include "inf/inf_fields.h"

namespace velinst {

using BVC::String;

namespace {

// Section names compare without regard to case: the lists hold them in lower
// case, sorted. A name is looked up as its lower-case copy would be, without
// making that copy: every line read asks four lists.
struct NameText {
  // Not owned: the struct points into the caller's String, which has to outlive it.
  const char* text;
  std::size_t length;  // the name ends here or at a NUL before
};

// Gives a negative, zero or positive result as strcmp does. "files" against "FILESX" agrees for
// five characters, then compares the NUL with 'x' and is negative. The loop ends at the first
// difference or at the end of the listed name, so neither text is read past its end.
int compareWithLowered(const String& lowered, NameText name) {
  const char* listed = lowered.text();
  for (std::size_t i = 0;; ++i) {
    const char mine = i < name.length ? static_cast<char>(BVC::charToLower(name.text[i])) : '\0';
    // This order must be the one sortStrings gives the lists, or the binary search in contains
    // would miss names that are there.
    const int difference = BVC::signedChar(listed[i]) - BVC::signedChar(mine);
    if (difference != 0 || listed[i] == '\0') return difference;
  }
}

bool contains(const BVC::_Vector<String>& sorted, NameText name) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), name,
                                   [](const String& listed, NameText wanted) { return compareWithLowered(listed, wanted) < 0; });
  // lower_bound only finds the first entry that is not smaller. Looking for "b" among "a" and "c"
  // stops at "c", so equality needs its own test.
  return at != sorted.end() && compareWithLowered(*at, name) == 0;
}

NameText nameText(const String& name) { return {name.text(), name.length()}; }

// Adds the names of a comma list and keeps the list sorted and free of duplicates.
void addSectionNames(BVC::_Vector<String>& sorted, const String& list) {
  for (const String& name : list.split(",")) sorted.pushBack(BVC::toLowerString(name));
  BVC::sortStrings(sorted.begin(), sorted.end());
  sorted.unique();
}

}  // namespace

InfProfile::InfProfile(const InfProfile* parent) : fileSystem_(&BVC::FileSystemInfo::instance()) {
  ignoreCaseOfSectionNames();
  // Without a parent the overrides stay empty, and directoryOf then takes 44 and 47 from the
  // system's folders.
  if (parent == nullptr) return;
  override44_ = parent->override44_;
  override47_ = parent->override47_;
  conditions_ = parent->conditions_;
}

void InfProfile::setDirectoryOverrides(const String& dir44, const String& dir47) {
  override44_ = dir44;
  override47_ = dir47;
}

void InfProfile::read(BVC::ITxtStream& stream) {
  deleteSections();
  // Names left from an earlier INF would make createItem read ordinary sections of the new one as
  // file, registry or link lists.
  for (auto* list : {&fileSections_, &dirSections_, &linkSections_, &regSections_, &serviceSections_}) list->clear();
  services_.clear();
  links_.clear();
  Profile::read(stream);
}

bool InfProfile::isVersion8File() const { return findItem("Version", "BvVersion", false) != nullptr; }

// Strips a condition that is in force: "Files:NT" becomes "Files" when conditions_ holds "NT".
// Otherwise the name keeps its suffix and is not taken for "Files".
void InfProfile::takeCondition(String& section) const {
  const char* text = section.text();
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return;
  if (std::find(conditions_.begin(), conditions_.end(), String(colon + 1)) == conditions_.end()) return;
  section.setLength(static_cast<std::int32_t>(std::strrchr(text, ':') - text));
}

// Decides by key first and by section second what a line becomes; null means that no descriptor
// was made for it. A section is recognised only after a list key has named it, so
// "CopyFiles=Files" has to be read before the lines of "Files".
ProfileItem* InfProfile::createItem(String& section, String& key, String& value) {
  if (ProfileItem* item = Profile::createItem(section, key, value)) return item;
  // Must precede the section tests below, which compare the name without its condition. The cut is
  // made in the caller's string.
  takeCondition(section);
  if (key == "CopyFiles" || key == "DelFiles" || key == "RenFiles") {
    addSectionNames(fileSections_, value);
    return nullptr;
  }
  if (key == "CleanDir") {
    addSectionNames(dirSections_, value);
    return nullptr;
  }
  if (key == "AddLink") {
    addSectionNames(linkSections_, value);
    return nullptr;
  }
  if (key == "AddReg" || key == "DelReg" || key == "CleanReg") {
    addSectionNames(regSections_, value);
    return nullptr;
  }
  // The key is kept on the item, which is how serviceEntries later finds it.
  if (key == "AddService" || key == "DelService") return serviceItem(key, value);
  if (sameSectionName(section, "SourceDisksNames")) {
    InfFields fields(value);
    auto* disk = new InfDiskName;
    disk->description = fields.text();
    disk->cabinet = fields.text();
    disk->path = fields.text();
    return descriptorItem(key, disk);
  }
  // The order of these tests matters for a section named by several kinds of list: files win over
  // directories, then registry entries, service details and links.
  if (contains(fileSections_, nameText(section))) return fileItem(section, wholeLine(key, value));
  if (contains(dirSections_, nameText(section))) {
    InfFields fields(wholeLine(key, value));
    auto* directory = new InfDirDescr;
    directory->directory = fields.text();
    directory->erase = fields.number();
    // The key can be empty because entries() walks all items of the section and looks none up by
    // name.
    return descriptorItem("", directory);
  }
  if (contains(regSections_, nameText(section))) {
    InfFields fields(wholeLine(key, value));
    auto* entry = new InfRegDescr;
    // Only "HKLM" selects the local machine; every other root text, the
    // other three hives' included, has always meant the current user.
    entry->root = fields.text() == "HKLM" ? kInfRootLocalMachine : kInfRootCurrentUser;
    entry->subKey = fields.text();
    entry->valueName = fields.text();
    entry->flags = fields.number();
    // The value is whatever remains, so it may contain commas: "HKCU,Soft,Paths,0,a,b" gives the
    // subkey "Soft", the name "Paths", flags 0 and the value "a,b".
    entry->value = fields.rest();
    return descriptorItem("", entry);
  }
  if (contains(serviceSections_, nameText(section))) {
    addServiceDetail(section, key, value);
    return nullptr;
  }
  if (isLinkSection(section)) return linkItem(section, wholeLine(key, value));
  return nullptr;
}

ProfileItem* InfProfile::serviceItem(const String& key, const String& value) {
  InfFields fields(value);
  auto* service = new InfSvcDescr;
  service->name = fields.text();
  service->flags = fields.number();
  service->installSection = fields.text();
  // Only an added service with an install section has details to come. The section is registered
  // so that createItem recognises its lines, and services_ shares the object with the item, so
  // whatever addServiceDetail sets later shows in both.
  if (key == "AddService" && !service->installSection.isEmpty()) {
    addSectionNames(serviceSections_, service->installSection);
    services_.pushBack(service);
  }
  return descriptorItem(key, service);
}

// Joins a file line with its disk and its target directory. Both are looked up at once, so
// "SourceDisksFiles", "SourceDisksNames" and "DestinationDirs" must have been read before the file
// sections.
ProfileItem* InfProfile::fileItem(const String& section, const String& line) {
  InfFields fields(line);
  auto* file = new InfFilDescr;
  file->destName = fields.text();
  file->sourceName = fields.text();
  // A single name serves for both ends: "a.dll" alone is copied from "a.dll".
  if (file->sourceName.isEmpty()) file->sourceName = file->destName;
  fields.text();  // the temporary name, which nothing uses
  file->flags = fields.number();

  if (ProfileItem* source = findItem("SourceDisksFiles", file->destName, false)) {
    // A value of "2,sub" means disk 2 and the subdirectory "sub" on it.
    InfFields sourceFields(source->valueText());
    file->diskNumber = sourceFields.number();
    file->sourceSubDir = sourceFields.text();
  }
  // Disk 0 stands for none. A file without a disk of its own goes to disk 1, provided that the INF
  // describes one.
  if (file->diskNumber == 0) file->diskNumber = findItem("SourceDisksNames", "1", false) != nullptr ? 1 : 0;

  // The key names a section, so its case does not matter either.
  for (const auto& destination : items("DestinationDirs", "")) {
    if (!sameSectionName(destination->key(), section)) continue;
    file->destDir = destinationDir(destination->valueText());
    break;
  }
  // Reached both when no entry matched the section and when the matching one named no directory.
  if (file->destDir.isEmpty()) file->destDir = destinationDir(defaultDestDir());
  return descriptorItem("", file);
}

// Takes "number,subdirectory": "11,sub" becomes "sub" below the system directory. A number that
// directoryOf does not know stays as plain text.
String InfProfile::destinationDir(const String& dirFields) const {
  InfFields fields(dirFields);
  BVC::FileName directory(substitute(fields.text(), true, false));
  const String subDirectory = fields.text();
  // Joining an empty directory would give "." and hide that the line names
  // none, which is when "DefaultDestDir" applies.
  if (!subDirectory.isEmpty()) directory.append(subDirectory);
  return directory;
}

void InfProfile::addServiceDetail(const String& section, const String& key, const String& value) {
  auto service = std::find_if(services_.begin(), services_.end(),
                              [&](const BVC::_Link<InfSvcDescr>& s) { return sameSectionName(s->installSection, section); });
  if (service == services_.end()) return;
  // Texts are stored raw, and substituteFields expands them when the services are asked for. Other
  // keys are ignored.
  if (key == "DisplayName") {
    (*service)->displayName = value;
  } else if (key == "ServiceBinary") {
    (*service)->binaryPath = value;
  } else if (key == "Dependencies") {
    (*service)->dependencies = value;
  } else if (key == "ServiceType") {
    (*service)->serviceType = static_cast<std::uint32_t>(readNumber(value.text()));
  } else if (key == "StartType") {
    (*service)->startType = static_cast<std::uint32_t>(readNumber(value.text()));
  } else if (key == "ErrorControl") {
    (*service)->errorControl = static_cast<std::uint32_t>(readNumber(value.text()));
  }
}

bool InfProfile::isLinkSection(const String& section) const {
  // The name up to its first dot: "Links.ge" is a language's variant of "Links".
  const char* dot = static_cast<const char*>(std::memchr(section.text(), '.', section.length()));
  // The length cuts the name without a copy: "Links.ge" is compared by its first 5 characters.
  return contains(linkSections_, {section.text(), dot != nullptr ? static_cast<std::size_t>(dot - section.text()) : section.length()});
}

// Reads target, directory number, subfolder, arguments, name and description. Being last, the
// description may hold commas, as in "app.exe,11,Tools,-x,App,Starts, then waits".
ProfileItem* InfProfile::linkItem(const String& section, const String& line) {
  InfFields fields(line);
  auto* link = new InfLnkDescr;
  link->target = fields.text();
  BVC::FileName folder(substitute(fields.text(), true, false));
  folder.append(fields.text());
  link->linkFolder = folder;
  link->arguments = fields.text();
  link->linkName = fields.text();
  link->description = fields.rest();
  // The full name is kept, language suffix included, so that variants such as "Links.ge" can be
  // told from "Links".
  link->sectionName = section;
  links_.pushBack(link);
  return descriptorItem("", link);
}

}  // namespace velinst
