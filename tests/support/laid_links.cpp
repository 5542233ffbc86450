// Links laid at a program's own names, and the checks that nothing passed through them.
#include "support/laid_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/file_bytes.h"

namespace torvik_test {

const char* LaidText(Laid laid) {
  switch (laid) {
    case Laid::kLinkOut: return ", a link out";
    case Laid::kDanglingLink: return ", a dangling link";
    case Laid::kHardLink: return ", a hard link";
  }
  return "";
}

void LayAt(Laid laid, const std::filesystem::path& target, const std::filesystem::path& at) {
  // Removes a link itself and not what it leads to, so laying one link after another at the same
  // name leaves the target alone. A missing name is no error.
  std::filesystem::remove(at);
  if (laid == Laid::kHardLink) {
    std::filesystem::create_hard_link(target, at);
  } else {
    // The dangling link relies on no entry called "gone" standing beside the target.
    std::filesystem::create_symlink(laid == Laid::kLinkOut ? target : target.parent_path() / "gone", at);
  }
}

void ExpectPrivateFileKept(const std::filesystem::path& target, const std::string& bytes, unsigned names) {
  EXPECT_EQ(FileBytes(target), bytes);
  struct stat info{};
  // lstat does not follow links, so a symbolic link put in the target's place is judged by its own
  // mode. A failure here ends only this function, not the calling test.
  ASSERT_EQ(lstat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_nlink, names);
}

void ExpectFolderKeptFree(const std::filesystem::path& folder, std::initializer_list<std::string_view> privateWords) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_FALSE(entry.is_symlink());
    // Subfolders are passed over, not entered. A link to a regular file still counts as one here,
    // so its content is searched too.
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(std::filesystem::hard_link_count(entry.path()), 1u);
    const std::string bytes = FileBytes(entry.path());
    for (const std::string_view word : privateWords) EXPECT_EQ(bytes.find(word), std::string::npos) << word;
  }
}

}  // namespace torvik_test
