#pragma once
// Path text helpers: the program folder, folder and file-name parts, extensions, and turning
// Windows-style paths stored in files into paths usable on this system.
//
// Paths are UTF-8 bytes. Helpers that split a path accept both '/' and '\\' as separators,
// because paths read from files may use either.
#include <string>
#include <string_view>

#include "platform/cstring.h"

// The part of PATH before its last separator ('/' or '\\'), followed by that separator when
// WITH_SEPARATOR; empty when PATH holds no separator.
CString GetFolderOfPath(std::string_view path, bool withSeparator = true);

// The part of PATH after its last separator ('/' or '\\'); the whole PATH when it has none.
CString GetFileNameOfPath(std::string_view path);

// The program folder (with its trailing separator) followed by NAME.
CString GetProgramFilePath(std::string_view name);

namespace ly {

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Absolute path of the running program file (from /proc/self/exe); empty when unknown.
std::string GetModuleFilePath();

// The folder of the running program file, with a trailing '/'.
std::string GetProgramFolder();

// The user's home folder: $HOME when it is an absolute path, else the account's home folder,
// else "/tmp".
std::string GetHomeFolder();
// The same without the last fallback: "" when the user has no home folder.
std::string FindHomeFolder();

// FOLDER and NAME joined with exactly one '/' between them (NAME alone when FOLDER is empty).
std::string JoinPath(std::string_view folder, std::string_view name);

// Every '\\' replaced by '/'.
std::string NormalizeSeparators(std::string_view path);

// The extension of the file name of PATH: the text after its last '.', without the dot; empty
// when the file name has no dot or only a leading one (".profile").
std::string GetExtension(std::string_view path);

// PATH without the extension and its dot.
std::string RemoveExtension(std::string_view path);

// PATH with its extension replaced by EXT (given with or without the leading dot; an empty EXT
// removes the extension).
std::string ReplaceExtension(std::string_view path, std::string_view ext);

// True when the extension of PATH equals EXT (with or without its dot), ignoring ASCII case.
bool HasExtension(std::string_view path, std::string_view ext);

// ASCII case-insensitive equality of two texts.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Paths equal ignoring ASCII case, with '/' and '\\' counted as the same separator.
bool PathsEqualNoCase(std::string_view a, std::string_view b);

// Turns a path as stored in a file (possibly Windows-style: "C:\\Scores\\Song.enf",
// "Style\\Default.lyd") into a path for this system:
//   - '\\' becomes '/';
//   - a drive letter ("C:") is dropped, so "C:\\x" becomes "/x"; a drive-relative or relative
//     path is taken relative to BASE_FOLDER when one is given;
//   - each part that does not exist with its exact case is replaced by the one entry of its
//     folder that matches ignoring ASCII case (the first by name order when several do).
// The result is returned even when the file does not exist (with the parts that could be
// matched). An empty PATH gives an empty result.
std::string ToUsablePath(std::string_view path, std::string_view baseFolder = {});

// The existing path that matches PATH ignoring the ASCII case of each part; empty when none.
std::string FindPathNoCase(std::string_view path);

}  // namespace ly
