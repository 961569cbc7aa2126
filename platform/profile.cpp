/*
 * Application settings are kept as text under section and key, in memory and in an INI file that
 * is rewritten whole after a change. The global functions at the end convert integers, strings and
 * binary data to and from that text and go through GetProfileStore, which prefers an installed
 * store and otherwise opens the INI file on first use. Changing the registry key or title drops
 * that cached store, so the next call opens the file at the new path. Batches hold back the file
 * writes until the outermost one ends. g_mutex guards the location and cached store; each store's
 * recursive mutex guards its contents.
 */
#include "platform/profile.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ly {

namespace {

// Only A to Z change, independent of the locale; the bytes of UTF-8 multibyte characters pass
// through untouched.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::size_t kMaxProfileFileBytes = 64u << 20;

// Tells Escape where a text will stand in the file, since the characters that would confuse Parse
// differ between the three places.
enum class Field { Section, Key, Value };

const char kHex[] = "0123456789ABCDEF";

// The unsigned type matters: with a signed char, bytes from 0x80 up would give a negative index
// into kHex. Example: 0x1F becomes \x1F.
void AppendHexEscape(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Makes a text survive Parse unchanged on one line. Outer blanks are escaped because Parse trims
// them, '=' in a key because Parse splits at the first one, and ';', '#' or '[' at a key's start
// because they mark other kinds of line. The key " a=b" becomes "\x20a\x3Db", while the value
// "a=b" stays as it is. Any new escape here needs its counterpart in Unescape.
std::string Escape(std::string_view text, Field field) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool edge = i == 0 || i + 1 == text.size();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || (c == ' ' && edge) ||
                   (field == Field::Key && (c == '=' || (i == 0 && (c == ';' || c == '#' || c == '[')))) ||
                   (field == Field::Section && c == ']')) {
            AppendHexEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses Escape. A dangling backslash, an unknown escape or bad hex digits reject the whole text
// rather than a part of it, and Parse then skips that line.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Here i stands on the 'x', so both i + 1 and i + 2 must exist. For "\x4" the size
                // is 3 and i + 2 is 3, so it is rejected; "\x41" has size 4 and gives 4 * 16 + 1 =
                // 65, 'A'.
                if (i + 2 >= text.size()) return std::nullopt;
                int hi = HexDigit(text[i + 1]);
                int lo = HexDigit(text[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Must run before Unescape: blanks written as \x20 or \t are still escapes at that point and so
// are not trimmed away.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// --- the process profile

std::mutex g_mutex;
std::shared_ptr<ProfileStore> g_iniStore;  // the INI file, opened on first use
std::string g_registryKey;
std::string g_appTitle;

// Makes a name usable as a single path component: "a/b" becomes "a_b", so it adds no folder level,
// and "." and ".." become "_" because they would name existing folders.
std::string SafeName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (IsPathSeparator(c) || c == '\0') c = '_';
    if (out == "." || out == "..") out = "_";
    return out;
}

// The caller must hold g_mutex. With registry key "K" and title "T" the result is K/T.ini below
// the user's configuration folder; without a key the file lies directly in that folder. An empty
// title falls back to the module's file name.
std::string ProfileFilePathLocked() {
    std::string title = g_appTitle.empty() ? GetFileNameOfPath(GetModuleFilePath()) : g_appTitle;
    if (title.empty()) title = "lyrano";
    std::string folder = GetUserConfigFolder();
    if (!g_registryKey.empty()) folder = JoinPath(folder, SafeName(g_registryKey));
    return JoinPath(folder, SafeName(title) + ".ini");
}

// The caller must hold g_mutex. Only the cached reference goes: whoever still holds the old store,
// such as a running batch, goes on using it with the old path.
void ResetDefaultStoreLocked() { g_iniStore.reset(); }

}  // namespace

// Orders names so that those differing only in ASCII case count as equal. Bytes compare as
// unsigned, and when one name is the start of the other the shorter comes first: "AB" precedes
// "abc" since the first two match and 2 < 3.
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(LowerAscii(a[i]));
        unsigned char cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// --- MemoryProfileStore

std::optional<std::string> MemoryProfileStore::ReadValue(std::string_view section, std::string_view key) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto s = sections_.find(section);
    if (s == sections_.end()) return std::nullopt;
    auto k = s->second.find(key);
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

bool MemoryProfileStore::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
    // An empty key or section is refused, since IniProfileStore::Parse skips such names and the
    // value would be lost on reload.
    if (section.empty() || key.empty()) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto s = sections_.find(section);
    if (s == sections_.end()) s = sections_.emplace(std::string(section), Section()).first;
    auto k = s->second.find(key);
    if (k == s->second.end())
        s->second.emplace(std::string(key), std::string(value));
    else
        k->second = std::string(value);
    // An overwritten value leaves its key and section with the spelling they were first stored
    // under.
    return true;
}

// Deleting something absent counts as success, since the wanted state already holds.
bool MemoryProfileStore::DeleteValue(std::string_view section, std::string_view key) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto s = sections_.find(section);
    if (s == sections_.end()) return true;
    auto k = s->second.find(key);
    if (k != s->second.end()) s->second.erase(k);
    // A section goes with its last key, so Sections() does not list empty ones; the INI form does
    // not write them either.
    if (s->second.empty()) sections_.erase(s);
    return true;
}

