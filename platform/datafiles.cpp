/*
 * Resolves a relative data file name to a path for reading or for saving, and makes the folders a
 * save needs. Both lookups pass the name through the same check, so a refused name gives an empty
 * path. Neither creates folders, so MakeFoldersFor has to run before writing where the folder may
 * be missing.
 */
#include "platform/datafiles.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/paths.h"

namespace ly {

namespace {

// NAME with '/' separators, or empty when it is absolute, empty or climbs out of its folder.
std::string RelativeName(std::string_view name) {
    std::string n = NormalizeSeparators(name);
    // The second-character test refuses drive forms such as "C:x", which have no leading slash.
    if (n.empty() || n.front() == '/' || (n.size() >= 2 && n[1] == ':')) return {};
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
        if (n.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return n;
}

}  // namespace

std::string GetUserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return JoinPath(xdg, "lyrano");
    return JoinPath(JoinPath(GetHomeFolder(), ".local/share"), "lyrano");
}

std::string GetUserStateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return JoinPath(xdg, "lyrano");
    const std::string home = FindHomeFolder();
    if (home.empty()) return {};
    return JoinPath(JoinPath(home, ".local/state"), "lyrano");
}

std::string FindDataFile(std::string_view name) {
    const std::string n = RelativeName(name);
    if (n.empty()) return {};
    std::string user = FindPathNoCase(JoinPath(GetUserDataFolder(), n));
    if (!user.empty() && FileExists(user)) return user;
    const std::string shipped = JoinPath(GetProgramFolder(), n);
    std::string found = FindPathNoCase(shipped);
    return !found.empty() ? found : shipped;
}

std::string UserDataFilePath(std::string_view name) {
    const std::string n = RelativeName(name);
    return n.empty() ? std::string() : JoinPath(GetUserDataFolder(), n);
}

bool MakeFoldersFor(std::string_view path) {
    const std::string folder = GetFolderOfPath(path, false);
    // A path without a folder part needs nothing made and counts as success.
    if (folder.empty()) return true;
    return CreateFolders(folder, 0700);
}

}  // namespace ly
