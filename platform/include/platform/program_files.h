// Files beside the program: the program's own path, case-insensitive lookup of
// the upper-case names the program uses, opening them with Windows modes, and
// saving, deleting and renaming them (and any file a program names by its
// host path) through the write gateway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's full path with its directory as it is and its file name
// upper-cased (".../TORVIK"), the form every derived file name starts from.
std::string ProgramPath();
// GetModuleFileName of the module that holds address: the program path for
// the program itself, the host path of a shared library for code in one;
// empty when no module holds it.
std::string ModulePathOf(const void* address);
// Directory of the running program, with a trailing '/'.
std::string ProgramDir();
// Overrides the program path (tests lay out a program folder of their own);
// its file name is upper-cased like the real one's. An empty path restores
// the real one.
void SetProgramPath(const std::string& path);

// The existing file whose last path component equals that of path when upper
// and lower case are ignored (an exact match wins); nullopt when none exists.
std::optional<std::string> FindFileNoCase(const std::string& path);
// The path to use for path: the existing file found by FindFileNoCase, or, for
// a new file, path with its last component upper-cased.
std::string ResolveFileName(const std::string& path);
// True when FindFileNoCase finds a regular file (or a link that ends at one).
bool FileExistsNoCase(const std::string& path);
// fopen of ResolveFileName(path); modes as fopen's ("t" is accepted and
// ignored: bytes are written as they are, line ends are the caller's).
std::FILE* OpenFile(const std::string& path, const char* mode);
// The same for path as it is named, its case not resolved.
std::FILE* OpenFileAsNamed(const std::string& path, const char* mode);

// The calls below write by host path through the platform's write gateway,
// as OpenFile's writing modes do: below the Windows root never out of it
// through a link, and never into a file another name shares; anywhere, the
// entry named is worked on itself, never what a link in its place points
// to. False with errno set.

// Saves bytes as the file at path (its name resolved as ResolveFileName
// does): they are written and flushed to a new file of the writer's own
// (without a name, or under one no other writer uses), which is then
// renamed over the old file, so that two programs saving in one folder
// never take each other's temporary. temporary_path (resolved too; it must
// lie in path's folder) is the name the save's temporary once had: what a
// save killed on its way left there goes first (a link as the link, a file
// of one name); a file there that shares its data with another name stays,
// as does a folder. On any failure the old file stays as it was and no
// temporary is left.
bool ReplaceFileBytes(const std::string& path, const std::string& temporary_path, std::string_view bytes);
// Removes the entry at path itself: a file, or a link as the link; never a
// folder (EISDIR).
bool DeleteFileEntry(const std::string& path);
// Renames the entry at from (a link as the link) to to, replacing what is
// there but a folder.
bool RenameFileEntry(const std::string& from, const std::string& to);

// A log or trace of the program's own (the session log, the protocol
// trace, a job's listing, the controller's recording and step dumps), its
// name resolved as ResolveFileName resolves it: opened to write at its end
// (append) or as an empty file, only where a regular file or nothing lies
// at the name. A symbolic link there is never followed, inside the Windows
// root or out; a FIFO, a device or a folder is never opened nor waited on:
// nullptr with errno set, and standard error says so once for the name. A
// log with a second name (a backup made with hard links) becomes a file of
// its own first: the other name keeps its bytes.
std::FILE* OpenLogFile(const std::string& path, bool append);
// The size of the log, judged on the entry itself (nothing opened, no link
// followed); nullopt where no regular file lies there.
std::optional<std::uint64_t> LogFileSize(const std::string& path);

// A file of the program's own: its parameters, tools, macros, key bindings,
// machine list, a library's parameter and ramp files, their temporaries.
// It is read, renamed into place or removed only where its name (found as
// FindFileNoCase finds it) holds a regular file (below the Windows root, in
// the root); the write gateway judges the entry itself
// (files::SettleOwnFile). A file with a second name (a backup made with
// hard links) is the user's own: read as it stands, and its names left
// alone; a save replaces the entry by a rename, never writing through it.
// A symbolic link in its place is never followed nor read: it is left
// there, and the file counts as refused (OwnFileRefusalAt says what lies
// there, for the program's start to stop on rather than run without the
// file); at a temporary's name, which is never read, the link goes as an
// entry. A folder or anything else there is left and refused. Standard
// error says what was refused or removed.

// Opens the program's file to read; nullptr when there is none.
std::FILE* OpenOwnFile(const std::string& path);
// Every byte of the program's file; nullopt when there is none or it cannot
// be read, and when it holds more than longest bytes (standard error says
// so): a file laid there of any length, a sparse one of no disk space
// included, is never read into memory beyond that.
std::optional<std::string> ReadOwnFile(const std::string& path,
                                       std::size_t longest = std::numeric_limits<std::size_t>::max());
bool OwnFileExists(const std::string& path);
// Removes the program's file, or a symbolic link in its place; never a folder.
bool DeleteOwnFile(const std::string& path);
// Renames the program's file at from to to; a link at from is removed,
// never renamed into place; a link or anything else but a file at to stays
// and refuses the rename (EACCES), the file at from staying too.
bool RenameOwnFile(const std::string& from, const std::string& to);
// Removes a symbolic link in the place of the program's file and leaves
// whatever else lies there: for the names of the program's temporaries,
// which it never reads.
void RemoveLinkAtOwnFile(const std::string& path);

// What lies at the name of the program's file where no file of its own can
// be read there, judged without changing anything and without waiting on
// it: kNone where a regular file the program can open lies there, or
// nothing at all.
enum class OwnFileRefusal : unsigned char {
  kNone,
  kSymbolicLink,  // a link, wherever it leads (never followed)
  kFolder,
  kFifo,
  kDevice,
  kSocket,
  kWayOutOfRoot,  // a link on the way to the folder leads out of the Windows root
  kNotReadable,   // a file the program may not open, or a folder it may not search
};
OwnFileRefusal OwnFileRefusalAt(const std::string& path);
// What lies there, as the programs' German messages say it after the
// file's name ("... kann nicht gelesen werden: <phrase>."), Windows-1252.
const char* OwnFileRefusalPhrase(OwnFileRefusal refusal);
// "Die Datei <path> kann nicht gelesen werden: <phrase>.", Windows-1252,
// the first sentence of a program's message on a refused file.
std::string OwnFileRefusalSentence(const std::string& path, OwnFileRefusal refusal);
// That sentence for the first of paths where something that is no file
// the program can read lies (its name resolved as ResolveFileName does);
// empty where each holds a file or nothing.
std::string FirstOwnFileRefusal(const std::vector<std::string>& paths);

}  // namespace platform
