#pragma once
// The string table: every resources/strings/*.tsv file, one "id<TAB>text" line per string
// (escapes \n, \r, \t, \\; blank lines and lines starting with '#' are skipped), read once.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cstring.h"
#include "platform/wintypes.h"

namespace ly {

struct StringTableData {
    std::map<UINT, std::string> texts;
    // One line per malformed line or duplicate id ("file:line: what").
    std::vector<std::string> errors;
};

// Builds a table from (file name, contents) pairs. An id defined twice is an error and keeps
// its first text.
StringTableData BuildStringTable(std::span<const std::pair<std::string, std::string>> files);

// The built-in table (built on first use, safe from any thread).
const StringTableData& BuiltInStringTable();

// Problems found in the built-in string files; empty when they are sound.
const std::vector<std::string>& StringTableErrors();

// The text of string ID, or nullopt when the id does not exist.
std::optional<std::string> LoadStringById(UINT id);

}  // namespace ly

// OUT = string ID; FALSE (OUT unchanged) when the id does not exist.
BOOL AfxLoadString(UINT id, CString& out);
