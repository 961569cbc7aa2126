/*
 * Splits the text of a chord symbol into its fields by eating it from the left. Parse trims a
 * copy, takes the root, then the quality, the extension, and the alterations up to a slash, and
 * reads the bass after the slash with the same ParseRoot. A part that is not there leaves its
 * field empty or 0 and the next step goes on with the same text.
 */
#include "interchange/niff/chord_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// PREFIX must be in lower case, as only the characters of S are lowered.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

std::uint8_t ChordText::ParseRoot(std::string& text) {
    static const char kLetters[] = "CDEFGAB";
    if (text.empty()) return 0;
    const char* at = std::strchr(kLetters, std::toupper(static_cast<unsigned char>(text[0])));
    // strchr also finds the terminator, so a zero character would otherwise count as a letter.
    if (!at || !*at) return 0;
    std::uint8_t root = std::uint8_t(at - kLetters + 1);
    text.erase(0, 1);
    if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
        root |= text[0] == '#' ? 0x40 : 0x80;
        text.erase(0, 1);
    }
    return root;
}

ChordText ChordText::Parse(const std::string& text) {
    ChordText chord;
    std::string rest = Trim(text);
    std::replace(rest.begin(), rest.end(), '@', 'b');
    chord.root = ParseRoot(rest);
    // Longer spellings stand before their beginnings: with "m" first, "maj7" would leave "aj7".
    for (const char* quality : {"maj", "ma", "min", "mi", "m", "dim", "aug"})
        if (StartsWithNoCase(rest, quality)) {
            chord.quality = rest.substr(0, std::strlen(quality));
            rest.erase(0, std::strlen(quality));
            break;
        }
    std::size_t digits = 0;
    if (StartsWithNoCase(rest, "sus"))
        digits = 3;
    else
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    chord.extension = rest.substr(0, digits);
    rest.erase(0, digits);
    const std::size_t slash = rest.find('/');
    // Without a slash the count is npos and takes the whole rest.
    chord.alterations = rest.substr(0, slash);
    if (slash != std::string::npos) {
        std::string bass = rest.substr(slash + 1);
        chord.bass = ParseRoot(bass);
    }
    return chord;
}