bool MemoryProfileStore::DeleteSection(std::string_view section) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto s = sections_.find(section);
    if (s != sections_.end()) sections_.erase(s);
    return true;
}

// The result is a copy made under the lock, so the caller can go through it while other threads
// change the store. An unknown section gives an empty list.
std::vector<std::string> MemoryProfileStore::Keys(std::string_view section) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> out;
    auto s = sections_.find(section);
    if (s != sections_.end())
        for (const auto& [key, value] : s->second) out.push_back(key);
    return out;
}

std::vector<std::string> MemoryProfileStore::Sections() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, keys] : sections_) out.push_back(name);
    return out;
}

// --- IniProfileStore

IniProfileStore::IniProfileStore(std::string path) : path_(std::move(path)) { Reload(); }

// Replaces the contents by what is on disk; changes not yet written are dropped, hence dirty_
// becomes false. When the file cannot be read the store ends up empty and the result is false,
// which the constructor ignores.
bool IniProfileStore::Reload() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto bytes = ReadFileBytes(path_, kMaxProfileFileBytes);
    dirty_ = false;
    if (!bytes) {
        sections_.clear();
        return false;
    }
    Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return true;
}

// Locks again although Reload already holds the mutex, which works only because it is recursive.
// Comments and lines that do not parse are not kept, so the next write of the file leaves them
// out.
void IniProfileStore::Parse(std::string_view text) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sections_.clear();
    Section* current = nullptr;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Cleared before the header is checked, so the keys below a malformed header are
            // skipped instead of joining the section above it.
            current = nullptr;
            if (line.size() < 2 || line.back() != ']') continue;
            auto name = Unescape(line.substr(1, line.size() - 2));
            if (!name || name->empty()) continue;
            auto s = sections_.find(*name);
            // A repeated header continues the section already there, and a repeated key takes the
            // last value.
            if (s == sections_.end()) s = sections_.emplace(*name, Section()).first;
            current = &s->second;
            continue;
        }
        if (!current) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = Unescape(TrimBlanks(line.substr(0, eq)));
        auto value = Unescape(TrimBlanks(line.substr(eq + 1)));
        // An empty value is kept as a real entry; an empty key or a broken escape drops just this
        // line.
        if (!key || key->empty() || !value) continue;
        (*current)[*key] = *value;
    }
    // Headers without any valid key leave no section behind, matching what DeleteValue does.
    // Taking the iterator that erase returns keeps the loop valid.
    for (auto s = sections_.begin(); s != sections_.end();) {
        if (s->second.empty())
            s = sections_.erase(s);
        else
            ++s;
    }
}

// Produces the text Parse reads back to the same contents, with one blank line between sections.
std::string IniProfileStore::Serialize() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string out;
    for (const auto& [name, keys] : sections_) {
        if (keys.empty()) continue;
        if (!out.empty()) out += '\n';
        out += '[';
        out += Escape(name, Field::Section);
        out += "]\n";
        for (const auto& [key, value] : keys) {
            out += Escape(key, Field::Key);
            out += '=';
            out += Escape(value, Field::Value);
            out += '\n';
        }
    }
    return out;
}

