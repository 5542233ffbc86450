// The installer actions: the queued steps the INF parse makes, each with a
// fixed default rank that orders the installation (deletions before copies,
// copies before links, registry and services, user programs last) and a
// weight for the progress count.
#pragma once

#include <velinst/inf_installer.h>

#include <bvc/string.h>

#include <cstdint>

namespace velinst {

// The extracted files last only as long as this object, and the runner deletes an action once
// execute returns true. It therefore has to stay queued, by returning false, until the copies at
// ranks 100 and 110 that read from targetDir_ are through.
class ExtractCabAction final : public InstallerAction {
 public:
  ExtractCabAction(InfInstaller& runner, const BVC::String& cabinet, const BVC::String& targetDir)
      : InstallerAction(runner), cabinet_(cabinet), targetDir_(targetDir) {}
  // Removes the extracted files with their directory.
  ~ExtractCabAction() override;
  bool execute() override;
  // The lowest default rank of these actions, so a cabinet is unpacked before the steps that may
  // need its files.
  std::uint32_t rank() const override { return 40; }

  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String cabinet_;
  BVC::String targetDir_;
  // Kept in the object because an action that returned false is run again as the same object, with
  // its fields as it left them.
  bool done_ = false;
};

// Takes a directory and a mask instead of one path, and its rank puts it ahead of the single
// deletions at 60.
class DelFileGroupAction final : public InstallerAction {
 public:
  DelFileGroupAction(InfInstaller& runner, const BVC::String& directory, const BVC::String& mask)
      : InstallerAction(runner), directory_(directory), mask_(mask) {}
  bool execute() override;
  std::uint32_t rank() const override { return 50; }
  // A fixed share of the progress total, however many files the mask turns out to match.
  std::uint32_t weight() const override { return 3; }

  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String directory_;
  BVC::String mask_;
};

class DelFileAction final : public InstallerAction {
 public:
  DelFileAction(InfInstaller& runner, const BVC::String& path) : InstallerAction(runner), path_(path) {}
  bool execute() override;
  std::uint32_t rank() const override { return 60; }

  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String path_;
};

// Runs after the deletions at 50 and 60 and before the copies at 100 and 110, so an old file can
// be moved aside before a new one takes its name.
class RenFileAction final : public InstallerAction {
 public:
  RenFileAction(InfInstaller& runner, const BVC::String& path, const BVC::String& newName)
      : InstallerAction(runner), path_(path), newName_(newName) {}
  bool execute() override;
  std::uint32_t rank() const override { return 70; }

  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String path_;
  BVC::String newName_;
};

// With erase, the sub-directories are cleaned first, each level one rank
// lower; at rank 1 the rest of the tree goes in one step.
class CleanDirAction final : public InstallerAction {
 public:
  CleanDirAction(InfInstaller& runner, const BVC::String& directory, bool erase)
      : InstallerAction(runner), directory_(directory), erase_(erase) {}
  bool execute() override;
  // The default only: a nested directory is queued with an explicit lower rank, so its real level
  // is currentRank(), not this value. From 90 the sub-directories go to 89 and theirs to 88, and
  // lower keys run first, which empties children before parents. Level 20 already shares rank 70
  // with the renames. The descent has to stop at 1 because enqueue reads 0 as "use the default",
  // which would send the directory back to 90. Without erase, 91 comes after all of these.
  std::uint32_t rank() const override { return erase_ ? 90 : 91; }
  std::uint32_t weight() const override { return 4; }

  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String directory_;
  bool erase_;
  // Has to survive between two execute calls: a directory that queued its sub-directories comes
  // round again once they are done.
  bool expanded_ = false;
};

class CopyFileGroupAction final : public InstallerAction {
 public:
  // The target comes before the source, as in copyFile. All three parameters are strings, so a
  // swapped call still compiles.
  CopyFileGroupAction(InfInstaller& runner, const BVC::String& targetDir, const BVC::String& mask,
                      const BVC::String& sourceDir)
      : InstallerAction(runner), targetDir_(targetDir), mask_(mask), sourceDir_(sourceDir) {}
  bool execute() override;
  std::uint32_t rank() const override { return 100; }
  std::uint32_t weight() const override { return 8; }

  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String targetDir_;
  BVC::String mask_;
  BVC::String sourceDir_;
};

class CopyFileAction final : public InstallerAction {
 public:
  CopyFileAction(InfInstaller& runner, const BVC::String& target, const BVC::String& source)
      : InstallerAction(runner), target_(target), source_(source) {}
  bool execute() override;
  std::uint32_t rank() const override { return 110; }

  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String target_;
  BVC::String source_;
};

class AddLinkAction final : public InstallerAction {
 public:
  AddLinkAction(InfInstaller& runner, const BVC::String& target, const BVC::String& description,
                const BVC::String& linkFile, const BVC::String& arguments)
      : InstallerAction(runner), target_(target), description_(description), linkFile_(linkFile),
        arguments_(arguments) {}
  bool execute() override;
  std::uint32_t rank() const override { return 130; }

