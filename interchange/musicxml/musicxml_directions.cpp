#include "interchange/musicxml/musicxml_directions.h"

namespace musicxml {

bool WriteMeasureSymbol(Context&, const CMeasureChunk&, int) { return false; }

void WriteBarline(Context&, const CBarlineChunk&, bool) {}

}  // namespace musicxml
