/*
 * Splits, joins and compares path text, and matches Windows-style paths to the real file system
 * ignoring ASCII case. The text helpers cut or append around the last separator of either kind and
 * do not touch the disk. ToUsablePath first makes a '/'-separated path without a drive letter,
 * then passes it to ResolveCase, which walks the parts from left to right and lists a folder only
 * where the exact name is missing. FindPathNoCase uses the same walk but returns only a path that
 * exists. The program folder comes from the /proc/self/exe link, the home folder from HOME or the
 * account record.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::size_t LastSeparator(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::size_t back = path.rfind('\\');
    // npos is the largest size_t, so std::max would prefer it to a real position. A missing kind
    // is therefore handled first; when both are missing, npos is returned.
    if (slash == std::string_view::npos) return back;
    if (back == std::string_view::npos) return slash;
    return std::max(slash, back);
}

// Bytes outside A-Z pass unchanged, so the bytes of multi-byte UTF-8 characters are compared
// exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links: a symbolic link counts as existing even when its target does
    // not.
    return lstat(path.c_str(), &st) == 0;
}

// The entry of FOLDER whose name equals NAME ignoring ASCII case (first in byte order), or "".
std::string FindEntryNoCase(const std::string& folder, std::string_view name) {
    // An empty folder means the first part of a relative path, which is looked up in the current
    // folder.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::vector<std::string> found;
    while (dirent* e = readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        if (ly::EqualsNoCase(entry, name)) found.emplace_back(entry);
    }
    closedir(dir);
    if (found.empty()) return {};
    // readdir gives no fixed order, so the smallest name is taken to get the same answer each
    // time: of "song.enf" and "Song.enf" it is "Song.enf", as 'S' sorts before 's'.
    return *std::min_element(found.begin(), found.end());
}

// Matches each part of the '/'-separated PATH against the file system ignoring case.
std::string ResolveCase(const std::string& path, bool* exists) {
    std::string out;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
        pos = 1;
    }
    // Turns false at the first part without a match. The parts after it are appended as written,
    // since their folder does not exist and cannot be searched.
    bool matching = true;
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + pos, end - pos);
        pos = end + 1;
        // Empty parts come from doubled or trailing slashes and are dropped: "/a//b/" becomes
        // "/a/b".
        if (part.empty()) continue;
        std::string folder = out;
        if (!out.empty() && out.back() != '/') out += '/';
        if (matching && part != "." && part != "..") {
            std::string exact = out + std::string(part);
            if (!Exists(exact)) {
                std::string entry = FindEntryNoCase(folder, part);
                if (entry.empty()) {
                    matching = false;
                } else {
                    part = {};
                    out += entry;
                    continue;
                }
            }
        }
        out += part;
    }
    // "." and ".." were appended without a test, so the whole result is checked once more.
    if (exists) *exists = matching && !out.empty() && Exists(out);
    return out;
}

}  // namespace

CString GetFolderOfPath(std::string_view path, bool withSeparator) {
    std::size_t pos = LastSeparator(path);
    if (pos == std::string_view::npos) return {};
    // The separator is kept as it was found. Without it, a file directly under the root ("/x")
    // gives an empty folder.
    return std::string(path.substr(0, withSeparator ? pos + 1 : pos));
}

CString GetFileNameOfPath(std::string_view path) {
    std::size_t pos = LastSeparator(path);
    if (pos == std::string_view::npos) return std::string(path);
    return std::string(path.substr(pos + 1));
}

CString GetProgramFilePath(std::string_view name) { return ly::GetProgramFolder() + std::string(name); }

namespace ly {

std::string GetModuleFilePath() {
    static const std::string path = [] {
        std::string buf(4096, '\0');
        // readlink writes no terminating null; the returned count sets the length. The result,
        // even an empty one after a failure, is kept for the whole run.
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0) return std::string();
        buf.resize(static_cast<std::size_t>(n));
        return buf;
    }();
    return path;
}

std::string GetProgramFolder() {
    std::string folder = GetFolderOfPath(GetModuleFilePath(), true);
    if (folder.empty()) folder = "./";
    return folder;
}

std::string FindHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    passwd pw;
    passwd* result = nullptr;
    char buf[4096];
    // getpwuid_r also returns 0 when the user has no record, and then leaves result null. pw_dir
    // points into buf, so it is copied into the returned string before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return result->pw_dir;
    return {};
}

std::string GetHomeFolder() {
    std::string home = FindHomeFolder();
    return home.empty() ? "/tmp" : home;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
    // An existing trailing '\\' of the folder is kept and no '/' is added after it.
    if (!IsPathSeparator(out.back())) out += '/';
    out += name;
    return out;
}

std::string NormalizeSeparators(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {
// Position of the dot that starts the extension of PATH's file name, or npos.
std::size_t ExtensionDot(std::string_view path) {
    std::size_t sep = LastSeparator(path);
    std::size_t start = (sep == std::string_view::npos) ? 0 : sep + 1;
    std::size_t dot = path.rfind('.');
    // A dot at or before the start of the file name is no extension: in "a.b/c" the dot is at 1
    // and the name starts at 4; in ".profile" both are 0.
    if (dot == std::string_view::npos || dot <= start) return std::string_view::npos;
    return dot;
}
}  // namespace

std::string GetExtension(std::string_view path) {
    std::size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string RemoveExtension(std::string_view path) {
    std::size_t dot = ExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
    std::string out = RemoveExtension(path);
    // Only the last extension is exchanged: "a.tar.gz" with "zip" gives "a.tar.zip".
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return out;
}

bool HasExtension(std::string_view path, std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    // An empty EXT matches a path without an extension.
    return EqualsNoCase(GetExtension(path), ext);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool PathsEqualNoCase(std::string_view a, std::string_view b) {
    // The lengths must agree, so "a//b" and "a/b" differ; nothing is normalized here.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (IsPathSeparator(a[i]) && IsPathSeparator(b[i])) continue;
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string ToUsablePath(std::string_view path, std::string_view baseFolder) {
    if (path.empty()) return {};
    std::string s = NormalizeSeparators(path);
    bool hasDrive =
        s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
    if (hasDrive) s.erase(0, 2);
    if (s.empty()) return baseFolder.empty() ? std::string("/") : NormalizeSeparators(baseFolder);
    // With the base "/home/u", "C:Song.enf" has become "Song.enf" and now gives
    // "/home/u/Song.enf"; "C:\\Song.enf" has become "/Song.enf" and ignores the base.
    if (s[0] != '/' && !baseFolder.empty()) s = JoinPath(NormalizeSeparators(baseFolder), s);
    return ResolveCase(s, nullptr);
}

std::string FindPathNoCase(std::string_view path) {
    if (path.empty()) return {};
    bool exists = false;
    // The path is split at '/' only: unlike in ToUsablePath, a '\\' or a drive letter counts as
    // part of a name.
    std::string out = ResolveCase(std::string(path), &exists);
    return exists ? out : std::string();
}

}  // namespace ly
