#pragma once
// The parts of a MusicXML note that come after its staff: beams, notations and lyrics.
#include <cstdint>

#include "interchange/musicxml/musicxml_context.h"

class CDurationChunk;
class CNoteChunk;
class CStemChunk;
class CVerticalEventChunk;

namespace musicxml {

// The beam elements of STEM.
void WriteBeams(Context& ctx, const CStemChunk& stem);
// The notations element of HEAD of a stem (SYMBOL is the stem), or of a rest (SYMBOL is the rest,
// HEAD null); nothing when the note has no notations.
void WriteNotations(Context& ctx, const CDurationChunk& symbol, const CNoteChunk* head);
// The lyric elements of SLICE's syllables.
void WriteLyrics(Context& ctx, const CVerticalEventChunk& slice);
// "natural", "flat", "flat-flat", "sharp" or "double-sharp" for an accidental code (its
// parentheses bit ly::kParenthesised ignored); null for another code.
const char* AccidentalName(int code);
// An accidental-mark element for CODE: PLACEMENT below 0 "above", above 0 "below", 0 none.
void WriteAccidentalMark(CXmlWriter& writer, int code, int placement);

}  // namespace musicxml
