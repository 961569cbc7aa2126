#pragma once
// The MusicXML elements that are not notes: directions, harmony, barlines and their signs.
#include "interchange/musicxml/musicxml_context.h"

class CBarlineChunk;
class CGuitarChordChunk;
class CMeasureChunk;

namespace musicxml {

// Writes the direction or harmony of CHUNK, a symbol of the measure of staff STAFF (0-based
// within its part); false when CHUNK is not such a symbol. A text in a style that the score's
// table does not hold throws std::invalid_argument.
bool WriteMeasureSymbol(Context& ctx, const CMeasureChunk& chunk, int staff);
// The barline element at the LEFT or right end of a bar, with its endings, repeats and signs.
void WriteBarline(Context& ctx, const CBarlineChunk& barline, bool left);
// The harmony element of a guitar chord: root, kind, bass and, when it has played strings, its
// fret diagram.
void WriteHarmony(CXmlWriter& writer, const CGuitarChordChunk& chord);

}  // namespace musicxml
