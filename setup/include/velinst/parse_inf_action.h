// ParseInfAction: the first action of every run and of every included INF
// file. It finds and reads its INF file (extracting it from its cabinet
// when only that is there), protects what other installed products still
// use, and queues the start section's entries as installer actions. It then
// waits at rank 240, after everything it queued.
#pragma once

#include <velinst/inf_installer.h>
#include <velinst/inf_profile.h>

#include <bvc/string.h>

#include <array>
#include <cstdint>
#include <vector>

namespace velinst {

class ParseInfAction final : public InstallerAction {
 public:
  // The disks 1 to 15 of "SourceDisksNames" can be used.
  static constexpr std::int32_t kMaxDisk = 15;

  ParseInfAction(InfInstaller& runner, InfProfile* profile, const BVC::String& startSection,
                 const BVC::String& fallbackDir, const BVC::String& infName, bool ownsProfile)
      : InstallerAction(runner), profile_(profile), startSection_(startSection), fallbackDir_(fallbackDir),
        infName_(infName), ownsProfile_(ownsProfile) {}
  ~ParseInfAction() override;
  bool execute() override;
  std::uint32_t rank() const override { return 30; }
  std::uint32_t weight() const override { return 2; }

 private:
  // The counts of the summary line, in its order.
  enum Counter { kCab, kInc, kDelMask, kDel, kRen, kDir, kCpyMask, kCpy, kLnk, kRegDel, kRegClean, kRegAdd,
                 kSvcDel, kSvcAdd, kExe, kCounterCount };

  bool queueCabinetOfInf();
  // The start section, or its ".nt" or services variant, is in the INF file.
  bool hasStartSection() const;
  void considerProduct();
  void queueEntries(const BVC::String& infPath);
  void prepareDisks();
  // A file that had lines left out for a NUL byte is reported, the start
  // file as the run's failure, and none of its entries is queued.
  bool refusedDamagedFile(const BVC::String& infPath);
  void queueCopies();
  // The folder a file mask of the kit copies from: the first kit folder
  // (with the entry's source sub-directory) where it matches a file, else
  // the first kit folder, where the copy reports the mask's files missing.
  BVC::String maskFolder(const BVC::String& subDir, const BVC::String& mask) const;
  void queueLinks();
  void queueServicesAndPrograms(const BVC::String& section);
  void queueIncludes(const BVC::String& section);
  void logSummary();
  // The directory a cabinet is (or will be) extracted into; queues the extraction once.
  BVC::String cabinetDirectory(const BVC::String& cabinet);
  // The cabinet by the search path, else in the fallback directory.
  BVC::String cabinetPath(const BVC::String& cabinet) const;
  void queue(InstallerAction* action, Counter counter, std::uint32_t rank = 0);

  InfProfile* profile_;
  BVC::String startSection_;
  BVC::String fallbackDir_;
  BVC::String infName_;
  bool ownsProfile_;
  bool parsed_ = false;
  // During one execution.
  BVC::String section_;
  // Disk n's folder at n, all sharing one empty String until a cabinet's
  // folder is set: sixteen Strings of their own, made with every parse
  // action, cost two blocks each.
  std::vector<BVC::String> diskDirs_;
  std::array<std::uint32_t, kCounterCount> counts_{};
  InfList<InfFilDescr> copies_;
};

}  // namespace velinst
