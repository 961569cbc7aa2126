#pragma once
// The MusicXML elements that are not notes: directions, harmony, barlines and their signs.
#include "interchange/musicxml/musicxml_context.h"

class CBarlineChunk;
class CMeasureChunk;

namespace musicxml {

// Writes the direction or harmony of CHUNK, a symbol of the measure of staff STAFF (0-based
// within its part); false when CHUNK is not such a symbol.
bool WriteMeasureSymbol(Context& ctx, const CMeasureChunk& chunk, int staff);
// The barline element at the LEFT or right end of a bar, with its endings, repeats and signs.
void WriteBarline(Context& ctx, const CBarlineChunk& barline, bool left);

}  // namespace musicxml
