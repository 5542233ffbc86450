// The INF descriptors written back in the form of the INF lines they came from.
#include <velinst/inf_descriptors.h>

namespace velinst {
namespace {

// Turns descriptors back into comma-separated text, one INF line per entry and without a line end.
// Each operator returns the stream it was given, so calls can be chained. The field order is the
// one InfProfile reads, and a field left out in the middle keeps its comma so that later fields
// hold their place. A root outside the four known hives gives an empty first field.
const char* rootText(std::uint32_t root) {
  switch (root) {
    case kInfRootClasses: return "HKCR";
    case kInfRootCurrentUser: return "HKCU";
    case kInfRootLocalMachine: return "HKLM";
    case kInfRootUsers: return "HKU";
    default: return "";
  }
}

}  // namespace

BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfFilDescr& entry) {
  stream << entry.destName << ',' << entry.sourceName;
  // Flags are the fourth field and the third, the temporary name, stays empty, hence two commas.
  // With flags 0 the line ends after the source name.
  if (entry.flags != 0) stream << ",,0x" << BVC::zeroFilled(entry.flags);
  return stream;
}

BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfDirDescr& entry) {
  return stream << entry.directory << ',' << BVC::zeroFilled(entry.erase);
}

BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfRegDescr& entry) {
  stream << rootText(entry.root) << ',' << entry.subKey;
  if (!entry.value.isEmpty()) {
    stream << ',' << entry.valueName << ",0x" << BVC::zeroFilled(entry.flags) << ',' << entry.value;
  }
  return stream;
}

BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfSvcDescr& entry) {
  stream << entry.name;
  if (!entry.installSection.isEmpty()) {
    stream << ',';
    if (entry.flags != 0) stream << "0x" << BVC::zeroFilled(entry.flags);
    // This comma is written with or without flags, which keeps the section third: name "Svc",
    // flags 0 and section "SvcInst" give "Svc,,SvcInst".
    stream << ',' << entry.installSection;
  }
  return stream;
}

BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfLnkDescr& entry) {
  return stream << entry.target << ',' << entry.linkFolder << ',' << entry.arguments << ',' << entry.linkName << ','
                << entry.description;
}

BVC::OTxtStream& operator<<(BVC::OTxtStream& stream, const InfDiskName& entry) {
  return stream << entry.description << ',' << entry.cabinet << ',' << entry.path << ',';
}

}  // namespace velinst
