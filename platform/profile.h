#pragma once
// The application profile: values by section and key, as the program's settings are kept.
//
// The functions GetProfileInt / GetProfileString / GetProfileBinary and their Write... partners
// work on the process profile store. By default that store is an INI file under the user's
// config folder: $XDG_CONFIG_HOME (or ~/.config) / <registry key> / <application title>.ini,
// where the registry key ("Halvorn") and the title are set once at start-up. Tests install a
// MemoryProfileStore instead.
//
// Section and key names compare ignoring ASCII case. Integers are kept as decimal text, binary
// values as hexadecimal text, so that a value written as one type can be read back as the same
// type from either backend. Every store is safe to use from several threads.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "platform/services.h"

namespace ly {

// Where values live. Implementations lock their own data.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    // The stored text of SECTION / KEY, or nullopt when there is none.
    virtual std::optional<std::string> ReadValue(std::string_view section, std::string_view key) = 0;
    // Stores VALUE under SECTION / KEY. False when it could not be kept.
    virtual bool WriteValue(std::string_view section, std::string_view key, std::string_view value) = 0;
    // Removes SECTION / KEY. True when it is absent afterwards (and was kept so).
    virtual bool DeleteValue(std::string_view section, std::string_view key) = 0;
    // Removes SECTION with all its keys.
    virtual bool DeleteSection(std::string_view section) = 0;
    // The keys of SECTION in name order (ignoring case).
    virtual std::vector<std::string> Keys(std::string_view section) = 0;

    // While a batch is open, a file-backed store keeps changes in memory and writes them once
    // when the outermost batch ends (see ProfileWriteBatch). Returns the result of that write.
    virtual void BeginBatch() {}
    virtual bool EndBatch() { return true; }
};

// Less-than ignoring ASCII case, for section and key names.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Values kept in memory only: the test double.
class MemoryProfileStore : public ProfileStore {
public:
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) override;
    bool WriteValue(std::string_view section, std::string_view key, std::string_view value) override;
    bool DeleteValue(std::string_view section, std::string_view key) override;
    bool DeleteSection(std::string_view section) override;
    std::vector<std::string> Keys(std::string_view section) override;

    // The section names in name order.
    std::vector<std::string> Sections();

protected:
    using Section = std::map<std::string, std::string, NoCaseLess>;
    std::map<std::string, Section, NoCaseLess> sections_;
    std::recursive_mutex mutex_;
};

// Values kept in an INI file, read when the store is made and written again (atomically) after
// every change, or once at the end of a batch. Lines that cannot be read are skipped.
//
// File form: "[section]" lines followed by "key=value" lines. In names and values a backslash
// starts an escape: "\\\\" a backslash, "\\n" a line feed, "\\r" a carriage return, "\\t" a tab,
// "\\xHH" any byte (used for other control bytes, a leading or trailing blank, '=' in a key,
// ']' in a section name, and ';', '#' or '[' at the start of a key). Other bytes, UTF-8
// included, are written as they are.
class IniProfileStore : public MemoryProfileStore {
public:
    explicit IniProfileStore(std::string path);

    bool WriteValue(std::string_view section, std::string_view key, std::string_view value) override;
    bool DeleteValue(std::string_view section, std::string_view key) override;
    bool DeleteSection(std::string_view section) override;
    void BeginBatch() override;
    bool EndBatch() override;

    const std::string& Path() const { return path_; }
    // Reads the file again, dropping what is in memory.
    bool Reload();
    // Text of the last failure to write the file ("" when none).
    std::string LastError();

    // The file form of the store's content (also used for the file itself).
    std::string Serialize();
    // Replaces the content by what TEXT holds; lines that cannot be read are skipped.
    void Parse(std::string_view text);

private:
    bool Flush();

    std::string path_;
    std::string lastError_;
    int batchDepth_ = 0;
    bool dirty_ = false;
};

// Opens a batch on the process profile (or on STORE) and closes it when it goes away.
class ProfileWriteBatch {
public:
    ProfileWriteBatch();
    explicit ProfileWriteBatch(std::shared_ptr<ProfileStore> store);
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;

private:
    std::shared_ptr<ProfileStore> store_;
};

// Sets the registry key (company folder, "Halvorn") and application title that name the
// profile file. Changing either drops the default store so the next use opens the new file.
void SetProfileLocation(std::string_view registryKey, std::string_view appTitle);
void SetRegistryKey(const char* registryKey);
void SetAppTitle(const char* appTitle);

// The path of the profile INI file for the current registry key and title:
// <config folder>/<registry key>/<title>.ini (without the key folder when no key is set; the
// title defaults to the program file's name).
std::string GetProfileFilePath();

// The user's config folder: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string GetUserConfigFolder();

// The application service that holds an installed profile store (none: the INI file).
struct ProfileStoreService {
    using Value = std::shared_ptr<ProfileStore>;
};

// Installs STORE as the process profile (an empty pointer returns to the INI file).
void SetProfileStore(std::shared_ptr<ProfileStore> store);

// The process profile store (the INI file unless another was installed).
std::shared_ptr<ProfileStore> GetProfileStore();

// Installs a fresh MemoryProfileStore as the process profile while it lives (for tests); the
// store installed before is the process profile again afterwards.
class ScopedMemoryProfile {
public:
    ScopedMemoryProfile() : ScopedMemoryProfile(std::make_shared<MemoryProfileStore>()) {}
    MemoryProfileStore& store() { return *store_; }

private:
    explicit ScopedMemoryProfile(std::shared_ptr<MemoryProfileStore> store) : store_(store), guard_(store) {}
    std::shared_ptr<MemoryProfileStore> store_;
    ScopedService<ProfileStoreService> guard_;
};

// Installs another store (an IniProfileStore on a test's own file, for instance) while it lives.
using ScopedProfileStore = ScopedService<ProfileStoreService>;

// Encoding helpers shared by the backends and their callers.
std::string EncodeProfileBinary(const void* data, std::size_t size);
std::optional<std::vector<std::uint8_t>> DecodeProfileBinary(std::string_view text);

}  // namespace ly

// The integer stored under SECTION / KEY (decimal, optional sign, leading blanks; text after
// the digits is ignored), or DEFAULT when there is none or it holds no number. Returned as
// unsigned, as the program reads it.
unsigned int GetProfileInt(const char* section, const char* key, int defaultValue);

// The text stored under SECTION / KEY, or DEFAULT (empty when null) when there is none.
CString GetProfileString(const char* section, const char* key, const char* defaultValue = nullptr);

// The bytes stored under SECTION / KEY into OUT; false (OUT emptied) when there are none.
bool GetProfileBinary(const char* section, const char* key, std::vector<std::uint8_t>& out);

// As above, with the bytes in a new[] buffer that the caller deletes with delete[]; *DATA is
// null and *BYTES 0 when there are none.
bool GetProfileBinary(const char* section, const char* key, std::uint8_t** data, unsigned int* bytes);

bool WriteProfileInt(const char* section, const char* key, int value);

// Stores VALUE; a null VALUE removes the key, a null KEY removes the whole section.
bool WriteProfileString(const char* section, const char* key, const char* value);

bool WriteProfileBinary(const char* section, const char* key, const void* data, unsigned int bytes);
