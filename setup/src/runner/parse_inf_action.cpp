// ParseInfAction: reads an INF file and queues the actions of its start section.
#include <velinst/parse_inf_action.h>

#include <velinst/installer_actions.h>
#include <velinst/number_text.h>
#include <velinst/profile.h>

#include <bvc/file_name.h>
#include <bvc/file_obj.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>
#include <bvc/string_vector.h>

#include <cstring>

namespace velinst {
namespace {

// logSummary indexes these labels with the same counter that queue() increments, so their order
// must follow the Counter enumeration. A label added or moved here without the enumerator would
// put counts under wrong names.
constexpr const char* kCounterLabels[] = {"cab", "inc", "del*", "del", "ren", "dir!", "cpy*", "cpy",
                                          "lnk", "reg-", "reg!", "reg+", "svc-", "svc+", "exe"};

// strpbrk finds the first ? or *, so "*.sys" is a mask and "a.sys" is a plain name. The answer
// decides between a group action, which lists the folder when it runs, and a single-file action
// with a path fixed now.
bool isMask(const BVC::String& name) { return std::strpbrk(name.text(), "?*") != nullptr; }

BVC::_Vector<BVC::String> gathered(const char* value, const BVC::_Vector<BVC::String>& products, const char* list) {
  return BVC::RegKey::gatherValues(value, products, list, true);
}

void logEach(InfInstaller& runner, const char* format, const BVC::_Vector<BVC::String>& names) {
  for (const BVC::String& name : names) runner.log(format, name.text());
}

}  // namespace

// An included file's action is created in queueIncludes with a profile of its own and frees it
// here. A borrowed profile is left to whoever passed it in.
ParseInfAction::~ParseInfAction() {
  if (ownsProfile_) delete profile_;
}

// Returning true means the action is finished, and false means it has put itself back in the queue
// and will be called again. An INF that comes out of a cabinet takes three calls: the first queues
// the extraction, the second reads and queues the entries, and the third sees parsed_ and ends.
bool ParseInfAction::execute() {
  if (parsed_) return true;
  isNewGroup(*this);
  // No INF name: none was given and the search found no INF file and no cabinet.
  if (infName_.isEmpty()) {
    // The text goes through "%s" because the reporting calls take a format: a percent sign in the
    // message or in a file name must not be read as a directive.
    runner().reportFatal(BVERROR_FILE_NOT_FOUND, "%s", catalogued("MSG_PARSEINF_FILENOFO", "*.inf").text());
    return true;
  }
  // The search is repeated on each call that gets this far, because queueCabinetOfInf may have
  // added the extraction folder to the search path since the last one.
  const BVC::String found = runner().findFile(infName_);
  // A profile that already holds sections is used as it is, and infName_ then serves for messages.
  // In that case an empty search result is no error, which is why later lines fall back to
  // infName_.
  if (profile_->sections().empty()) {
    if (found.isEmpty()) return queueCabinetOfInf();
    readProfileFile(*profile_, BVC::FileName(found));
  }
  // This check stands before considerProduct and queueEntries, so a refused file leaves no
  // protection and no queued action behind.
  if (refusedDamagedFile(found.isEmpty() ? infName_ : found)) return true;
  considerProduct();
  // The start file must have a start section in one of its forms. An included file may lack it and
  // is still parsed.
  if (!ownsProfile_ && !hasStartSection()) {
    runner().reportFatal(BVERROR_BAD_PARAM, "Cannot find section %s in INF file %s.", startSection_.text(),
                         infName_.text());
    return true;
  }
  // parsed_ is set before the action queues itself again. Without it the next call would queue the
  // whole file a second time.
  queueEntries(found.isEmpty() ? infName_ : found);
  parsed_ = true;
  runner().enqueue(this, 240);
  return false;
}

// Tries a cabinet named after the missing INF: the last four characters are replaced, so
// "setup.inf" (9 characters, 5 kept) gives "setup.cab". The result is passed straight on by
// execute(): false after queueing the extraction, true after giving up.
bool ParseInfAction::queueCabinetOfInf() {
  const BVC::String cabinet = BVC::subString(infName_, 0, static_cast<std::int32_t>(infName_.length()) - 4) + ".cab";
  // A cabinet already in the map has had its folder claimed, and the INF still was not found.
  // Ending here keeps the action from queueing itself for ever.
  if (runner().cabinets().count(cabinet) != 0) {
    // Without its start file the run has nothing to do; a missing included
    // file is an error of a run that goes on.
    const BVC::String text = catalogued("MSG_PARSEINF_FILENOFO", infName_.text());
    if (ownsProfile_) {
      runner().reportError(BVERROR_FILE_NOT_FOUND, "%s", text.text());
    } else {
      runner().reportFatal(BVERROR_FILE_NOT_FOUND, "%s", text.text());
    }
    return true;
  }
  // The folder is registered and added to the search path before the extraction has run. The next
  // call of execute() then finds the INF there by the ordinary search, and other users of the
  // cabinet share the folder.
  const BVC::String directory = runner().claimRunFolder();
  runner().cabinets()[cabinet] = directory;
  runner().addSearchDirectory(directory);
  runner().enqueue(new ExtractCabAction(runner(), cabinetPath(cabinet), directory), 20);
  runner().enqueue(this);
  return false;
}

// Returns true when the file is refused, which ends execute(). The message names the first damaged
// line, and an included file gives an error where the start file gives a fatal one.
bool ParseInfAction::refusedDamagedFile(const BVC::String& infPath) {
  if (profile_->nulLines().empty()) return false;
  // A NUL byte is no text: the file is damaged where nobody can tell what
  // the line meant, so nothing of it is done, rather than part of it.
  const char* format = "INF file %s is damaged: line %d holds a NUL byte. Nothing of the file is installed.";
  const int line = profile_->nulLines().front();
  if (ownsProfile_) {
    runner().reportError(BVERROR_BAD_PARAM, format, infPath.text(), line);
  } else {
    runner().reportFatal(BVERROR_BAD_PARAM, format, infPath.text(), line);
  }
  return true;
}

// Any one of the four forms is enough, so a file that only handles services passes. For a start
// section "Install" these are Install, Install.nt, Install.services and Install.nt.services.
bool ParseInfAction::hasStartSection() const {
  for (const char* suffix : {"", ".nt", ".services", ".nt.services"}) {
    if (profile_->findSection(startSection_ + suffix) != nullptr) return true;
  }
  return false;
}

// Gathers what the other installed products have registered and hands it to the runner as
// protected files, registry nodes and services. It does nothing further when the runner declines
// the product.
void ParseInfAction::considerProduct() {
  const BVC::String product = unquote(profile_->productName());
  if (!runner().considerProduct(product)) return;
  BVC::_Vector<BVC::String> others = BVC::RegKey::subKeyNames("Products");
  // The product itself leaves the list first, so that its own files, nodes and services are not
  // gathered as belonging to others.
  others.remove(product);
  runner().log("\nConsidering the following conditions:\n");
  runner().log("  %s\n", BVC::joinStrings(profile_->conditions(), ",").text());
  runner().log("\nConsidering the following installations:\n");
  for (const BVC::String& other : others) {
    BVC::RegKey record(&BVC::RegKey::root(BVC::RegKey::kMakerKey), "Products\\" + other);
    BVC::RegValue version(record, "Version");
    const char* text = record.exists() ? version.getString() : nullptr;
    runner().log("  %s - Version %s\n", other.text(), text != nullptr ? text : "???");
  }
  const BVC::_Vector<BVC::String> files = gathered("Files", others, "Products,Packages,Drivers,Modules");
  const BVC::_Vector<BVC::String> modules = gathered("Modules", others, "Products,Packages,Drivers");
  const BVC::_Vector<BVC::String> drivers = gathered("Drivers", others, "Products,Packages");
  const BVC::_Vector<BVC::String> services = gathered("ServiceName", others, "Products,Packages,Drivers");
  // Modules and drivers are gathered by bare name but protected by registry path, so the parent
  // path is put in front of each name here.
  BVC::_Vector<BVC::String> nodes;
  for (const BVC::String& module : modules) nodes.pushBack("SOFTWARE\\Brenvo\\Modules\\" + module);
  for (const BVC::String& driver : drivers) nodes.pushBack("SOFTWARE\\Brenvo\\Drivers\\" + driver);
  runner().protectFiles(files);
  runner().protectNodes(nodes);
  runner().protectServices(services);
  logEach(runner(), "  Protected file: '%s'\n", files);
  logEach(runner(), "  Protected node: '%s'\n", nodes);
  logEach(runner(), "  Protected srvc: '%s'\n", services);
}

// Turns the entries of the start section into queued actions. Deleting, copying and registry work
// happen later, when those actions execute. The order of calls matters where members are shared:
// copies_ must be filled before prepareDisks, and diskDirs_ before queueCopies.
void ParseInfAction::queueEntries(const BVC::String& infPath) {
  runner().log("\nParsing INF file '%s':\n", infPath.text());
  runner().reportMessage("%s", catalogued("MSG_INFFIL_PARSING", infPath.text()).text());
  section_ = startSection_;
  // An ".nt" section replaces the plain one, it does not add to it. With "Install" and
  // "Install.nt" both present, only Install.nt is read for files and registry entries, and its
  // services come from Install.nt.services.
  if (profile_->findSection(startSection_ + ".nt") != nullptr) section_ = startSection_ + ".nt";
  counts_.fill(0);

  for (const auto& entryLink : profile_->delFiles(section_)) {
    const InfFilDescr& entry = *entryLink;
    // A mask stays separate from its folder, because DelFileGroupAction matches it against the
    // folder's contents at run time. A plain name is joined to a full path at once.
    if (isMask(entry.destName)) {
      queue(new DelFileGroupAction(runner(), entry.destDir, entry.destName), kDelMask);
    } else {
      queue(new DelFileAction(runner(), joinedPath(entry.destDir, entry.destName)), kDel);
    }
  }
  for (const auto& entryLink : profile_->renFiles(section_)) {
    const InfFilDescr& entry = *entryLink;
    // The old name is joined to the folder, while the new name is passed as the INF gives it. Both
    // names belong to destDir, as no second folder is involved.
    queue(new RenFileAction(runner(), joinedPath(entry.destDir, entry.sourceName), entry.destName), kRen);
  }
  for (const auto& entryLink : profile_->cleanDirs(section_)) {
    const InfDirDescr& entry = *entryLink;
    queue(new CleanDirAction(runner(), entry.directory, entry.erase != 0), kDir);
  }
  // Kept in a member because the disks, the copies and the links below all work from this list.
  copies_ = profile_->copyFiles(section_);
  prepareDisks();
  queueCopies();
  queueLinks();
  for (const auto& entryLink : profile_->delRegs(section_)) {
    const InfRegDescr& entry = *entryLink;
    queue(new DelRegAction(runner(), entry.root, entry.subKey, ""), kRegDel);
  }
  for (const auto& entryLink : profile_->cleanRegs(section_)) {
    const InfRegDescr& entry = *entryLink;
    queue(new CleanRegAction(runner(), entry.root, entry.subKey, entry.flags != 0), kRegClean);
  }
  for (const auto& entryLink : profile_->addRegs(section_)) {
    const InfRegDescr& entry = *entryLink;
    queue(new AddRegAction(runner(), entry.root, entry.subKey, entry.valueName, entry.value), kRegAdd);
  }
  queueServicesAndPrograms(section_);
  queueIncludes(section_);
  logSummary();
  // Asked for after the sections above have been read. Each text becomes an ordinary error, so the
  // remaining entries stay queued.
  for (const InfProfile::UnresolvedText& unresolved : profile_->takeUnresolvedTexts()) {
    runner().reportError(BVERROR_BAD_PARAM, "%s: '%s' cannot be substituted, its entry is left out.",
                         unresolved.reason.c_str(), unresolved.text.c_str());
  }
}

// Fills diskDirs_ with the extraction folder of each disk that has a cabinet. The array has one
// slot more than kMaxDisk so that disk numbers index it directly. Slot 0 stays empty, and an empty
// slot sends queueCopies to the kit folders.
void ParseInfAction::prepareDisks() {
  diskDirs_.assign(kMaxDisk + 1, BVC::String());
  // With nothing to copy, no cabinet needs extracting.
  if (copies_.empty()) return;
  for (std::int32_t disk = 1; disk <= kMaxDisk; ++disk) {
    const InfDiskName* name = profile_->diskName(disk);
    // Disks are expected to be numbered without gaps: with disks 1, 2 and 4 the loop ends at 3,
    // and slot 4 stays empty.
    if (name == nullptr) break;
    if (!name->cabinet.isEmpty()) diskDirs_[disk] = cabinetDirectory(name->cabinet);
  }
}

// Queues one extraction per cabinet name. The map belongs to the runner, so two disks, or two INF
// files, that name the same cabinet get the same folder.
BVC::String ParseInfAction::cabinetDirectory(const BVC::String& cabinet) {
  const auto known = runner().cabinets().find(cabinet);
  if (known != runner().cabinets().end()) return known->second;
  const BVC::String directory = runner().claimRunFolder();
  runner().cabinets()[cabinet] = directory;
  queue(new ExtractCabAction(runner(), cabinetPath(cabinet), directory), kCab);
  return directory;
}

// A cabinet that is not found still gets a path, below fallbackDir_, so its absence shows when the
// extraction runs.
BVC::String ParseInfAction::cabinetPath(const BVC::String& cabinet) const {
  const BVC::String found = runner().findFile(cabinet);
  return found.isEmpty() ? joinedPath(fallbackDir_, cabinet) : found;
}

void ParseInfAction::queueCopies() {
  for (const auto& entryLink : copies_) {
    const InfFilDescr& entry = *entryLink;
    // The disk array ends at 15; a negative number reads as a huge one.
    if (entry.diskNumber > static_cast<std::uint32_t>(kMaxDisk)) {
      // The range is checked before the number is used as an index, and only this file is skipped.
      // The cast back to signed makes the message show -1 rather than 4294967295.
      runner().reportError(BVERROR_BAD_PARAM, "Disk %d of file '%s' is out of range.",
                           static_cast<std::int32_t>(entry.diskNumber), entry.destName.text());
      continue;
    }
    const BVC::String diskDir = diskDirs_[entry.diskNumber];
    // Without a cabinet the files lie in the kit: the folders of the search
    // path (the /D folders first), never the current directory by chance.
    if (isMask(entry.destName)) {
      // In a cabinet's folder the mask is applied directly and sourceSubDir plays no part. That
      // folder may still be empty at this point, so it is not searched here.
      const BVC::String sourceDir = diskDir.isEmpty() ? maskFolder(entry.sourceSubDir, entry.destName) : diskDir;
      queue(new CopyFileGroupAction(runner(), entry.destDir, entry.destName, sourceDir), kCpyMask);
      continue;
    }
    // An entry without a source name is copied under the name it has in the kit.
    const BVC::String sourceName = entry.sourceName.isEmpty() ? entry.destName : entry.sourceName;
    BVC::String source;
    if (!diskDir.isEmpty()) {
      // The path is only put together, not looked up, because the cabinet's extraction is itself
      // still in the queue.
      source = joinedPath(diskDir, sourceName);
    } else {
      const BVC::String relative =
          entry.sourceSubDir.isEmpty() ? sourceName : BVC::String(joinedPath(entry.sourceSubDir, sourceName));
      source = runner().searchPath().find(relative.text());
      // Found nowhere: the copy reports the file by the name the kit gives it.
      if (source.isEmpty()) source = relative;
    }
    queue(new CopyFileAction(runner(), joinedPath(entry.destDir, entry.destName), source), kCpy);
  }
}

// The first kit folder with a matching file supplies the whole group: matches in later folders are
// not merged in.
BVC::String ParseInfAction::maskFolder(const BVC::String& subDir, const BVC::String& mask) const {
  const BVC::_Vector<BVC::String> folders = runner().kitFolders();
  for (const BVC::String& folder : folders) {
    const BVC::String candidate = subDir.isEmpty() ? folder : BVC::String(joinedPath(folder, subDir));
    if (folderHasFileMatching(candidate, mask)) return candidate;
  }
  // Nothing matches in the kit: the mask copies nothing, from its first folder.
  if (folders.empty()) return subDir;
  return subDir.isEmpty() ? folders[0] : BVC::String(joinedPath(folders[0], subDir));
}

// A link is made only for a target that this INF copies, because the copy entry supplies the
// folder the link points to.
void ParseInfAction::queueLinks() {
  for (const auto& linkLink : profile_->links()) {
    const InfLnkDescr& link = *linkLink;
    // Text after the last dot is a language: "Links.de" counts only when the runner's language is
    // "de" in either case, while "Links" has no dot and counts for all languages.
    const char* dot = std::strrchr(link.sectionName.text(), '.');
    if (dot != nullptr && BVC::toLowerString(dot + 1) != BVC::toLowerString(runner().language())) continue;
    for (const auto& copyLink : copies_) {
      const InfFilDescr& copy = *copyLink;
      // The copied name may be a mask, so a copy of "*.exe" covers the target "app.exe". The first
      // match is taken, and the break keeps a second one from creating the link twice.
      if (!matchWildcard(copy.destName.text(), link.target.text())) continue;
      queue(new AddLinkAction(runner(), joinedPath(copy.destDir, link.target), link.description,
                              joinedPath(link.linkFolder, link.linkName + ".lnk"), link.arguments),
            kLnk);
      break;
    }
  }
}

// Deletions from both suffixes are queued before the first creation. The second suffix finds
// "Install.nt.services" when there is no "Install.nt" section and the plain name is in use.
void ParseInfAction::queueServicesAndPrograms(const BVC::String& section) {
  for (const char* suffix : {".services", ".nt.services"}) {
    for (const auto& serviceLink : profile_->delServices(section + suffix)) {
      const InfSvcDescr& service = *serviceLink;
      queue(new DelSvcAction(runner(), service.name), kSvcDel);
    }
  }
  for (const char* suffix : {".services", ".nt.services"}) {
    for (const auto& serviceLink : profile_->addServices(section + suffix)) {
      const InfSvcDescr& service = *serviceLink;
      // Empty dependencies become an empty list without going through split, and AddSvcAction logs
      // its "after" line only for a list that has entries.
      queue(new AddSvcAction(runner(), service.name, service.displayName, service.binaryPath,
                             packServiceTypes(service.serviceType, service.startType, service.errorControl),
                             service.dependencies.isEmpty() ? BVC::_Vector<BVC::String>()
                                                            : service.dependencies.split(",")),
            kSvcAdd);
    }
  }
  const BVC::String userExec = profile_->userExec(section);
  if (userExec.isEmpty()) return;
  // The text is "rank,command": "200,setup.exe /q" gives rank 200 and the command "setup.exe /q".
  // Splitting at the first comma leaves later commas to the command, and without any comma the
  // command is empty.
  const char* comma = std::strchr(userExec.text(), ',');
  const std::int32_t rank = readNumber(userExec.text());
  const BVC::String command = comma != nullptr ? BVC::String(comma + 1) : BVC::String();
  // Ranks beyond the queue's 8 bits take the program's own rank.
  queue(new UserExecAction(runner(), command), kExe, rank > 0 && rank <= 255 ? static_cast<std::uint32_t>(rank) : 0);
}

void ParseInfAction::queueIncludes(const BVC::String& section) {
  for (const BVC::String& name : profile_->includes(section)) {
    // insert reports whether the name is new. Files that include each other therefore come to an
    // end, as a name is queued once in the whole run.
    if (!runner().includedFiles().insert(name).second) continue;
    // The included file is parsed from the same start section with a new profile made from this
    // one. The final true makes the new action its owner.
    queue(new ParseInfAction(runner(), new InfProfile(profile_), startSection_, fallbackDir_, name, true), kInc);
  }
}

// Writes the non-zero counts on one line: 1 cabinet and 12 copies give "  1 cab, 12 cpy".
void ParseInfAction::logSummary() {
  const char* separator = "  ";
  for (int counter = 0; counter < kCounterCount; ++counter) {
    if (counts_[counter] == 0) continue;
    runner().log("%s%d %s", separator, static_cast<int>(counts_[counter]), kCounterLabels[counter]);
    separator = ", ";
  }
  // The separator turns into a comma after the first count, so this ends the line only if
  // something was written.
  if (separator[0] == ',') runner().log("\n");
}

// Every action of a parsed INF goes through here, so that the summary matches what was queued.
// Rank 0 leaves the action its own rank.
void ParseInfAction::queue(InstallerAction* action, Counter counter, std::uint32_t rank) {
  runner().enqueue(action, rank);
  ++counts_[counter];
}

}  // namespace velinst