// Called with mutex_ held, after the change in memory. dirty_ is set first and cleared only once
// the file is written, so a postponed or failed write stays pending and the next change tries
// again. Inside a batch, true means only that the write was put off.
bool IniProfileStore::Flush() {
    dirty_ = true;
    if (batchDepth_ > 0) return true;
    std::string error;
    std::string folder = GetFolderOfPath(path_, false);
    // New folders are open to the owner alone. The result is not tested here, because a folder
    // that is still missing makes the write below fail and report the reason.
    if (!folder.empty()) CreateFolders(folder, 0700);
    if (!AtomicWriteFile(path_, Serialize(), &error)) {
        lastError_ = error;
        return false;
    }
    lastError_.clear();
    dirty_ = false;
    return true;
}

bool IniProfileStore::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An unchanged value costs no file write, but only while memory and file agree. When dirty_ is
    // set, writing the same value again still goes on to Flush and so retries an earlier failed
    // write.
    if (!dirty_ && MemoryProfileStore::ReadValue(section, key) == std::optional<std::string>(value))
        return true;
    if (!MemoryProfileStore::WriteValue(section, key, value)) return false;
    return Flush();
}

bool IniProfileStore::DeleteValue(std::string_view section, std::string_view key) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A missing key needs no write unless an earlier change is still pending.
    if (!dirty_ && !MemoryProfileStore::ReadValue(section, key)) return true;
    MemoryProfileStore::DeleteValue(section, key);
    return Flush();
}

bool IniProfileStore::DeleteSection(std::string_view section) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!dirty_ && sections_.find(section) == sections_.end()) return true;
    MemoryProfileStore::DeleteSection(section);
    return Flush();
}

// Batches nest: the depth counts the open ones, and Flush postpones the write while it is above
// zero.
void IniProfileStore::BeginBatch() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++batchDepth_;
}

// With two nested batches the inner end takes the depth from 2 to 1 and writes nothing; the outer
// end reaches 0 and writes once, if something changed. A surplus call leaves the depth at 0.
bool IniProfileStore::EndBatch() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (batchDepth_ > 0) --batchDepth_;
    if (batchDepth_ > 0 || !dirty_) return true;
    return Flush();
}

// Empty after a successful write; after a failed one it holds the reason until a later write
// succeeds.
std::string IniProfileStore::LastError() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return lastError_;
}

// --- batches

ProfileWriteBatch::ProfileWriteBatch() : ProfileWriteBatch(GetProfileStore()) {}

// Keeps its own reference, so the matching EndBatch reaches this same store even if another one is
// installed or the location changes meanwhile. A null store makes the batch do nothing.
ProfileWriteBatch::ProfileWriteBatch(std::shared_ptr<ProfileStore> store) : store_(std::move(store)) {
    if (store_) store_->BeginBatch();
}

// The result of the final write is dropped here; for the INI store a failure can still be seen
// through LastError.
ProfileWriteBatch::~ProfileWriteBatch() {
    if (store_) store_->EndBatch();
}

// --- the process profile

void SetProfileLocation(std::string_view registryKey, std::string_view appTitle) {
    // Both names change under one lock, so no other thread can open a file under a mix of the old
    // and new ones.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_registryKey = std::string(registryKey);
    g_appTitle = std::string(appTitle);
    ResetDefaultStoreLocked();
}

void SetRegistryKey(const char* registryKey) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A null key counts as empty, which places the file directly in the configuration folder.
    g_registryKey = registryKey ? registryKey : "";
    ResetDefaultStoreLocked();
}

void SetAppTitle(const char* appTitle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_appTitle = appTitle ? appTitle : "";
    ResetDefaultStoreLocked();
}

std::string GetProfileFilePath() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return ProfileFilePathLocked();
}

std::string GetUserConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is accepted; an unset, empty or relative one leads to .config in the
    // home folder.
    if (xdg && xdg[0] == '/') return xdg;
    return JoinPath(GetHomeFolder(), ".config");
}

void SetProfileStore(std::shared_ptr<ProfileStore> store) {
    SetService<ProfileStoreService>(std::move(store));
}

