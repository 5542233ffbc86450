// What a hostile user lays at a name of a program's own files, for the tests
// that the program reads nothing through it and leaves nothing of it: a
// symbolic link to a private file elsewhere, a link that leads nowhere, or a
// second name of that private file.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace torvik_test {

enum class Laid { kLinkOut, kDanglingLink, kHardLink };
inline constexpr Laid kEveryLaid[] = {Laid::kLinkOut, Laid::kDanglingLink, Laid::kHardLink};

// ", a link out", ", a dangling link" or ", a hard link", for a trace.
const char* LaidText(Laid laid);

// Lays the link at `at`, in place of what stands there: to the private file
// `target`, or to a name beside it that does not exist.
void LayAt(Laid laid, const std::filesystem::path& target, const std::filesystem::path& at);

// The private file as it was laid: its bytes, mode 0600 and a single name
// (or as many names as given: a second name is the user's own, read as it
// stands and left in place).
void ExpectPrivateFileKept(const std::filesystem::path& target, const std::string& bytes, unsigned names = 1);

// The folder holds no link, every file in it has a single name, and no file
// holds any of the words of the private file.
void ExpectFolderKeptFree(const std::filesystem::path& folder, std::initializer_list<std::string_view> privateWords);

}  // namespace torvik_test
