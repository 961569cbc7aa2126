#include "recognition/text/chord_symbol.h"

#include <cstring>
#include <string_view>

namespace {

struct Alteration {
    const char* stored;
    // The writings accepted for it, in the order tried; null ends the list.
    const char* writings[4];
};

constexpr Alteration kAlterations[] = {
    {"(6)", {"(6)", "(6", "6)", nullptr}},
    {"(7)", {"(7)", "(7", "7)", nullptr}},
    {"(9)", {"(9)", "(9", "9)", nullptr}},
    {"(11)", {"(11)", "(11", "11)", nullptr}},
    {"(13)", {"(13)", "(13", "13)", nullptr}},
    {"(b5)", {"(b5)", "(b5", "b5)", nullptr}},
    {"(#5)", {"(#5)", "(#5", "#5)", nullptr}},
    {"(b7)", {"(b7)", "(b7", "b7)", nullptr}},
    {"(#7)", {"(#7)", "(#7", "#7)", nullptr}},
    {"(b9)", {"(b9)", "(b9", "b9)", nullptr}},
    {"(#9)", {"(#9)", "(#9", "#9)", nullptr}},
    {"(add9)", {"(add9)", "(add9", "add9)", nullptr}},
    {"(add13)", {"(add13)", "(add13", "add13)", nullptr}},
    {"-5", {"-5", nullptr}},
    {"+5", {"+5", nullptr}},
    {"#7", {"#7", nullptr}},
    {"-9", {"-9", nullptr}},
    {"+9", {"+9", nullptr}},
    {"+11", {"+11", nullptr}},
    {"#", {"#", "(#)", nullptr}},
    {"b", {"b", "(b)", nullptr}},
    {"sus", {"sus", nullptr}},
    {"(maj7)", {"(maj7)", "(maj7", "maj7)", nullptr}},
};

// The letter's code (1 C .. 7 B), 0 for anything else.
std::uint8_t LetterCode(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    constexpr std::string_view kLetters = "CDEFGAB";
    const std::size_t i = kLetters.find(c);
    return i == std::string_view::npos || c == '\0' ? 0 : std::uint8_t(i + 1);
}

template <std::size_t N>
void Store(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

// Whether TEXT holds WORD at P; then P moves past it.
bool Take(const std::string& text, std::size_t& p, std::string_view word) {
    if (text.compare(p, word.size(), word) != 0) return false;
    p += word.size();
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseChordSymbol(std::string text, CGuitarChunkData& record) {
    std::string s;
    for (char c : text) {
        if (c == ' ') continue;
        if (c == 'l' || c == 'I' || c == 'i') c = '1';
        if (c == '$') c = 'b';
        s += c;
    }
    if (s.empty()) return false;
    record.root = LetterCode(s[0]);
    if (!record.root) return false;
    std::size_t p = 1;
    if (p < s.size() && s[p] == '#')
        record.root |= CGuitarChunkData::kSharp, ++p;
    else if (p < s.size() && s[p] == 'b')
        record.root |= CGuitarChunkData::kFlat, ++p;

    // Quality. After the normalisation no "i" is left, so "min" and "dim" never match as written.
    if (Take(s, p, "min"))
        Store(record.quality, "m");
    else if (Take(s, p, "maj"))
        Store(record.quality, "M");
    else if (Take(s, p, "aug"))
        Store(record.quality, "aug");
    else if (Take(s, p, "dim"))
        Store(record.quality, "dim");
    else if (Take(s, p, "m"))
        Store(record.quality, "m");
    else if (Take(s, p, "M"))
        Store(record.quality, "M");

    // Extension.
    if (p < s.size() && (s[p] == '6' || s[p] == '7' || s[p] == '9')) {
        const char one[2] = {s[p], '\0'};
        Store(record.extension, one);
        ++p;
    } else if (Take(s, p, "11")) {
        Store(record.extension, "11");
    } else if (Take(s, p, "13")) {
        Store(record.extension, "13");
    }

    // Alteration: the first form one of whose writings stands here.
    const Alteration* alteration = nullptr;
    for (const Alteration& a : kAlterations) {
        for (const char* const* w = a.writings; *w && !alteration; ++w)
            if (Take(s, p, *w)) alteration = &a;
        if (alteration) break;
    }
    if (alteration) Store(record.alteration, alteration->stored);

    // Bass, and the one character that may follow what was read.
    bool bassLetter = false;
    if (p < s.size() && s[p] == '/') {
        ++p;
        if (p < s.size() && (record.bass = LetterCode(s[p])) != 0) bassLetter = true;
    }
    if (p + 1 < s.size() && (s[p + 1] == '#' || s[p + 1] == 'b')) {
        // An accidental belongs to a bass letter only; after anything else it is a second
        // character left over.
        if (!bassLetter) return false;
        record.bass |= s[p + 1] == '#' ? CGuitarChunkData::kSharp : CGuitarChunkData::kFlat;
        p += 2;
    } else {
        // A number left after a sharp or flat alteration belongs to it ("b5", "#9"): the chord
        // read without it would be another one.
        if (!bassLetter && alteration &&
            (std::strcmp(alteration->stored, "#") == 0 || std::strcmp(alteration->stored, "b") == 0) &&
            p < s.size() && IsDigit(s[p]))
            return false;
        ++p;
    }
    return p >= s.size();
}
