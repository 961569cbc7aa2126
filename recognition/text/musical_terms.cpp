/*
 * Matches a whole recognised text against a fixed table and hands back the symbol's type tag and
 * kind. LookupMusicalTerm trims the text, then walks the table from the top until an entry fits,
 * with each entry's own flag deciding whether letter case counts. The table is constant, so
 * lookups share no changing state.
 */
#include "recognition/text/musical_terms.h"

#include <cstring>

namespace {

constexpr TypeTag kDyn = tags::kDynamics;
constexpr TypeTag kCre = tags::kCrescendoData;
constexpr TypeTag kAcc = tags::kAccelerandoData;
constexpr TypeTag kTemp = tags::kTempoSymbol;
constexpr TypeTag kRepe = tags::kJump;
constexpr TypeTag kTri = tags::kTrillData;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// ASCII letters compared without their case; every other byte (those of UTF-8 sequences among
// them) as it is.
bool EqualNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    // Lengths in bytes are compared first, which keeps both indexes in range below.
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

// Terms match as a whole, inner spaces and full stops included, so each spelling needs its own
// entry, as with "cresc" and "cresc.". The case flag matters: "P" is found as "p", but "F" is not
// found at all. New entries go above the empty one, where the search stops.
const MusicalTerm kMusicalTerms[] = {
    {"p", kDyn, 5, false},
    {"pp", kDyn, 4, false},
    {"ppp", kDyn, 3, false},
    {"pppp", kDyn, 13, false},
    {"f", kDyn, 8, true},
    {"ff", kDyn, 9, true},
    {"fff", kDyn, 10, true},
    {"ffff", kDyn, 14, true},
    {"fp", kDyn, 15, true},
    {"mf", kDyn, 7, true},
    {"mp", kDyn, 6, true},
    {"cresc", kCre, 1, true},
    {"cresc.", kCre, 1, true},
    {"crescendo", kCre, 1, true},
    {"decrescendo", kCre, 2, true},
    {"decr", kCre, 2, true},
    {"decr.", kCre, 2, true},
    {"dim.", kCre, 2, true},
    {"decresc.", kCre, 2, true},
    {"decresc", kCre, 2, true},
    {"accel", kAcc, 3, false},
    {"accel.", kAcc, 3, false},
    {"accelerando", kAcc, 3, false},
    {"descel", kAcc, 4, false},
    {"descel.", kAcc, 4, false},
    {"descelerando", kAcc, 4, false},
    {"rit", kAcc, 9, false},
    {"rit.", kAcc, 9, false},
    {"Lento", kTemp, 1, false},
    {"Largo", kTemp, 2, false},
    {"Adagio", kTemp, 3, false},
    {"Andante", kTemp, 4, false},
    {"Allegro", kTemp, 5, false},
    {"Allegretto", kTemp, 6, false},
    {"Presto", kTemp, 7, false},
    {"Prestissimo", kTemp, 8, false},
    {"atempo", kTemp, 9, false},
    {"a tempo", kTemp, 9, false},
    {"fine", kRepe, 5, false},
    {"DC", kRepe, 11, false},
    {"D.C.", kRepe, 11, false},
    {"D. C.", kRepe, 11, false},
    {"DS", kRepe, 12, false},
    {"D.S.", kRepe, 12, false},
    {"D. S.", kRepe, 12, false},
    {"To Coda", kRepe, 9, false},
    {"To Coda -", kRepe, 9, false},
    {"ToCoda", kRepe, 9, false},
    {"D.S. Al Coda", kRepe, 2, false},
    {"D S Al Coda", kRepe, 2, false},
    {"S al Coda", kRepe, 2, false},
    {"D S. Al C  da", kRepe, 2, false},
    {"tr", kTri, 0, true},
    {"Tr", kTri, 0, true},
    {"", 0, 0, false},
};

bool LookupMusicalTerm(const std::string& text, TypeTag* tag, std::int32_t* kind) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    // A blank text becomes empty and matches nothing, because the loop ends before comparing the
    // empty entry. " PP " becomes "PP" and gives kind 4.
    const std::string trimmed = text.substr(first, last - first);
    for (const MusicalTerm* term = kMusicalTerms; term->text[0] != '\0'; ++term) {
        if (term->exactCase ? trimmed != term->text : !EqualNoCase(trimmed, term->text)) continue;
        if (tag) *tag = term->tag;
        if (kind) *kind = term->kind;
        return true;
    }
    // On a miss, tag and kind keep whatever the caller had in them.
    return false;
}
