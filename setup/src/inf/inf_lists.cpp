// InfProfile: the lists of descriptors per install section, substituted on
// every call, and the single values the install runner asks for.
#include <velinst/inf_profile.h>

#include <bvc/string_vector.h>

namespace velinst {

using BVC::String;

// Answers the install runner's questions from the descriptors and items that reading the INF left
// behind. A list key such as "CopyFiles" is split into section names, the descriptors of those
// sections are collected, and each one has its text fields substituted before it is handed out.
// Services skip the step through named sections, and links come from a list of their own.
// Substitution waits until these calls because "Strings" may stand anywhere in the INF, even after
// the lines that refer to it.
BVC::_Vector<String> InfProfile::listedSections(const String& installSection, const char* key) const {
  // A value of digits only was stored as a number and names no sections.
  const auto* list = dynamic_cast<const ProfileStringItem*>(findItem(installSection, key, false));
  return list != nullptr ? list->value().split(",") : BVC::_Vector<String>();
}

template <class Descr>
bool InfProfile::resolved(Descr& entry) const {
  // substitute() raises this counter each time it gives up on a text. Comparing it before and
  // after covers all fields of the entry at once: 3 before and 4 after means that one field was
  // stopped, and the entry is left out.
  const std::size_t before = stoppedSubstitutions_;
  substituteFields(entry);
  // A value that never resolves would be used as the garbage it became.
  return stoppedSubstitutions_ == before;
}

template <class Descr>
InfList<Descr> InfProfile::entries(const String& installSection, const char* key) {
  InfList<Descr> result;
  for (const String& name : listedSections(installSection, key)) {
    const ProfileSection* section = findSection(name);
    // A listed name without a section in the INF contributes nothing and does not end the loop.
    if (section == nullptr) continue;
    for (const auto& item : section->items()) {
      // The null test has to come first, since resolved() works on the entry itself. Items that
      // carry no descriptor of the wanted type are passed over.
      if (Descr* entry = descriptorOf<Descr>(item.get()); entry != nullptr && resolved(*entry)) {
        result.pushBack(entry);
      }
    }
  }
  return result;
}

InfList<InfFilDescr> InfProfile::copyFiles(const String& s) { return entries<InfFilDescr>(s, "CopyFiles"); }
InfList<InfFilDescr> InfProfile::delFiles(const String& s) { return entries<InfFilDescr>(s, "DelFiles"); }
InfList<InfFilDescr> InfProfile::renFiles(const String& s) { return entries<InfFilDescr>(s, "RenFiles"); }
InfList<InfDirDescr> InfProfile::cleanDirs(const String& s) { return entries<InfDirDescr>(s, "CleanDir"); }
InfList<InfRegDescr> InfProfile::addRegs(const String& s) { return entries<InfRegDescr>(s, "AddReg"); }
InfList<InfRegDescr> InfProfile::delRegs(const String& s) { return entries<InfRegDescr>(s, "DelReg"); }
InfList<InfRegDescr> InfProfile::cleanRegs(const String& s) { return entries<InfRegDescr>(s, "CleanReg"); }

InfList<InfSvcDescr> InfProfile::serviceEntries(const String& sectionNames, const char* key) {
  InfList<InfSvcDescr> result;
  // The descriptor sits directly on the "AddService" or "DelService" item, where serviceItem put
  // it, so no list of section names is followed here.
  for (const auto& item : items(sectionNames, key)) {
    InfSvcDescr* service = descriptorOf<InfSvcDescr>(item.get());
    if (service != nullptr && resolved(*service)) result.pushBack(service);
  }
  return result;
}

InfList<InfSvcDescr> InfProfile::addServices(const String& names) { return serviceEntries(names, "AddService"); }
InfList<InfSvcDescr> InfProfile::delServices(const String& names) { return serviceEntries(names, "DelService"); }

InfList<InfLnkDescr> InfProfile::links() {
  InfList<InfLnkDescr> result;
  // Walks the links of the whole INF in the order they were read, not those of one install
  // section. A caller tells them apart by the sectionName that linkItem stored.
  for (auto& link : links_) {
    if (resolved(*link)) result.pushBack(link);
  }
  return result;
}

BVC::_Vector<String> InfProfile::includes(const String& installSection) const {
  const ProfileItem* include = findItem(installSection, "Include", false);
  return include != nullptr ? include->valueText().split(",") : BVC::_Vector<String>();
}

String InfProfile::userExec(const String& installSection) const {
  const ProfileItem* command = findItem(installSection, "UserExec", false);
  return command != nullptr ? command->valueText() : String();
}

InfDiskName* InfProfile::diskName(std::int32_t number) {
  // The disk number is the key of its line: 2 looks for the item "2". The result is null when no
  // such disk is described.
  InfDiskName* disk = descriptorOf<InfDiskName>(findItem("SourceDisksNames", BVC::intToString(number), false));
  if (disk != nullptr) substituteFields(*disk);
  return disk;
}

String InfProfile::productName() const {
  const ProfileItem* name = findItem("Strings", "StringProd", false);
  // With both switches off the text is searched for "%name%" references, so a product name may be
  // put together from other "Strings".
  return name != nullptr ? substitute(name->valueText(), false, false) : String();
}

String InfProfile::defaultDestDir() const {
  const ProfileItem* directory = findItem("DestinationDirs", "DefaultDestDir", false);
  // Returned as written, for example "11,sub": destinationDir must split it at the comma before
  // the number can become a directory.
  return directory != nullptr ? directory->valueText() : String();
}

// The destination directory is not among these fields, as destinationDir already turned its number
// into a path while the line was read.
void InfProfile::substituteFields(InfFilDescr& entry) const {
  substituteInPlace(entry.destName);
  substituteInPlace(entry.sourceName);
  substituteInPlace(entry.sourceSubDir);
}

void InfProfile::substituteFields(InfDirDescr& entry) const { substituteInPlace(entry.directory); }

void InfProfile::substituteFields(InfRegDescr& entry) const {
  substituteInPlace(entry.subKey);
  substituteInPlace(entry.valueName);
  substituteInPlace(entry.value);
}

void InfProfile::substituteFields(InfSvcDescr& entry) const {
  substituteInPlace(entry.name);
  substituteInPlace(entry.installSection);
  substituteInPlace(entry.displayName);
  substituteInPlace(entry.binaryPath);
  substituteInPlace(entry.dependencies);
}

void InfProfile::substituteFields(InfLnkDescr& entry) const {
  substituteInPlace(entry.target);
  // linkItem resolved only the directory number. References in the subfolder appended to it are
  // expanded here.
  substituteInPlace(entry.linkFolder);
  substituteInPlace(entry.arguments);
  substituteInPlace(entry.linkName);
  substituteInPlace(entry.description);
}

void InfProfile::substituteFields(InfDiskName& entry) const {
  substituteInPlace(entry.description);
  substituteInPlace(entry.cabinet);
  substituteInPlace(entry.path);
}

}  // namespace velinst