  // A link is itself a file in a folder, so this action can continue the run of file actions that
  // shares folder listings.
  bool changesFilesOnly() const override { return true; }
 private:
  BVC::String target_;
  BVC::String description_;
  BVC::String linkFile_;
  BVC::String arguments_;
};

class DelRegAction final : public InstallerAction {
 public:
  DelRegAction(InfInstaller& runner, std::uint32_t root, const BVC::String& key, const BVC::String& name)
      : InstallerAction(runner), root_(root), key_(key), name_(name) {}
  bool execute() override;
  std::uint32_t rank() const override { return 140; }
  // Ranks 140, 150 and 160 are all registry-only and adjacent in the default order, so they can
  // form one batch. An action of another kind ranked between them would split it.
  bool changesRegistryOnly() const override { return true; }
  std::uint32_t weight() const override { return 2; }

 private:
  std::uint32_t root_;
  // The registry key path. It hides the base class's private key_, the queue key, which key() and
  // currentRank() still read.
  BVC::String key_;
  BVC::String name_;
};

class CleanRegAction final : public InstallerAction {
 public:
  CleanRegAction(InfInstaller& runner, std::uint32_t root, const BVC::String& key, bool erase)
      : InstallerAction(runner), root_(root), key_(key), erase_(erase) {}
  bool execute() override;
  // Cleaning comes before the additions at 160, so a value this run adds under a cleaned key is
  // not wiped again.
  std::uint32_t rank() const override { return 150; }
  bool changesRegistryOnly() const override { return true; }
  std::uint32_t weight() const override { return 4; }

 private:
  std::uint32_t root_;
  BVC::String key_;
  bool erase_;
};

class AddRegAction final : public InstallerAction {
 public:
  AddRegAction(InfInstaller& runner, std::uint32_t root, const BVC::String& key, const BVC::String& name,
               const BVC::String& value)
      : InstallerAction(runner), root_(root), key_(key), name_(name), value_(value) {}
  bool execute() override;
  std::uint32_t rank() const override { return 160; }
  bool changesRegistryOnly() const override { return true; }

 private:
  std::uint32_t root_;
  BVC::String key_;
  BVC::String name_;
  BVC::String value_;
};

// Neither registry-only nor files-only, so a registry batch ends before the first service action.
// Running ahead of rank 180 means a service named for both is deleted first and then added.
class DelSvcAction final : public InstallerAction {
 public:
  DelSvcAction(InfInstaller& runner, const BVC::String& name) : InstallerAction(runner), name_(name) {}
  bool execute() override;
  std::uint32_t rank() const override { return 170; }
  std::uint32_t weight() const override { return 2; }

 private:
  BVC::String name_;
};

class AddSvcAction final : public InstallerAction {
 public:
  AddSvcAction(InfInstaller& runner, const BVC::String& name, const BVC::String& displayName,
               const BVC::String& binaryPath, std::uint32_t types, const BVC::_Vector<BVC::String>& dependencies)
      : InstallerAction(runner), name_(name), displayName_(displayName), binaryPath_(binaryPath), types_(types),
        dependencies_(dependencies) {}
  bool execute() override;
  std::uint32_t rank() const override { return 180; }
  std::uint32_t weight() const override { return 4; }

 private:
  BVC::String name_;
  BVC::String displayName_;
  BVC::String binaryPath_;
  // Packed as by packServiceTypes: service type in the low 16 bits, start type from bit 16, error
  // control from bit 24. Type 0x10, start 2 and error control 1 give 0x01020010.
  std::uint32_t types_;
  BVC::_Vector<BVC::String> dependencies_;
};

class UserExecAction final : public InstallerAction {
 public:
  UserExecAction(InfInstaller& runner, const BVC::String& command) : InstallerAction(runner), command_(command) {}
  bool execute() override;
  // The highest default rank, so the command finds files, registry and services already handled.
  // Ranks must stay within 255, since the queue key holds them in its top 8 bits: 200 gives
  // 0xC8000000, but 256 would shift out to 0 and sort first.
  std::uint32_t rank() const override { return 200; }
  std::uint32_t weight() const override { return 20; }

 private:
  BVC::String command_;
};

// The path of name in directory, one backslash between them.
BVC::String joinedPath(const BVC::String& directory, const BVC::String& name);

// Whether a file (not a folder) of the folder matches the mask.
bool folderHasFileMatching(const BVC::String& folder, const BVC::String& mask);

// Whether a copy to the path keeps a newer installed file: program files
// (".dll", ".sys", ".vxd", ".exe" anywhere in the path, any case).
bool needsVersionCheck(const BVC::String& target);

}  // namespace velinst
