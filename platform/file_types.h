#pragma once
// Registration of a document type with the user's desktop: a shared-MIME-info package that
// names the type and its extension, and a desktop entry that opens such files with this
// program, both in the user's data folder ($XDG_DATA_HOME, else ~/.local/share). The user's
// choice of default program for the type is left alone.
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/wintypes.h"

namespace ly {

// What is registered for one type.
struct FileTypeRegistration {
    std::string extension;    // ".enf"; empty registers no file-name pattern
    std::string typeName;     // "enffile"
    std::string description;  // "Enhanced Notation Format"
    std::string programPath;  // the program that opens the files
};

// The files written for REG: the MIME type "application/x-<type name>", its package
// <data>/mime/packages/lyrano-<type name>.xml and the desktop entry
// <data>/applications/lyrano-<type name>.desktop.
std::string MimeTypeName(const FileTypeRegistration& reg);
std::string MimePackageText(const FileTypeRegistration& reg);
std::string DesktopEntryText(const FileTypeRegistration& reg);

// The user's data folder of the desktop: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share (no trailing separator).
std::string GetDesktopDataFolder();

// Writes the package and the desktop entry of REG (each only when its content changed; the
// package first, the entry only when that succeeded), then lets the desktop's caches catch
// up. True when both files hold what REG asks.
bool RegisterFileType(const FileTypeRegistration& reg);

// The service that brings the desktop's caches up to date after a registration changed
// files: called with the data folder. None: the system's update-mime-database and
// update-desktop-database run on the changed folders (when they are installed), on a thread
// of their own that the registration does not wait for; tests install a recorder.
struct DesktopCacheUpdateService {
    using Value = std::function<void(const std::string& dataFolder)>;
};

}  // namespace ly

// Registers the file type of the document template whose string is TEMPLATE_ID (parts separated
// by line feeds: the extension is part 4, the type name part 5, the description part 6, or part
// 5 when it is missing), opened by the running program. Nothing happens without a type name.
// ICON_INDEX and NEW_FILE_NAME are accepted for the callers' sake; the desktop has no use for
// them. False when the string is missing or a file could not be written.
bool RegisterFileType(UINT templateId, int iconIndex, const char* newFileName);
