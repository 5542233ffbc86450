// What the built-in editor makes of a file and shows of it, without widgets:
// the editor's text as the file's Windows-1252 lines (CR LF after every
// line), its window caption and the path as its close question shows it.
#pragma once

#include <QString>

#include <string>

// Every line of the text followed by CR LF; an empty text is an empty file.
// Characters Windows-1252 cannot hold become '?'.
std::string EditorBytesFromText(const QString& text);

// The name of a new text: entry 6:23 as the program started, before any
// language was loaded, so that a later language leaves it alone.
QString UntitledName();
// "<product> Editor [<name>]".
QString EditorCaption(const QString& fileName);
// A path longer than 40 characters as ".." and its last 38.
QString ShortenedPath(const QString& path);
