// ResourceMgr: the table of named texts and how text sets are loaded.
#include <bvc/buffer.h>
#include <bvc/char_class.h>
#include <bvc/file_base.h>
#include <bvc/resource_mgr.h>
#include <platform/program_files.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace BVC {
namespace {

// A function-local static, so the slot exists whenever it is first needed. instance() fills it and
// releaseResourceMgr() empties it.
std::unique_ptr<ResourceMgr>& instanceSlot() {
  static std::unique_ptr<ResourceMgr> instance;
  return instance;
}

const char* skipSpace(const char* at, const char* end) {
  while (at != end && charIsSpace(static_cast<unsigned char>(*at))) ++at;
  return at;
}

}  // namespace

ResourceMgr& ResourceMgr::instance() {
  auto& slot = instanceSlot();
  if (!slot) slot = std::make_unique<ResourceMgr>();
  return *slot;
}

// References from instance() end here. A later instance() call makes a new manager, without the
// texts loaded before.
void releaseResourceMgr() { instanceSlot().reset(); }

String ResourceMgr::text(const String& name, const String& default_text) const {
  const auto found = texts_.find(name);
  return found != texts_.end() ? found->second : default_text;
}

String messageText(const char* name, const char* default_text) {
  return ResourceMgr::instance().text(name, default_text);
}

// Takes the first word as the name and the rest as its text. The line "Greeting, Hello there"
// followed by a carriage return gives the name "Greeting" and the text "Hello there".
void ResourceMgr::addLine(const char* begin, const char* end) {
  const char* name = skipSpace(begin, end);
  const char* name_end = name;
  while (name_end != end && !charIsSpace(static_cast<unsigned char>(*name_end))) ++name_end;
  // The emptiness test must come first: on a blank line name equals end, and *name would read past
  // the line.
  if (name == name_end || *name == '#' || *name == ';') return;
  const char* text = skipSpace(name_end, end);
  while (name_end != name && (name_end[-1] == ',' || name_end[-1] == ';')) --name_end;
  while (end != text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
  // A name of nothing but commas or semicolons is empty after the trimming and is skipped.
  if (name == name_end) return;
  texts_.insertUnique(String(name, name_end), String(text, end));
}

void ResourceMgr::load(FileBase& source) {
  // A new set replaces the old one; texts from an earlier load do not remain.
  texts_.clear();
  std::string pending;
  char piece[FileBase::kCopyPieceBytes];
  for (std::uint32_t got; (got = source.read(piece, sizeof piece)) > 0;) {
    // A line may be split between two reads, so its beginning waits in pending until the piece
    // with its line feed arrives.
    pending.append(piece, got);
    std::size_t line_start = 0;
    for (std::size_t lf; (lf = pending.find('\n', line_start)) != std::string::npos; line_start = lf + 1) {
      addLine(pending.data() + line_start, pending.data() + lf);
    }
    // Erases the finished lines in one go after the loop; erasing inside it would shift the text
    // under line_start.
    pending.erase(0, line_start);
  }
  // Handles a last line without a line feed. When the source ended with one, pending is empty and
  // addLine() ignores it.
  addLine(pending.data(), pending.data() + pending.size());
}

bool ResourceMgr::loadResource(const String& name) {
  // Resources have plain names: nothing that could lead out of the program's folder.
  if (name.isEmpty() || std::string(name.text()).find('/') != std::string::npos) return false;
  const auto file = platform::FindFileNoCase(platform::ProgramDir() + name.text());
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The buffer takes a 32-bit size, so a larger file is refused instead of being cut by the cast.
  // load() runs after all these checks, so a failure up to here leaves the present texts in place.
  if (in.bad() || bytes.size() > UINT32_MAX) return false;
  Buffer buffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), Buffer::kUseInPlace);
  load(buffer);
  return true;
}

}  // namespace BVC
