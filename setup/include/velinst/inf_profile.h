// InfProfile: the profile that reads the setup program's INF dialect. While
// a file is read it turns the lines that describe files, directories,
// registry entries, services, links and disks into descriptors; afterwards
// it hands out, per install section, the lists of descriptors with their
// directory numbers and "%name%" references substituted.
#pragma once

#include <velinst/inf_descriptors.h>
#include <velinst/profile.h>

#include <bvc/string.h>
#include <bvc/system_info.h>
#include <bvc/vector.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velinst {

template <class Descr>
using InfList = BVC::_Vector<BVC::_Link<Descr>>;

class InfProfile : public Profile {
 public:
  // How deep "Strings" references may nest in one substitution before it
  // gives up (a value that refers to itself, directly or through other
  // names), and the most references and characters it expands in all.
  static constexpr int kMaxSubstitutionDepth = 64;
  static constexpr int kMaxSubstitutionRounds = 4096;
  static constexpr std::size_t kMaxSubstitutedLength = 65536;

  // A profile for an included file takes the directory overrides and the
  // condition list of the profile that includes it.
  explicit InfProfile(const InfProfile* parent = nullptr);

  // Starts from an empty profile (conditions and overrides stay), then reads.
  void read(BVC::ITxtStream& stream) override;
  ProfileItem* createItem(BVC::String& section, BVC::String& key, BVC::String& value) override;

  // Token mode: a whole text that is a directory number gives the directory,
  // else (with useStrings) the "Strings" value of that name, else the text;
  // without enclosing quotes. Full mode: the token substitution of the whole
  // text, then every "%name%" replaced by its token substitution, until none is left.
  BVC::String substitute(const BVC::String& text, bool tokenMode, bool useStrings) const;

  // The descriptors of the sections that key of section S lists, in reading
  // order, their text fields substituted in place.
  InfList<InfFilDescr> copyFiles(const BVC::String& installSection);
  InfList<InfFilDescr> delFiles(const BVC::String& installSection);
  InfList<InfFilDescr> renFiles(const BVC::String& installSection);
  InfList<InfDirDescr> cleanDirs(const BVC::String& installSection);
  InfList<InfRegDescr> addRegs(const BVC::String& installSection);
  InfList<InfRegDescr> delRegs(const BVC::String& installSection);
  InfList<InfRegDescr> cleanRegs(const BVC::String& installSection);
  // The "AddService" / "DelService" lines of the sections of a comma list.
  InfList<InfSvcDescr> addServices(const BVC::String& sectionNames);
  InfList<InfSvcDescr> delServices(const BVC::String& sectionNames);
  // Every link read, whatever its section.
  InfList<InfLnkDescr> links();
  // The names of "Include" in S.
  BVC::_Vector<BVC::String> includes(const BVC::String& installSection) const;
  // "UserExec" of S, unsubstituted; empty when missing.
  BVC::String userExec(const BVC::String& installSection) const;
  // Disk n of "SourceDisksNames", or null.
  InfDiskName* diskName(std::int32_t number);
  // "StringProd" of "Strings", substituted; empty when missing.
  BVC::String productName() const;
  // "DefaultDestDir" of "DestinationDirs"; empty when missing.
  BVC::String defaultDestDir() const;
  // Whether the file read is one of this dialect: "BvVersion" in "Version".
  bool isVersion8File() const;
  // A text whose substitution was stopped, and why: "Strings" that refer to
  // themselves, or nest, multiply or grow past the caps above.
  struct UnresolvedText {
    std::string text;
    std::string reason;  // e.g. "\"Strings\" refer to themselves"
  };
  // The texts whose substitution was stopped, each once, since the last
  // call; the getters leave out every entry that has such a text.
  std::vector<UnresolvedText> takeUnresolvedTexts();

  // What the setup program never sets, for the callers that do: the folders
  // that the numbers 44 and 47 stand for (empty: the system's) and the
  // condition words that section headers "name:word" are taken under.
  void setDirectoryOverrides(const BVC::String& dir44, const BVC::String& dir47);
  void setConditions(const BVC::_Vector<BVC::String>& conditions) { conditions_ = conditions; }
  const BVC::_Vector<BVC::String>& conditions() const { return conditions_; }

 private:
  std::optional<BVC::String> directoryOf(std::int32_t number) const;
  void takeCondition(BVC::String& section) const;
  ProfileItem* serviceItem(const BVC::String& key, const BVC::String& value);
  ProfileItem* fileItem(const BVC::String& section, const BVC::String& line);
  BVC::String destinationDir(const BVC::String& dirFields) const;
  void addServiceDetail(const BVC::String& section, const BVC::String& key, const BVC::String& value);
  ProfileItem* linkItem(const BVC::String& section, const BVC::String& line);
  bool isLinkSection(const BVC::String& section) const;
  // The section names of key in S when its value is a text, else none.
  BVC::_Vector<BVC::String> listedSections(const BVC::String& installSection, const char* key) const;
  template <class Descr>
  InfList<Descr> entries(const BVC::String& installSection, const char* key);
  InfList<InfSvcDescr> serviceEntries(const BVC::String& sectionNames, const char* key);
  void substituteFields(InfFilDescr& entry) const;
  void substituteFields(InfDirDescr& entry) const;
  void substituteFields(InfRegDescr& entry) const;
  void substituteFields(InfSvcDescr& entry) const;
  void substituteFields(InfLnkDescr& entry) const;
  void substituteFields(InfDiskName& entry) const;
  void substituteInPlace(BVC::String& field) const { field = substitute(field, false, false); }
  // Substitutes the entry's fields; false when one of them does not resolve.
  template <class Descr>
  bool resolved(Descr& entry) const;

  const BVC::FileSystemInfo* fileSystem_;
  BVC::String override44_;
  BVC::String override47_;
  // Each sorted ascending and free of duplicates.
  BVC::_Vector<BVC::String> fileSections_;
  BVC::_Vector<BVC::String> dirSections_;
  BVC::_Vector<BVC::String> linkSections_;
  BVC::_Vector<BVC::String> regSections_;
  BVC::_Vector<BVC::String> serviceSections_;
  BVC::_Vector<BVC::String> conditions_;
  // Owned by their items; in reading order.
  InfList<InfSvcDescr> services_;
  InfList<InfLnkDescr> links_;
  // Why the substitution of a reference to name at the depth cap stops:
  // a cycle among the "Strings" it reaches, or a chain that is merely deep.
  std::string depthReason(const BVC::String& name) const;

  // Filled by substitute (a const lookup), emptied by takeUnresolvedTexts.
  mutable std::vector<UnresolvedText> unresolved_;
  // Every stopped substitution, repeated texts too: an entry is left out
  // when its fields stopped one, also a text stopped before.
  mutable std::size_t stoppedSubstitutions_ = 0;
};

}  // namespace velinst
