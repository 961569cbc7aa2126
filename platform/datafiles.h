#pragma once
// Where the program's data files live.
//
// Files the program writes for the user (the style library, the instrument templates, drum
// sets, the chord library, page templates, recognition data the user trains) are kept in the
// user's data folder. The program folder holds the copies shipped with the program: they are
// read while the user has none of their own and are never written.
//
// NAME is a path relative to those folders, with '/' or '\\' between its parts
// ("LyranoSt.tsl", "Style/Rock.lyd"); a name that is absolute or climbs out with ".." names
// no data file.
#include <string>
#include <string_view>

namespace ly {

// The user's data folder for this program: $XDG_DATA_HOME/lyrano when XDG_DATA_HOME is an
// absolute path, else ~/.local/share/lyrano (no trailing separator).
std::string GetUserDataFolder();

// The user's state folder for this program (files the program keeps for itself between runs,
// such as recovery copies): $XDG_STATE_HOME/lyrano when XDG_STATE_HOME is an absolute path, else
// ~/.local/state/lyrano (no trailing separator). Empty when the user has no home folder.
std::string GetUserStateFolder();

// The file to read NAME from: the user's copy when one exists, else the copy in the program
// folder (each part matched ignoring case when there is no exact match). When neither exists,
// the program folder's path, so that the reader fails as for a missing file. Empty for a name
// that names no data file.
std::string FindDataFile(std::string_view name);

// The file to save NAME to: always in the user's data folder. Empty for a name that names no
// data file.
std::string UserDataFilePath(std::string_view name);

// Makes the folders above PATH that are missing (mode 0700: the user's own). True when the
// folder of PATH exists afterwards.
bool MakeFoldersFor(std::string_view path);

}  // namespace ly
