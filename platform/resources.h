#pragma once
// Lookup of built-in resource files by name.
//
// A library loaded at run time may carry resources of its own (its dialogs and strings, with the
// same names and ids as the program's). While it runs, it puts its table in front of the
// program's with a ly::ScopedResourceTable: FindResource and the string table look there first,
// in the table's language folder ("de/dialogs/136.txt" before "dialogs/136.txt"), and then in
// the program's own resources.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resource_data.h"

namespace ly {

// The bytes of the built-in resource at NAME (relative to resources/), or nullopt.
std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name);

// Names of the built-in resources whose path starts with PREFIX, sorted.
std::vector<std::string> ListResources(std::string_view prefix);

// The user's language as two lower-case letters ("de", "en") from LC_ALL, LC_MESSAGES or LANG
// (the first one set); "en" when none is set or it names no language ("C", "POSIX").
std::string UserLanguage();

// Puts TABLE in front of the program's resources while it lives (user-interface thread). The
// files under LANGUAGE + "/" stand in for the files of the same name outside it; other
// languages' folders are ignored. Scopes nest; the innermost is searched first.
class ScopedResourceTable {
public:
    ScopedResourceTable(std::span<const ResourceEntry> table, std::string language);
    ~ScopedResourceTable();
    ScopedResourceTable(const ScopedResourceTable&) = delete;
    ScopedResourceTable& operator=(const ScopedResourceTable&) = delete;

private:
    std::size_t depth_;
};

// The string of ID in the tables pushed by ScopedResourceTable, innermost first (nullopt when
// none holds it). The string table consults this before its own.
std::optional<std::string> FindPushedString(unsigned id);

}  // namespace ly
