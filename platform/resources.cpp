/*
 * Looks up files and strings by name or id in a stack of resource tables laid over the built-in
 * one. ScopedResourceTable pushes a table for its lifetime, and lookups go from the newest table
 * down, trying a table's language folder before its plain files. FindResource ends at the built-in
 * files, while FindPushedString covers the pushed tables only and leaves the rest to its caller.
 */
#include "platform/resources.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "platform/stringtable.h"

namespace ly {

namespace {

struct PushedTable {
    std::span<const ResourceEntry> entries;
    std::string language;                      // "de/" or ""
    std::unique_ptr<StringTableData> strings;  // built on first use
};

std::vector<PushedTable>& Pushed() {
    static std::vector<PushedTable> tables;
    return tables;
}

const ResourceEntry* FindIn(std::span<const ResourceEntry> entries, std::string_view name) {
    for (const ResourceEntry& e : entries)
        if (name == e.name) return &e;
    return nullptr;
}

std::span<const std::uint8_t> Bytes(const ResourceEntry& e) {
    return std::span<const std::uint8_t>(e.begin, static_cast<std::size_t>(e.end - e.begin));
}

// A name inside some language folder ("xx/..."): hidden from plain lookups.
bool InLanguageFolder(std::string_view name) {
    // True for "de/strings/a.tsv" but not for "rcdata/5.bin", whose third character is no slash.
    return name.size() > 3 && name[2] == '/' && name[0] >= 'a' && name[0] <= 'z' && name[1] >= 'a' &&
           name[1] <= 'z';
}

// Parses the table's string files once and keeps the result in the table for later calls.
const StringTableData& StringsOf(PushedTable& t) {
    if (!t.strings) {
        // The language's files replace the plain ones id by id.
        std::vector<std::pair<std::string, std::string>> plain, local;
        for (const ResourceEntry& e : t.entries) {
            std::string_view n(e.name);
            const bool tsv = n.size() > 4 && n.substr(n.size() - 4) == ".tsv";
            std::string text(reinterpret_cast<const char*>(e.begin),
                             static_cast<std::size_t>(e.end - e.begin));
            if (tsv && n.starts_with("strings/"))
                plain.emplace_back(n, std::move(text));
            else if (tsv && !t.language.empty() && n.starts_with(t.language + "strings/"))
                local.emplace_back(n, std::move(text));
        }
        t.strings = std::make_unique<StringTableData>(BuildStringTable(plain));
        // Overwrites only the ids the language has, so an untranslated id keeps its plain text.
        for (auto& [id, text] : BuildStringTable(local).texts) t.strings->texts[id] = text;
    }
    return *t.strings;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name) {
    auto& pushed = Pushed();
    // Runs from the last pushed table to the first, so a newer table hides files of the same name
    // in older ones.
    for (auto t = pushed.rbegin(); t != pushed.rend(); ++t) {
        if (!t->language.empty())
            if (const ResourceEntry* e = FindIn(t->entries, t->language + std::string(name)))
                return Bytes(*e);
        if (!InLanguageFolder(name))
            if (const ResourceEntry* e = FindIn(t->entries, name)) return Bytes(*e);
    }
    if (const ResourceEntry* e = FindIn(BuiltInResources(), name)) return Bytes(*e);
    return std::nullopt;
}

std::vector<std::string> ListResources(std::string_view prefix) {
    std::vector<std::string> out;
    for (const ResourceEntry& e : BuiltInResources()) {
        std::string_view n(e.name);
        if (n.substr(0, prefix.size()) == prefix) out.emplace_back(n);
    }
    return out;
}

// The first variable that is set and not empty decides, even if it names no usable language.
// "de_DE.UTF-8" gives "de"; "C" gives "en" without a look at the next variable.
std::string UserLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string s(v);
        if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
            std::isalpha(static_cast<unsigned char>(s[1])) &&
            (s.size() == 2 || !std::isalpha(static_cast<unsigned char>(s[2])))) {
            std::string lang{static_cast<char>(std::tolower(static_cast<unsigned char>(s[0]))),
                             static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])))};
            return lang;
        }
        return "en";
    }
    return "en";
}

// The entries are not copied, so the array behind the span must outlive this object. For "en" no
// folder is searched, only plain names.
ScopedResourceTable::ScopedResourceTable(std::span<const ResourceEntry> table, std::string language)
    : depth_(Pushed().size()) {
    Pushed().push_back(
        PushedTable{table, language.empty() || language == "en" ? std::string() : language + "/", nullptr});
}

// Cuts the stack back to its size before the push, which also drops tables pushed later, so these
// objects must end in reverse order.
ScopedResourceTable::~ScopedResourceTable() { Pushed().resize(depth_); }

std::optional<std::string> FindPushedString(unsigned id) {
    auto& pushed = Pushed();
    for (auto t = pushed.rbegin(); t != pushed.rend(); ++t) {
        const auto& texts = StringsOf(*t).texts;
        if (auto it = texts.find(id); it != texts.end()) return it->second;
    }
    return std::nullopt;
}

}  // namespace ly
