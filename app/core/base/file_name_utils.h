// Building file names from paths (directory, name, extension) and asking
// whether files exist.
#pragma once

#include <string>

// Both '/' and '\' separate directories, so paths written on Windows split
// the same way. The extension is the name's part from its last '.', unless
// that dot starts the name (".profile" has none). A new extension may be given
// with or without its dot; an empty one leaves the name without extension.

// Directory and name of path with the new extension.
std::string ChangeExt(const std::string& path, const std::string& ext);
// Name of path with the new extension, without the directory.
std::string NameWithExt(const std::string& path, const std::string& ext);
// Directory of path joined with another name; with ext, name gets that
// extension appended; with ext null, name is used as given.
std::string SameDirFile(const std::string& path, const std::string& name,
                        const char* ext = nullptr);

// True when path names a regular file (a link followed) that opens for
// reading; a FIFO or a device is none, and is never waited for.
bool FileExists(const std::string& path);
// True when a file of this name lies in the program's own directory; the
// name's case is ignored.
bool FileBesideProgram(const std::string& name);

// Deletes the outside CAM program's transfer file gTmpFile if it is there.
void DeleteTransferFile();
// True when path names such a transfer file: it contains ".TMP", its case
// ignored, since the outside program may write "torvik.tmp" as well as
// "TORVIK.TMP".
bool NamesTransferFile(const std::string& path);
