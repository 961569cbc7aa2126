/*
 * Parses files of tab-separated id and text lines into a map and answers look-ups by id. A
 * malformed or repeated line becomes a message in the table's error list and parsing goes on, so
 * it costs just its own string. The built-in table is made from the resources under "strings/" at
 * the first request, and later calls share that one object. A look-up by id asks for a pushed
 * string first and falls back on the table, so a pushed string hides a built-in one with the same
 * id.
 */
#include "platform/stringtable.h"

#include <charconv>

#include "platform/resources.h"

namespace {

std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[i + 1]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += s[i];
                // Continues the for loop past the ++i below, so the character after the backslash
                // is read in the next round.
                continue;  // a lone backslash stays as written
        }
        ++i;
    }
    return out;
}

}  // namespace

ly::StringTableData ly::BuildStringTable(std::span<const std::pair<std::string, std::string>> files) {
    StringTableData table;
    // Spans all the files, so a repeat in a later file can name the place of the first definition.
    std::map<UINT, std::string> origin;
    for (const auto& [name, contents] : files) {
        std::string_view rest(contents);
        int lineNo = 0;
        while (!rest.empty()) {
            const size_t eol = rest.find('\n');
            std::string_view line = rest.substr(0, eol);
            // Without the npos test, eol + 1 would wrap to 0 on a last line that has no line
            // break, and the loop would read that line forever.
            rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty() || line.front() == '#') continue;
            const std::string where = name + ":" + std::to_string(lineNo) + ": ";
            const size_t tab = line.find('\t');
            const std::string_view idText = line.substr(0, tab);
            unsigned long id = 0;
            const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
            // from_chars stops at the first non-digit, so the end check is what refuses "12x".
            // 65535 passes and 65536 does not.
            if (tab == std::string_view::npos || idText.empty() || ec != std::errc() ||
                end != idText.data() + idText.size() || id > 0xFFFF) {
                table.errors.push_back(where + "expected <id 0..65535><TAB><text>");
                continue;
            }
            const UINT key = static_cast<UINT>(id);
            const auto [it, added] = origin.emplace(key, where);
            if (!added) {
                // Drops the ": " that ends the stored place.
                table.errors.push_back(where + "id " + std::to_string(key) + " already defined at " +
                                       it->second.substr(0, it->second.size() - 2));
                continue;
            }
            table.texts.emplace(key, Unescape(line.substr(tab + 1)));
        }
    }
    return table;
}

const ly::StringTableData& ly::BuiltInStringTable() {
    static const StringTableData table = [] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : ListResources("strings/")) {
            // The length test comes first because size() - 4 would wrap for a shorter name and
            // compare would throw.
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tsv") != 0) continue;
            if (auto bytes = FindResource(name))
                files.emplace_back(name,
                                   std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
        return BuildStringTable(files);
    }();
    return table;
}

const std::vector<std::string>& ly::StringTableErrors() { return BuiltInStringTable().errors; }

std::optional<std::string> ly::LoadStringById(UINT id) {
    if (auto pushed = FindPushedString(id)) return pushed;
    const auto& texts = BuiltInStringTable().texts;
    const auto it = texts.find(id);
    if (it == texts.end()) return std::nullopt;
    return it->second;
}

bool ly::LoadString(UINT id, std::string& out) {
    auto text = LoadStringById(id);
    if (!text) return false;
    // Assigned after the check, so a missing id leaves the caller's string as it was.
    out = std::move(*text);
    return true;
}

BOOL AfxLoadString(UINT id, CString& out) { return out.LoadString(id); }
