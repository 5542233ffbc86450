// InstallFile: a file of the legacy setup path. Copying, renaming and
// removing ask again after a failure, and a file in use is dealt with when
// Windows next starts.
#pragma once

#include <velinst/legacy_setup.h>

#include <bvc/file.h>

namespace velinst {

class InstallFile : public BVC::File {
 public:
  // Clears the read-only attribute of an existing file.
  InstallFile(LegacyState& state, const std::string& path);

  // Not copied over a target of a higher version (note 4616); a locked
  // target is replaced from a "~" copy at the next start.
  bool copy(const BVC::FileName& target, bool overwrite) override;
  bool rename(const BVC::FileName& newName, bool replace) override;
  bool remove() override;

 private:
  std::string path() const { return fullPath().text(); }

  LegacyState& state_;
};

}  // namespace velinst
