// The profile calls on INI files: lines kept as they are, sections and keys
// found ignoring case, changes written through a temporary file.
#include "platform/profile_strings.h"

#include <cerrno>
#include <vector>

#include "base/ascii_case.h"
#include "base/posix_file.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

// One line of the file with its own line end ("\r\n", "\n" or none at the end).
struct ProfileLine {
  std::string text;
  std::string end;
};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::vector<ProfileLine> SplitLines(std::string_view bytes) {
  std::vector<ProfileLine> lines;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view text = bytes.substr(0, newline);
    std::string end;
    if (newline != std::string_view::npos) {
      end = "\n";
      if (text.ends_with('\r')) {
        text.remove_suffix(1);
        end = "\r\n";
      }
      bytes.remove_prefix(newline + 1);
    } else {
      bytes = {};
    }
    lines.push_back({std::string(text), end});
  }
  return lines;
}

// The name of a section line ("[name]"), or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trimmed(line);
  if (!line.starts_with('[')) return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trimmed(line.substr(1, close - 1));
}

std::optional<std::string_view> KeyName(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trimmed(line.substr(0, equals));
}

// The lines [first, end) of the section's first occurrence after its head line.
struct SectionRange {
  std::size_t head = 0;
  std::size_t end = 0;
};

std::optional<SectionRange> FindSection(const std::vector<ProfileLine>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string_view> name = SectionName(lines[i].text);
    if (!name || !base::EqualsIgnoringAsciiCase(*name, Trimmed(section))) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end].text)) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

bool IsKeyLine(const ProfileLine& line, std::string_view key) {
  const std::optional<std::string_view> name = KeyName(line.text);
  return name && base::EqualsIgnoringAsciiCase(*name, Trimmed(key));
}

// A name without a folder is the Windows directory's, as for the profile calls.
std::string ProfileHostPath(std::string_view file) {
  const bool bare = file.find_first_of("\\/:") == std::string_view::npos;
  return HostPathOf(bare ? WindowsDirectory() + "\\" + std::string(file) : std::string(file));
}

}  // namespace

std::optional<std::string> ReadProfileString(std::string_view file, std::string_view section, std::string_view key) {
  std::string bytes;
  const std::string host = ProfileHostPath(file);
  if (host.empty() || posix_file::ReadWholeFile(host, bytes) != 0) return std::nullopt;
  const std::vector<ProfileLine> lines = SplitLines(bytes);
  const std::optional<SectionRange> range = FindSection(lines, section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->head + 1; i < range->end; ++i) {
    if (IsKeyLine(lines[i], key)) return std::string(Trimmed(lines[i].text.substr(lines[i].text.find('=') + 1)));
  }
  return std::nullopt;
}

bool WriteProfileString(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
  const std::string host = ProfileHostPath(file);
  if (host.empty()) return false;
  // Where the write will land, found first: a way out of the root stops the
  // call before anything is read.
  const files::Place place = files::Locate(host, files::LastLink::kFollow);
  const bool removing = !key || !value;
  if (!place.ok()) {
    if (removing && (place.error == ENOENT || place.error == ENOTDIR)) return true;  // no folder, no file, no entry
    SetLastError(files::WindowsErrorOfWrite(place.error));
    return false;
  }
  // What the walk found is read, never the path again: the file is read
  // and written in one place, whatever its names become meanwhile.
  std::string bytes;
  const int read_error = posix_file::ReadWholeEntry(place.folder.get(), place.name, bytes);
  if (read_error == ENOENT && removing) return true;
  if (read_error != 0 && read_error != ENOENT) {
    SetLastErrorFromErrno(read_error);
    return false;
  }
  std::vector<ProfileLine> lines = SplitLines(bytes);
  const std::optional<SectionRange> range = FindSection(lines, section);
  std::size_t key_line = range ? range->end : 0;
  if (range && key) {
    for (std::size_t i = range->head + 1; i < range->end && key_line == range->end; ++i) {
      if (IsKeyLine(lines[i], *key)) key_line = i;
    }
  }
  if (removing && (!range || (key && key_line == range->end))) return true;  // nothing to remove
  const auto at = [&lines](std::size_t index) { return lines.begin() + static_cast<std::ptrdiff_t>(index); };
  // A last line without its end gets one when something follows it.
  const auto end_last_line = [&lines] {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = "\r\n";
  };
  if (!key) {
    lines.erase(at(range->head), at(range->end));
  } else if (!value) {
    lines.erase(at(key_line));
  } else if (!range) {
    end_last_line();
    lines.push_back({"[" + std::string(section) + "]", "\r\n"});
    lines.push_back({std::string(*key) + "=" + std::string(*value), "\r\n"});
  } else if (key_line != range->end) {
    lines[key_line].text = std::string(*key) + "=" + std::string(*value);
  } else {
    // A new key goes after the section's last line that is not blank.
    std::size_t insert_at = range->end;
    while (insert_at > range->head + 1 && Trimmed(lines[insert_at - 1].text).empty()) --insert_at;
    if (insert_at == lines.size()) end_last_line();
    lines.insert(at(insert_at), {std::string(*key) + "=" + std::string(*value), "\r\n"});
  }
  std::string written;
  for (const ProfileLine& line : lines) written += line.text + line.end;
  const int write_error = files::ReplaceWithBytes(place, written, {});
  if (write_error != 0) {
    SetLastError(files::WindowsErrorOfWrite(write_error));
    return false;
  }
  return true;
}

}  // namespace platform
