// InfInstaller's reporting primitives: each calls the platform layer and
// turns the result into a progress message, a notice or an error with a
// text of the message catalogue.
#include <velinst/inf_installer.h>

#include <bvc/reg_key.h>
#include <bvc/resource_mgr.h>

#include <cstring>

namespace velinst {
namespace {

// One row of the table that catalogueText searches. The text is a printf-style format, so its %s
// places must agree in number with what the callers of catalogued pass: one subject for message,
// error and notice, two for the link texts, none for MSG_EXTCAB_NOCABARC.
struct CatalogueText {
  const char* name;
  const char* text;
};

// The setup program loads no named texts: these defaults are what users see.
constexpr CatalogueText kCatalogue[] = {
    {"MSG_CRTSVC_OK", "Starting kernel: %s"},
    {"MSG_CRTSVC_CANNOTSTART", "Cannot start kernel '%s'."},
    {"MSG_CRTSVC_ACCESSDENIED", "Need administrator rights to start kernel '%s'."},
    {"MSG_DELSVC_OK", "Stopping kernel: %s"},
    {"MSG_DELSVC_FILENOFO", "Kernel '%s' does not exist yet."},
    {"MSG_DELSVC_CANNOTSTOP", "Cannot stop kernel '%s'."},
    {"MSG_DELSVC_ACCESSDENIED", "Need administrator rights to stop kernel '%s'."},
    {"MSG_CRTCAB_OK", "Creating CAB file: %s"},
    {"MSG_CRTCAB_FUNCFAIL", "Cannot create CAB file '%s'."},
    {"MSG_EXTCAB_OK", "Extracting CAB file: %s"},
    {"MSG_EXTCAB_NOCABARC", "Cannot find necessary program CABARC.EXE!"},
    {"MSG_EXTCAB_FILENOFO", "Cannot find CAB file '%s'."},
    {"MSG_EXTCAB_FUNCFAIL", "Cannot extract CAB file '%s'."},
    {"MSG_CPYFIL_OK", "Creating file: %s"},
    {"MSG_CPYFIL_FILENOFO", "File '%s' not found."},
    {"MSG_CPYFIL_BADVER", "Destination file '%s' already exists with newer version."},
    {"MSG_CPYFIL_FUNCFAIL", "Cannot install file '%s'."},
    {"MSG_DELFIL_OK", "Deleting file: %s"},
    {"MSG_DELFIL_USED", "File '%s' is used."},
    {"MSG_DELFIL_FILENOFO", "File '%s' not found."},
    {"MSG_DELFIL_FUNCFAIL", "Cannot delete file '%s'."},
    {"MSG_RENFIL_OK", "Renaming file: %s"},
    {"MSG_RENFIL_FILENOFO", "File '%s' not found."},
    {"MSG_RENFIL_FUNCFAIL", "Cannot rename file '%s'."},
    {"MSG_CLRDIR_OK", "Deleting directory: %s"},
    {"MSG_CLRDIR_FILENOFO", "Directory '%s' not found."},
    {"MSG_CLRDIR_NOTEMPTY", "Directory '%s' is not empty."},
    {"MSG_CLRDIR_FUNCFAIL", "Cannot clear directory '%s'."},
    {"MSG_ADDREG_OK", "Creating registry entry: %s"},
    {"MSG_ADDREG_FUNCFAIL", "Cannot create registry entry '%s'."},
    {"MSG_DELREG_OK", "Deleting registry entry: %s"},
    {"MSG_DELREG_USED", "Registry entry '%s' is used."},
    {"MSG_DELREG_FUNCFAIL", "Cannot delete registry entry '%s'."},
    {"MSG_CLRREG_OK", "Clearing registry entry: %s"},
    {"MSG_CLRREG_NOTEMPTY", "Registry entry %s is not empty."},
    {"MSG_CLRREG_FUNCFAIL", "Cannot clear registry entry '%s'."},
    {"MSG_CRTLNK_OK", "Creating link '%s' to file '%s'"},
    {"MSG_CRTLNK_FUNCFAIL", "Cannot create link '%s' to file '%s'."},
    {"MSG_PARSEINF_FILENOFO", "Cannot find INF file %s."},
    {"MSG_INFFIL_PARSING", "Parsing INF file: %s"},
};

// Results are judged by their category and index (bits 16 to 29).
bool isKind(ErrorCode result, ErrorCode pattern) { return (result & 0x3FFF0000) == (pattern & 0x3FFF0000); }

// Names a key itself, as root name, backslash, key. deleteRegEntry and clearRegKey use this form
// when no value name is involved.
BVC::String entryName(std::uint32_t root, const BVC::String& key) {
  return BVC::formatString("%s\\%s", BVC::RegKey::rootName(root).text(), key.text());
}

// Names a value inside a key. An empty name would leave a trailing backslash, which is why
// deleteRegEntry picks the shorter form in that case.
BVC::String entryName(std::uint32_t root, const BVC::String& key, const BVC::String& name) {
  return BVC::formatString("%s\\%s\\%s", BVC::RegKey::rootName(root).text(), key.text(), name.text());
}

// The default text of a name (the name itself when it has none).
const char* catalogueText(const char* name) {
  // The comparison is exact, upper and lower case included, and the first matching row wins.
  for (const CatalogueText& entry : kCatalogue) {
    if (std::strcmp(entry.name, name) == 0) return entry.text;
  }
  // The caller's own pointer comes back here, so the result lives no longer than name does; the
  // string literals passed in this file live for the whole run.
  return name;
}

}  // namespace

// Fills the catalogue text of a name with the arguments that follow. They pass through the
// variable argument list unchecked, so they must be C strings for the %s places; a BVC::String has
// to be handed over as its text().
BVC::String catalogued(const char* name, ...) {
  va_list args;
  va_start(args, name);
  const BVC::String text = BVC::printMessageV(name, catalogueText(name), args);
  va_end(args);
  return text;
}

// Progress only: the text reaches message_ and its observers through reportMessage, but neither
// the log nor the return file, and errorFlag_ stays as it is. The result goes back unchanged, so a
// code other than success can pass through here without marking the run as failed.
ErrorCode InfInstaller::message(ErrorCode result, const char* name, const BVC::String& subject) {
  // The finished text goes in as an argument of "%s", not as the format, because subjects are
  // paths and names that may hold a percent sign: a file "100%s.txt" would otherwise be read as
  // asking for another argument.
  reportMessage("%s", catalogued(name, subject.text()).text());
  return result;
}

// Marks the run as failed: report sets errorFlag_ and lastErrorCode_, writes the return file and
// logs the code. fatalCode_ stays untouched, so the action queue goes on and the value returned by
// run does not change.
ErrorCode InfInstaller::error(ErrorCode result, const char* name, const BVC::String& subject) {
  reportError(result, "%s", catalogued(name, subject.text()).text());
  return result;
}

// Reports under kErrorSuccess while handing the real result back to the caller. The text is logged
// without an error code, and it goes to the return file only as long as no error has been
// reported, so an earlier failure is not overwritten.
ErrorCode InfInstaller::notice(ErrorCode result, const char* name, const BVC::String& subject) {
  reportError(kErrorSuccess, "%s", catalogued(name, subject.text()).text());
  return result;
}

// The qualified call to Installer does the work; unqualified, it would call this method again
// without end. The other methods below follow the same pattern: call the base, report by kind,
// return the code.
ErrorCode InfInstaller::createService(const BVC::String& name, const BVC::String& displayName,
                                      const BVC::String& binaryPath, std::uint32_t types, bool startOnly,
                                      const BVC::_Vector<BVC::String>& dependencies) {
  const ErrorCode result = Installer::createService(name, displayName, binaryPath, types, startOnly, dependencies);
  if (result == kErrorSuccess) return message(result, "MSG_CRTSVC_OK", name);
  if (isKind(result, BVERROR_CANNOT_START_KERNEL)) return error(result, "MSG_CRTSVC_CANNOTSTART", name);
  if (isKind(result, BVERROR_ACCESS_DENIED)) return error(result, "MSG_CRTSVC_ACCESSDENIED", name);
  // A needed reboot counts as progress, shown as "Starting kernel: name (PC reboot)", but the
  // caller still receives the reboot code and not success.
  if (isKind(result, BVERROR_REBOOT_NECESSARY)) return message(result, "MSG_CRTSVC_OK", name + " (PC reboot)");
  // A result of another kind goes back without any report, so the caller's return value is the
  // only trace of it.
  return result;
}

ErrorCode InfInstaller::deleteService(const BVC::String& name, bool stopOnly) {
  ErrorCode result = Installer::deleteService(name, stopOnly);
  // Whole codes are compared here because isKind could not tell them apart: these two and the two
  // tested next all have 0x1015 in bits 16 to 29. The replacement is also what the caller gets
  // back, and it leads to the notice for a kernel that does not exist.
  if (result == 0x10152424 || result == 0x10153426) result = BVERROR_DRIVER_NOT_OPENED;  // missing or not running
  // These must be caught before the isKind tests below, which look only at the kind that all four
  // codes share.
  if (result == 0x1015341c || result == 0x10154430) {
    // Uses the name of the catalogue's "Cannot stop" text but brings its own default, so it
    // bypasses catalogueText.
    const char* text = BVC::printMessage("MSG_DELSVC_CANNOTSTOP", "Kernel '%s' will be stopped after reboot.", name.text());
    // Reported as success, so a stop put off until the reboot does not set errorFlag_; the caller
    // still gets the original code.
    reportError(kErrorSuccess, "%s", text);
    return result;
  }
  if (result == kErrorSuccess) return message(result, "MSG_DELSVC_OK", name);
  if (isKind(result, BVERROR_DRIVER_NOT_OPENED)) return notice(result, "MSG_DELSVC_FILENOFO", name);
  if (isKind(result, BVERROR_CANNOT_STOP_KERNEL)) return error(result, "MSG_DELSVC_CANNOTSTOP", name);
  if (isKind(result, BVERROR_ACCESS_DENIED)) return error(result, "MSG_DELSVC_ACCESSDENIED", name);
  if (isKind(result, BVERROR_REBOOT_NECESSARY)) return message(result, "MSG_DELSVC_OK", name + " (PC reboot)");
  return result;
}

// The file list is handed to the base as a changeable reference, so callers should not count on it
// being the same afterwards.
ErrorCode InfInstaller::createCab(const BVC::String& cabinet, BVC::_Vector<BVC::String>& files) {
  const ErrorCode result = Installer::createCab(cabinet, files);
  if (result == kErrorSuccess) return message(result, "MSG_CRTCAB_OK", cabinet);
  if (isKind(result, BVERROR_FUNCTION_FAILED)) return error(result, "MSG_CRTCAB_FUNCFAIL", cabinet);
  return result;
}

ErrorCode InfInstaller::extractCab(const BVC::String& cabinet, const BVC::String& targetDir) {
  const ErrorCode result = Installer::extractCab(cabinet, targetDir);
  if (result == kErrorSuccess) return message(result, "MSG_EXTCAB_OK", cabinet);
  // The one outcome here that also opens a message box. reportAlert does not look at quiet_, so
  // the box appears in quiet runs too, besides the log and the return file.
  if (isKind(result, BVERROR_INTERNAL)) return reportAlert(result, "%s", catalogued("MSG_EXTCAB_NOCABARC").text());
  if (isKind(result, BVERROR_FILE_NOT_FOUND)) return error(result, "MSG_EXTCAB_FILENOFO", cabinet);
  if (isKind(result, BVERROR_FUNCTION_FAILED)) return error(result, "MSG_EXTCAB_FUNCFAIL", cabinet);
  return result;
}

ErrorCode InfInstaller::copyFile(const BVC::String& target, const BVC::String& source, bool checkVersion) {
  const ErrorCode result = Installer::copyFile(target, source, checkVersion);
  if (result == kErrorSuccess) return message(result, "MSG_CPYFIL_OK", target);
  // A newer file already in place is left as a notice: the run can still end as successful, and
  // the caller can tell from the code that nothing was installed.
  if (isKind(result, BVERROR_BAD_VERSION)) return notice(result, "MSG_CPYFIL_BADVER", target);
  if (isKind(result, BVERROR_FUNCTION_DENIED) || isKind(result, BVERROR_FUNCTION_FAILED)) {
    return error(result, "MSG_CPYFIL_FUNCFAIL", target);
  }
  // Names the source, since that is the file that was missed; the other texts name the target.
  if (isKind(result, BVERROR_FILE_NOT_FOUND)) return error(result, "MSG_CPYFIL_FILENOFO", source);
  return result;
}

ErrorCode InfInstaller::deleteFile(const BVC::String& path) {
  const ErrorCode result = Installer::deleteFile(path);
  if (result == kErrorSuccess) return message(result, "MSG_DELFIL_OK", path);
  if (isKind(result, BVERROR_FUNCTION_DENIED)) return error(result, "MSG_DELFIL_FUNCFAIL", path);
  // A file in use is progress only, so unlike the missing file below it leaves no line in the log.
  if (isKind(result, BVERROR_DEVICE_ALREADY_USED)) return message(result, "MSG_DELFIL_USED", path);
  if (isKind(result, BVERROR_FILE_NOT_FOUND)) return notice(result, "MSG_DELFIL_FILENOFO", path);
  return result;
}

ErrorCode InfInstaller::renameFile(const BVC::String& path, const BVC::String& newName) {
  const ErrorCode result = Installer::renameFile(path, newName);
  if (result == kErrorSuccess) return message(result, "MSG_RENFIL_OK", path);
  if (isKind(result, BVERROR_FUNCTION_DENIED)) return error(result, "MSG_RENFIL_FUNCFAIL", path);
  // A missing file is an error here, while deleteFile only notes it: a deletion has then nothing
  // left to do, but a rename cannot be carried out.
  if (isKind(result, BVERROR_FILE_NOT_FOUND)) return error(result, "MSG_RENFIL_FILENOFO", path);
  return result;
}

ErrorCode InfInstaller::clearDirectory(const BVC::String& directory, bool recursive) {
  const ErrorCode result = Installer::clearDirectory(directory, recursive);
  if (result == kErrorSuccess) return message(result, "MSG_CLRDIR_OK", directory);
  // A refusal is taken to mean that the directory still has contents, and does not fail the run.
  if (isKind(result, BVERROR_FUNCTION_DENIED)) return notice(result, "MSG_CLRDIR_NOTEMPTY", directory);
  // A directory already gone counts as erased: deleting a kit's last file
  // takes its emptied folder along before the kit's own CleanDir comes.
  if (isKind(result, BVERROR_FILE_NOT_FOUND)) return notice(result, "MSG_CLRDIR_FILENOFO", directory);
  if (isKind(result, BVERROR_FUNCTION_FAILED)) return error(result, "MSG_CLRDIR_FUNCFAIL", directory);
  return result;
}

ErrorCode InfInstaller::addRegValue(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                                    const BVC::String& text) {
  const ErrorCode result = Installer::addRegValue(root, key, name, text);
  if (result == kErrorSuccess) return message(result, "MSG_ADDREG_OK", entryName(root, key, name));
  // runActions uses the same text with the subject "registry" when ending a whole batch fails, so
  // that report names no single entry.
  if (isKind(result, BVERROR_REGISTRY_FAILURE)) return error(result, "MSG_ADDREG_FUNCFAIL", entryName(root, key, name));
  return result;
}

// Reports exactly as addRegValue does; the data itself does not appear in the texts.
ErrorCode InfInstaller::addRegMultiString(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                                          const void* data, std::uint32_t length) {
  const ErrorCode result = Installer::addRegMultiString(root, key, name, data, length);
  if (result == kErrorSuccess) return message(result, "MSG_ADDREG_OK", entryName(root, key, name));
  if (isKind(result, BVERROR_REGISTRY_FAILURE)) return error(result, "MSG_ADDREG_FUNCFAIL", entryName(root, key, name));
  return result;
}

ErrorCode InfInstaller::deleteRegEntry(std::uint32_t root, const BVC::String& key, const BVC::String& name) {
  const ErrorCode result = Installer::deleteRegEntry(root, key, name);
  // Built before the result is judged, as the three reports below share it. With an empty name the
  // text ends at the key.
  const BVC::String entry = name.isEmpty() ? entryName(root, key) : entryName(root, key, name);
  if (result == kErrorSuccess) return message(result, "MSG_DELREG_OK", entry);
  if (isKind(result, BVERROR_REGISTRY_FAILURE)) return error(result, "MSG_DELREG_FUNCFAIL", entry);
  if (isKind(result, BVERROR_DEVICE_ALREADY_USED)) return message(result, "MSG_DELREG_USED", entry);
  return result;
}

ErrorCode InfInstaller::clearRegKey(std::uint32_t root, const BVC::String& key, bool recursive) {
  const ErrorCode result = Installer::clearRegKey(root, key, recursive);
  const BVC::String entry = entryName(root, key);
  if (result == kErrorSuccess) return message(result, "MSG_CLRREG_OK", entry);
  if (isKind(result, BVERROR_REGISTRY_FAILURE)) {
    // The same failure weighs differently: it fails the run when the key was to go with all its
    // contents, but is only noted for a plain clearing. The returned code is the same either way.
    return recursive ? error(result, "MSG_CLRREG_FUNCFAIL", entry) : notice(result, "MSG_CLRREG_FUNCFAIL", entry);
  }
  if (isKind(result, BVERROR_FUNCTION_DENIED)) return notice(result, "MSG_CLRREG_NOTEMPTY", entry);
  return result;
}

ErrorCode InfInstaller::createLink(const BVC::String& target, const BVC::String& description,
                                   const BVC::String& linkFile, const BVC::String& arguments) {
  const ErrorCode result = Installer::createLink(target, description, linkFile, arguments);
  // A kit may give a link no description: the link file then names it.
  const BVC::String& name = description.isEmpty() ? linkFile : description;
  // The link texts take two strings, the link's name and its target in that order, so message and
  // error with their single subject cannot be used; the calls below do the same as those two.
  if (result == kErrorSuccess) {
    reportMessage("%s", catalogued("MSG_CRTLNK_OK", name.text(), target.text()).text());
  } else if (isKind(result, BVERROR_FUNCTION_DENIED) || isKind(result, BVERROR_FUNCTION_FAILED)) {
    reportError(result, "%s", catalogued("MSG_CRTLNK_FUNCFAIL", name.text(), target.text()).text());
  }
  return result;
}

}  // namespace velinst
