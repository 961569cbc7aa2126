/*
 * Wraps POSIX file calls so that failures come back as false, nullopt, an empty string or an empty
 * list. Most helpers are independent, while the folder, wildcard and temporary-folder functions
 * build on each other. AtomicFileWriter carries the saving path: Open chooses the real destination
 * and creates a hidden temporary file beside it, Write appends to that, and Commit syncs it,
 * restores owner and mode, and renames it into place. Its descriptor and temporary path are the
 * shared state that Fail and Abort clear. AtomicWriteFile runs the whole sequence in one call.
 */
#include "platform/files.h"

#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace ly {

namespace {

// An empty service counts as no failure, so a stage is refused only when a hook is installed and
// returns true for it.
bool HookFails(AtomicWriteStage stage) {
    const auto hook = GetService<AtomicWriteFailureService>();
    return hook && hook(stage);
}

// Reads the mask from /proc because umask() can report it only by setting a new one, which would
// briefly affect files created by other threads. The line "Umask:" followed by a tab and 0022 is
// parsed as octal after its first six characters, giving 022; the same value is the fallback.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool FileExists(std::string_view path) {
    struct stat st;
    return !path.empty() && stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Device and inode are compared only when both paths exist, which also recognises hard links. If
// either is missing, the resolved absolute paths are compared instead.
bool IsSameFile(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa;
    struct stat sb;
    const std::string pa(a);
    const std::string pb(b);
    if (stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ea;
    std::error_code eb;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(std::filesystem::absolute(pa, ea), ea);
    const std::filesystem::path cb = std::filesystem::weakly_canonical(std::filesystem::absolute(pb, eb), eb);
    return !ea && !eb && ca == cb;
}

bool FolderExists(std::string_view path) { return !path.empty() && IsFolder(std::string(path)); }

// unlink removes a symbolic link itself, not the file behind it. A link that leads to a folder is
// refused, since the folder test follows links.
bool DeleteFile(std::string_view path) {
    if (path.empty() || FolderExists(path)) return false;
    return unlink(std::string(path).c_str()) == 0;
}

// Tries mkdir first and examines the path only on EEXIST, so a folder created by another process
// in the meantime still counts as success. An existing plain file gives false.
bool CreateFolder(std::string_view path, unsigned mode) {
    if (path.empty()) return false;
    std::string p(path);
    if (mkdir(p.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    return errno == EEXIST && IsFolder(p);
}

// Works from the top down by recursion: "/x/y/" loses its last slash, "/x" is created first, then
// "/x/y". The slash > 0 test ends the recursion below the root, and a relative name without a
// slash goes straight to CreateFolder.
bool CreateFolders(std::string_view path, unsigned mode) {
    if (path.empty()) return false;
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (IsFolder(p)) return true;
    std::size_t slash = p.rfind('/');
    if (slash != std::string::npos && slash > 0 && !CreateFolders(p.substr(0, slash), mode)) return false;
    return CreateFolder(p, mode);
}

std::optional<std::int64_t> GetFileSize(std::string_view path) {
    struct stat st;
    if (path.empty() || stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

// Remembers just the latest '*' and, on a mismatch, lets it swallow one more character before
// trying again. With "abcb" and "*b" the first b matches too early, so the star grows until the
// last b ends both strings.
bool MatchWildcard(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left at the end match nothing, so "ab" fits "ab*"; other leftover pattern characters
    // mean the name was too short.
    return p == pattern.size();
}

std::vector<FolderEntry> ListFolder(std::string_view folder, std::string_view pattern) {
    std::vector<FolderEntry> out;
    std::string dirPath = folder.empty() ? std::string(".") : std::string(folder);
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) return out;
    std::string prefix = WithTrailingSlash(dirPath);
    while (dirent* e = readdir(dir)) {
        std::string_view name(e->d_name);
        if (name == "." || name == ".." || !MatchWildcard(name, pattern)) continue;
        FolderEntry entry;
        entry.name = std::string(name);
        if (e->d_type == DT_DIR) {
            entry.isFolder = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // Some file systems do not report a type, and a link says nothing about its target, so
            // these entries need a stat call.
            entry.isFolder = IsFolder(prefix + entry.name);
        }
        out.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
}

// The limit is checked while reading, so a file that grows after it was opened cannot exceed it.
// With maxBytes 10, a file of 10 bytes is returned and one of 11 gives nullopt, never a shortened
// result.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(std::string_view path, std::size_t maxBytes) {
    if (path.empty()) return std::nullopt;
    int fd = open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || data.size() + static_cast<std::size_t>(n) > maxBytes) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    close(fd);
    return data;
}

std::string GetTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/' && IsFolder(tmp)) return WithTrailingSlash(tmp);
    return "/tmp/";
}

std::string GetTempFolderFromEnvironment(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (value && value[0] != '\0') {
        std::string folder = NormalizeSeparators(value);
        if (IsFolder(folder)) return WithTrailingSlash(folder);
    }
    return GetTempFolder();
}

std::string CreateTempFile(std::string_view prefix, std::string_view suffix, std::string_view folder) {
    auto hasSeparator = [](std::string_view s) {
        return std::any_of(s.begin(), s.end(), [](char c) { return IsPathSeparator(c) || c == '\0'; });
    };
    // A separator would move the file out of the chosen folder, and a zero byte would cut the C
    // string short before the pattern's end.
    if (hasSeparator(prefix) || hasSeparator(suffix)) return {};
    std::string base = folder.empty() ? GetTempFolder() : std::string(folder);
    std::string pattern = JoinPath(base, std::string(prefix) + "XXXXXX" + std::string(suffix));
    // The suffix length tells mkostemps where the six X characters stand; it overwrites them in
    // the string, which then holds the real path.
    int fd = mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return {};
    fchmod(fd, 0600);
    close(fd);
    return pattern;
}

// --- AtomicFileWriter

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

// The error code is passed in as a value because close and unlink below may change errno. Always
// returns false so that callers can return its result directly.
bool AtomicFileWriter::Fail(const std::string& what, int err) {
    error_ = what + " \"" + target_ + "\": " + std::strerror(err);
    failed_ = true;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    return false;
}

// After a successful Commit both fields are already cleared, so the destructor's call then removes
// nothing.
void AtomicFileWriter::Abort() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool AtomicFileWriter::Open(std::string_view target) {
    Abort();
    error_.clear();
    failed_ = false;
    target_ = std::string(target);
    dest_ = target_;
    if (target_.empty()) return Fail("Cannot save", ENOENT);

    struct stat st;
    // The link is resolved first because rename would otherwise replace the link itself and leave
    // its target unchanged.
    if (lstat(dest_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(dest_.c_str(), nullptr)) {
            dest_ = real;
            std::free(real);
        }
    }
    bool exists = stat(dest_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Fail("Cannot save over the folder", EISDIR);
    // A new file under umask 022 gets 0666 & ~022 = 0644. An existing one passes on its bits,
    // including set-id and sticky.
    mode_ = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    uid_ = exists ? static_cast<int>(st.st_uid) : -1;
    gid_ = exists ? static_cast<int>(st.st_gid) : -1;

    if (HookFails(AtomicWriteStage::Create)) return Fail("Cannot create a file beside", EACCES);
    // The temporary file must be in the destination's folder, since rename cannot move a file
    // between file systems.
    std::string folder = GetFolderOfPath(dest_, true);
    if (folder.empty()) folder = "./";
    // Shortening the name leaves room for the dots and the random part within the file system's
    // name limit.
    std::string name = GetFileNameOfPath(dest_).substr(0, 64);
    std::string pattern = folder + "." + name + ".XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Fail("Cannot create a file beside", errno);
    fd_ = fd;
    temp_ = pattern;
    return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (fd_ < 0) return false;
    if (HookFails(AtomicWriteStage::Write)) return Fail("Cannot write", EIO);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero is treated as a full disk; otherwise the loop could run
        // forever.
        if (n <= 0) return Fail("Cannot write", n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) {
        if (error_.empty()) error_ = "Nothing to save";
        return false;
    }
    if (HookFails(AtomicWriteStage::Sync)) return Fail("Cannot write", EIO);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (fsync(fd_) != 0) return Fail("Cannot write", errno);
    if (uid_ >= 0 && (static_cast<uid_t>(uid_) != geteuid() || static_cast<gid_t>(gid_) != getegid())) {
        // Keeps the old owner where permitted; otherwise the file belongs to the saver.
        [[maybe_unused]] int ignored = fchown(fd_, static_cast<uid_t>(uid_), static_cast<gid_t>(gid_));
    }
    // Set after fchown, because changing the owner can clear the set-id bits. It also widens the
    // private mode mkostemp gave the file.
    fchmod(fd_, static_cast<mode_t>(mode_));
    int fd = fd_;
    // Cleared before close so that no later cleanup closes the same number again, even when close
    // reports an error.
    fd_ = -1;
    if (close(fd) != 0) {
        int err = errno;
        unlink(temp_.c_str());
        temp_.clear();
        error_ = std::string("Cannot write \"") + target_ + "\": " + std::strerror(err);
        failed_ = true;
        return false;
    }
    if (HookFails(AtomicWriteStage::Rename)) return Fail("Cannot replace", EACCES);
    if (rename(temp_.c_str(), dest_.c_str()) != 0) return Fail("Cannot replace", errno);
    temp_.clear();
    std::string folder = GetFolderOfPath(dest_, true);
    int dirFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // Syncing the folder makes the rename itself durable. The result is not checked because
        // the target has already been replaced.
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool AtomicWriteFile(std::string_view path, std::span<const std::uint8_t> bytes, std::string* error) {
    AtomicFileWriter writer(path);
    bool ok = writer.IsOpen() && writer.Write(bytes) && writer.Commit();
    if (!ok && error) *error = writer.Error();
    return ok;
}

bool AtomicWriteFile(std::string_view path, std::string_view bytes, std::string* error) {
    return AtomicWriteFile(
        path,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        error);
}

}  // namespace ly
