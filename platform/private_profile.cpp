/*
 * Loading turns Windows-1252 bytes into UTF-8 and splits them into sections of lines, each line
 * holding its original text beside the key and value parsed from it. Reading looks only at the
 * parsed parts, while serializing emits only the texts, so untouched comments and odd spacing
 * survive a load and save. Writing must therefore set both halves of a line. The object has no
 * lock, and changes reach the disk only through Save.
 */
#include "platform/private_profile.h"

#include <span>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ly {

namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";

// Blanks inside the text stay: for "  a b " first is 2 and the last non-blank is 4, so 3
// characters, "a b", remain.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The value as read: trimmed, one pair of quotes taken off, no longer than the longest value.
std::string ValueOf(std::string_view text) {
    text = Trim(text);
    // The size test keeps a lone quote from counting as both ends of a pair. Blanks within the
    // quotes survive, because trimming happens before they are taken off.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(Utf8Prefix(text, PrivateProfileFile::kMaxValue));
}

// A line break left in a name or value would split the entry in two at the next Parse. Each break
// character becomes one blank, so "\r\n" gives two.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

bool PrivateProfileFile::Load(std::string_view path) {
    sections_.clear();
    const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, kMaxFileSize);
    if (!bytes) return false;
    Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return true;
}

void PrivateProfileFile::Parse(std::string_view bytes) {
    sections_.clear();
    // The headerless section comes first and takes the lines before any "[name]", so
    // sections_.back() below is valid from the first line on.
    sections_.push_back(Section{});
    const std::string text = Cp1252ToUtf8(bytes);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line feed runs to the end of the text; at then becomes size + 1
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + at, end - at);
        at = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view trimmed = Trim(raw);
        if (!trimmed.empty() && trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            // Text after the first ']' stays in header but not in the name: "[a] ; x" is section
            // "a". Without a ']' the line falls through and is treated like any other.
            if (close != std::string_view::npos) {
                Section section;
                section.name = std::string(Trim(trimmed.substr(1, close - 1)));
                section.hasHeader = true;
                section.header = std::string(raw);
                sections_.push_back(std::move(section));
                continue;
            }
        }
        Line line;
        line.text = std::string(raw);
        const std::size_t equals = raw.find('=');
        if (equals != std::string_view::npos && !trimmed.empty() && trimmed.front() != ';') {
            line.isKey = true;
            line.key = std::string(Trim(raw.substr(0, equals)));
            line.value = ValueOf(raw.substr(equals + 1));
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

const PrivateProfileFile::Section* PrivateProfileFile::FindSection(std::string_view name) const {
    // With duplicate sections the first one wins, for reading and writing alike. The hasHeader
    // test keeps an empty name from matching the lines before the first header.
    for (const Section& section : sections_)
        if (section.hasHeader && EqualsNoCase(section.name, name)) return &section;
    return nullptr;
}

std::optional<std::string> PrivateProfileFile::Read(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) return std::nullopt;
    for (const Line& line : found->lines)
        if (line.isKey && EqualsNoCase(line.key, key)) return line.value;
    return std::nullopt;
}

void PrivateProfileFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    auto* found = const_cast<Section*>(FindSection(section));
    if (!found) {
        // After a failed Load, or with nothing parsed yet, the list is empty; this restores the
        // headerless first section that Parse also creates.
        if (sections_.empty()) sections_.push_back(Section{});
        Section added;
        added.name = OneLine(section);
        added.hasHeader = true;
        added.header = "[" + added.name + "]";
        sections_.push_back(std::move(added));
        found = &sections_.back();
    }
    Line line;
    line.isKey = true;
    line.key = OneLine(key);
    // The stored value is what a later Parse would yield, while the text keeps quotes and outer
    // blanks: writing "\"a\"" puts quotes in the file, yet Read returns a.
    line.value = ValueOf(OneLine(value));
    line.text = line.key + "=" + OneLine(value);
    for (Line& existing : found->lines)
        if (existing.isKey && EqualsNoCase(existing.key, key)) {
            // The first match is replaced, the same one Read finds. The whole line changes, so its
            // former spacing and key spelling give way to the new text.
            existing = std::move(line);
            return;
        }
    // After the section's last key line, before the blank lines that close it.
    std::size_t at = found->lines.size();
    while (at > 0 && Trim(found->lines[at - 1].text).empty()) --at;
    found->lines.insert(found->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string PrivateProfileFile::Serialize() const {
    std::string text;
    for (const Section& section : sections_) {
        // Line ends are written as CRLF whatever the loaded file used, and the last line gets one
        // too.
        if (section.hasHeader) text += section.header + "\r\n";
        for (const Line& line : section.lines) text += line.text + "\r\n";
    }
    return Utf8ToCp1252(text);
}

bool PrivateProfileFile::Save(std::string_view path, std::string* error) const {
    return AtomicWriteFile(path, Serialize(), error);
}

}  // namespace ly
