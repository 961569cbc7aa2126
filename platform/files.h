#pragma once
// Files and folders: existence, deletion, folder creation and listing, the user's temporary
// folder and unique temporary files, whole-file reading, and the one atomic replace that every
// save uses (a temporary file beside the target, synced, then renamed over it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace ly {

// True when PATH names an existing file that is not a folder.
bool FileExists(std::string_view path);

// True when PATH names an existing folder.
bool FolderExists(std::string_view path);

// Deletes the file PATH. False when it could not be deleted (or does not exist).
bool DeleteFile(std::string_view path);

// Creates the folder PATH (one level, mode 0777 less the umask, or MODE). True when the folder
// exists afterwards, also when it existed before.
bool CreateFolder(std::string_view path, unsigned mode = 0777);

// Creates PATH and every missing folder above it. True when the folder exists afterwards.
bool CreateFolders(std::string_view path, unsigned mode = 0777);

// True when A and B name the same file: the same file on the same device when both exist
// (symbolic links followed), else the same absolute path once "." and ".." are resolved and
// links followed as far as the path exists, compared exactly.
bool IsSameFile(std::string_view a, std::string_view b);

// Size of the file PATH in bytes, or nullopt when it cannot be examined.
std::optional<std::int64_t> GetFileSize(std::string_view path);

struct FolderEntry {
    std::string name;  // the entry's name, without its folder
    bool isFolder = false;
};

// The entries of FOLDER whose names match PATTERN (see MatchWildcard), without "." and "..",
// sorted by name. Empty when the folder cannot be read.
std::vector<FolderEntry> ListFolder(std::string_view folder, std::string_view pattern = "*");

// Wildcard match ignoring ASCII case: '*' matches any run of characters, '?' one character;
// "*.*" matches every name, also names without a dot.
bool MatchWildcard(std::string_view name, std::string_view pattern);

// The whole content of the file PATH, or nullopt when it cannot be read or is larger than
// MAX_BYTES.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(std::string_view path,
                                                       std::size_t maxBytes = SIZE_MAX);

// The user's temporary folder, with a trailing '/': $TMPDIR when it names a folder, else /tmp.
std::string GetTempFolder();

// The folder named by the environment variable NAME (for instance "TEMP"), with a trailing '/',
// when it is set and names a folder; otherwise GetTempFolder().
std::string GetTempFolderFromEnvironment(const char* name);

// Creates a new empty file with a unique name PREFIX + 6 characters + SUFFIX in FOLDER (the
// user's temporary folder when empty), readable and writable by the user only (0600).
// Returns its path, or an empty string when it could not be created.
std::string CreateTempFile(std::string_view prefix, std::string_view suffix = {},
                           std::string_view folder = {});

// Stages of an atomic replace, for the failure hook used by tests.
enum class AtomicWriteStage { Create, Write, Sync, Rename };

// The application service of the write-failure hook (tests): when the installed function
// returns true for a stage, that stage fails as if the system had refused it.
struct AtomicWriteFailureService {
    using Value = std::function<bool(AtomicWriteStage)>;
};

// Replaces a file atomically: the bytes go to a uniquely named temporary file in the target's
// folder, which is flushed, synced and renamed over the target on Commit. Until Commit succeeds
// the old file is untouched; on any failure (and when the writer is dropped without Commit)
// the temporary file is removed. The new file keeps the old file's permission bits (a new file
// gets 0666 less the umask). A symbolic link as target is followed: the file it points to is
// replaced. Errors are reported by results and Error(); nothing throws.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    explicit AtomicFileWriter(std::string_view target) { Open(target); }
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts replacing TARGET (a writer already open is aborted first).
    bool Open(std::string_view target);
    bool IsOpen() const { return fd_ >= 0; }

    // Appends bytes. A failure is remembered: Commit then fails.
    bool Write(const void* data, std::size_t size);
    bool Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }

    // Syncs the temporary file and renames it over the target. True when the target now holds
    // exactly the bytes written.
    bool Commit();

    // Drops the temporary file; the target stays as it was.
    void Abort();

    // Text of the last failure ("" when none).
    const std::string& Error() const { return error_; }
    const std::string& TargetPath() const { return target_; }
    const std::string& TempPath() const { return temp_; }

private:
    bool Fail(const std::string& what, int err);

    int fd_ = -1;
    bool failed_ = false;
    unsigned mode_ = 0;
    int uid_ = -1;
    int gid_ = -1;
    std::string target_;  // as given
    std::string dest_;    // the file actually replaced (a link's target)
    std::string temp_;
    std::string error_;
};

// Replaces the file PATH by BYTES atomically (see AtomicFileWriter). On failure returns false,
// leaves the old file untouched and puts a description into *ERROR when given.
bool AtomicWriteFile(std::string_view path, std::span<const std::uint8_t> bytes,
                     std::string* error = nullptr);
bool AtomicWriteFile(std::string_view path, std::string_view bytes, std::string* error = nullptr);

}  // namespace ly