std::shared_ptr<ProfileStore> GetProfileStore() {
    // An installed store wins, and the INI file is then not even opened by this call.
    if (auto installed = GetService<ProfileStoreService>()) return installed;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Created under g_mutex so that two threads share one store instead of each overwriting the
    // other's file. The path comes from the Locked function because g_mutex is not recursive and
    // GetProfileFilePath would lock it again.
    if (!g_iniStore) g_iniStore = std::make_shared<IniProfileStore>(ProfileFilePathLocked());
    return g_iniStore;
}

// Two upper-case digits for each byte, high half first: the bytes 10 and 255 become "0AFF". No
// bytes give an empty text.
std::string EncodeProfileBinary(const void* data, std::size_t size) {
    std::string out;
    out.reserve(size * 2);
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
    return out;
}

// Accepts digits of either case. An odd length or a character that is not a hex digit rejects the
// whole text, while an empty text is valid and gives an empty vector.
std::optional<std::vector<std::uint8_t>> DecodeProfileBinary(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = HexDigit(text[2 * i]);
        int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

}  // namespace ly

// Reads blanks, a sign and digits, and ignores whatever follows: "12px" gives 12. The arithmetic
// is unsigned, so large numbers wrap modulo 2^32 ("4294967297" gives 1) instead of overflowing a
// signed type.
unsigned int GetProfileInt(const char* section, const char* key, int defaultValue) {
    if (!section || !key) return static_cast<unsigned int>(defaultValue);
    auto value = ly::GetProfileStore()->ReadValue(section, key);
    if (!value) return static_cast<unsigned int>(defaultValue);
    std::string_view s = *value;
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::size_t digitsStart = i;
    std::uint32_t n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10u + static_cast<std::uint32_t>(s[i++] - '0');
    // Without a single digit, as in "-" or "abc", the default is returned rather than 0.
    if (i == digitsStart) return static_cast<unsigned int>(defaultValue);
    // "-5" gives 4294967291, which becomes -5 again when converted to int, so values from
    // WriteProfileInt survive the round trip.
    return negative ? 0u - n : n;
}

CString GetProfileString(const char* section, const char* key, const char* defaultValue) {
    std::string fallback = defaultValue ? defaultValue : "";
    if (!section || !key) return fallback;
    auto value = ly::GetProfileStore()->ReadValue(section, key);
    // A stored empty string is returned as such; the default stands in only for a missing key.
    return value ? *value : fallback;
}

bool GetProfileBinary(const char* section, const char* key, std::vector<std::uint8_t>& out) {
    // Cleared first, so a failure leaves no bytes from an earlier call. An entry of no bytes
    // succeeds with an empty vector.
    out.clear();
    if (!section || !key) return false;
    auto value = ly::GetProfileStore()->ReadValue(section, key);
    if (!value) return false;
    auto bytes = ly::DecodeProfileBinary(*value);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

// On success the caller owns the array and releases it with delete[], even when *bytes is 0,
// because the pointer is not null then either. On failure whichever outputs were given are null
// and 0.
bool GetProfileBinary(const char* section, const char* key, std::uint8_t** data, unsigned int* bytes) {
    if (data) *data = nullptr;
    if (bytes) *bytes = 0;
    std::vector<std::uint8_t> out;
    if (!data || !bytes || !GetProfileBinary(section, key, out)) return false;
    *data = new std::uint8_t[out.size()];
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // size of 0.
    if (!out.empty()) std::memcpy(*data, out.data(), out.size());
    *bytes = static_cast<unsigned int>(out.size());
    return true;
}

bool WriteProfileInt(const char* section, const char* key, int value) {
    if (!section || !key) return false;
    return ly::GetProfileStore()->WriteValue(section, key, std::to_string(value));
}

// Null pointers select what to delete: a null key removes the whole section, a null value just
// that key. An empty string is different and is stored as a value.
bool WriteProfileString(const char* section, const char* key, const char* value) {
    if (!section) return false;
    auto store = ly::GetProfileStore();
    if (!key) return store->DeleteSection(section);
    if (!value) return store->DeleteValue(section, key);
    return store->WriteValue(section, key, value);
}

bool WriteProfileBinary(const char* section, const char* key, const void* data, unsigned int bytes) {
    // Null data is accepted for a size of 0, which stores an empty text that GetProfileBinary
    // reads back as no bytes.
    if (!section || !key || (!data && bytes > 0)) return false;
    return ly::GetProfileStore()->WriteValue(section, key, ly::EncodeProfileBinary(data, bytes));
}
