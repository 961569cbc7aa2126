#pragma once
// The dictionary of musical terms that a recognised word or phrase may be: dynamics, crescendo
// and accelerando words, tempo words, repeat instructions and the trill. A hit gives the type
// tag of the symbol to make and the kind the score builder takes.
#include <cstdint>
#include <string>

#include "records/typetags.h"

struct MusicalTerm {
    const char* text;
    TypeTag tag;
    std::int32_t kind;
    // The term matches only with the same letter case.
    bool exactCase;
};

// The dictionary in lookup order, ended by an entry with an empty text.
extern const MusicalTerm kMusicalTerms[];

// Looks TEXT, trimmed of white space at both ends, up in the dictionary; the first matching
// entry gives TAG and KIND (either may be null). False when it is no term.
bool LookupMusicalTerm(const std::string& text, TypeTag* tag, std::int32_t* kind);
