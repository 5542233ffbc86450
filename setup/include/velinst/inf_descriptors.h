// The entry records of the INF dialect (descriptors): files, directories,
// registry entries, services, links and disks, each carried by a profile
// item whose value text is the record written back in the INF's own form.
#pragma once

#include <velinst/profile_items.h>

#include <bvc/string.h>
#include <bvc/text_streams.h>

#include <cstdint>

namespace velinst {

// One file of a file-list section.
struct InfFilDescr {
  BVC::String destName;
  BVC::String sourceName;
  std::uint32_t flags = 0;
  std::uint32_t diskNumber = 0;
  BVC::String destDir;
  BVC::String sourceSubDir;
};

// One directory of a directory section; an erase flag other than 0 removes it with its contents.
struct InfDirDescr {
  BVC::String directory;
  std::uint32_t erase = 0;
};

// Root selectors of registry entries (as RegKey::root takes them).
inline constexpr std::uint32_t kInfRootClasses = 0x10;
inline constexpr std::uint32_t kInfRootCurrentUser = 0x20;
inline constexpr std::uint32_t kInfRootLocalMachine = 0x40;
inline constexpr std::uint32_t kInfRootUsers = 0x80;

// One registry entry of a registry section.
struct InfRegDescr {
  std::uint32_t root = kInfRootCurrentUser;
  BVC::String subKey;
  BVC::String valueName;
  std::uint32_t flags = 0;
  BVC::String value;
};

// A service of an "AddService" or "DelService" line, with the details its
// install section gives.
struct InfSvcDescr {
  BVC::String name;
  std::uint32_t flags = 0;
  BVC::String installSection;
  BVC::String displayName;
  std::uint32_t serviceType = 0;
  std::uint32_t startType = 0;
  std::uint32_t errorControl = 0;
  BVC::String binaryPath;
  // "Dependencies" of the install section: the services (comma list) that must run first.
  BVC::String dependencies;
};

// One shell link of a link section.
struct InfLnkDescr {
  BVC::String target;
  BVC::String linkFolder;
  BVC::String arguments;
  BVC::String linkName;
  BVC::String description;
  BVC::String sectionName;  // the section it came from, which tells its language
};

// One disk of "SourceDisksNames"; a disk with a cabinet name is taken from that cabinet.
struct InfDiskName {
  BVC::String description;
  BVC::String cabinet;
  BVC::String path;
};

BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfFilDescr& entry);
BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfDirDescr& entry);
BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfRegDescr& entry);
BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfSvcDescr& entry);
BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfLnkDescr& entry);
BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfDiskName& entry);

// The record carried by an item, or null when the item carries another kind.
template <class Descr>
Descr* descriptorOf(ProfileItem* item) {
  auto* carrier = dynamic_cast<_ProfileItem<Descr>*>(item);
  return carrier != nullptr ? &carrier->value() : nullptr;
}

// An item that owns its new record.
template <class Descr>
ProfileItem* descriptorItem(const BVC::String& key, Descr* entry) {
  return new _ProfileItem<Descr>(key, entry, true);
}

}  // namespace velinst
