// FileSet: gathering files by pattern, sorted and without duplicates.
#include <bvc/file_iter.h>
#include <bvc/file_set.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace BVC {
namespace {

using Gathered = std::vector<std::unique_ptr<File>>;

// The files matching pattern in directory (and its sub-directories when
// recursive), each named by its full path; returns how many.
std::uint32_t gather(const Directory& directory, const char* pattern, bool recursive, Gathered& files) {
  std::uint32_t count = 0;
  for (FileIter file(directory.match(pattern)); !file.atEnd(); file.next()) {
    files.push_back(std::make_unique<File>(file->fullPath()));
    ++count;
  }
  if (recursive) {
    for (DirectoryIter sub(directory.match("*.*")); !sub.atEnd(); sub.next()) {
      count += gather(*sub, pattern, true, files);
    }
  }
  return count;
}

// The pattern's directory part resolved against the base, and its file pattern.
std::uint32_t gatherPattern(const Directory& base, const char* pattern, bool recursive, Gathered& files) {
  const char* last = strFindLastChar(pattern, '\\');
  if (last == nullptr) return gather(base, pattern, recursive, files);
  // A directory part that ends a drive ("C:\") keeps its separator.
  const auto length = static_cast<std::int32_t>(last - pattern) + (last > pattern && last[-1] == ':' ? 1 : 0);
  const String part(pattern, length);
  const bool absolute = (part.length() >= 2 && part[1] == ':') || (part.length() >= 1 && part[0] == '\\');
  const Directory directory(absolute ? FileName(part) : base.fullPath() + part);
  return gather(directory, last + 1, recursive, files);
}

bool byFullPath(const std::unique_ptr<File>& a, const std::unique_ptr<File>& b) {
  return a->fullPath() < b->fullPath();
}

}  // namespace

FileSet::FileSet(const char* directory) : base_(FileName(directory)) {}
FileSet::FileSet(const FileObj& directory) : base_(directory.fullPath()) {}
FileSet::FileSet(const FileSet& other) : base_(other.base_) {}

FileSet::~FileSet() {
  for (const _Link<File>& file : files_) delete file.get();
}

std::uint32_t FileSet::add(const char* pattern, bool recursive) {
  Gathered all;
  for (const _Link<File>& file : files_) all.emplace_back(file.get());
  files_.clear();
  const std::uint32_t count = gatherPattern(base_, pattern, recursive, all);
  std::stable_sort(all.begin(), all.end(), byFullPath);
  all.erase(std::unique(all.begin(), all.end(),
                        [](const auto& a, const auto& b) { return a->fullPath() == b->fullPath(); }),
            all.end());
  for (std::unique_ptr<File>& file : all) files_.pushBack(file.release());
  return count;
}

std::uint32_t FileSet::remove(const char* pattern, bool recursive) {
  Gathered gathered;
  const std::uint32_t count = gatherPattern(base_, pattern, recursive, gathered);
  std::sort(gathered.begin(), gathered.end(), byFullPath);
  Gathered kept;
  for (const _Link<File>& file : files_) kept.emplace_back(file.get());
  files_.clear();
  std::stable_sort(kept.begin(), kept.end(), byFullPath);
  auto next_gathered = gathered.begin();
  for (std::unique_ptr<File>& file : kept) {
    const FileName path = file->fullPath();
    while (next_gathered != gathered.end() && (*next_gathered)->fullPath() < path) ++next_gathered;
    const bool removed = next_gathered != gathered.end() && (*next_gathered)->fullPath() == path;
    if (!removed) files_.pushBack(file.release());
  }
  return count;  // the objects left in kept and gathered are freed here
}

}  // namespace BVC
