#pragma once
// The measure elements of one MusicXML part: timing with backup and forward, print, attributes.
#include "interchange/musicxml/musicxml_context.h"

class CClefChunk;
class CKeySignatureChunk;
class PageTemplate;

namespace musicxml {

// Writes the measure element(s) of bar INDEX of GROUP (several for a multi-measure rest).
void WriteMeasure(Context& ctx, const PartGroup& group, int index);

// "page-height" and "page-width" of PAGE in tenths.
void WritePageSize(CXmlWriter& writer, const PageTemplate& page);
// The "page-margins" of PAGE in tenths, with attribute type TYPE unless it is null.
void WritePageMargins(CXmlWriter& writer, const PageTemplate& page, const char* type);

// "forward" for a positive AMOUNT, "backup" for a negative one, nothing for 0.
void WriteBackupForward(CXmlWriter& writer, std::int32_t amount);

// The key element of KEY (null: no key, fifths 0), with the cancel of the key before it; nothing
// when KEY repeats the key before it.
void WriteKey(CXmlWriter& writer, const CKeySignatureChunk* key);
// The clef element of CLEF (null: sign "none"), with attribute number unless NUMBER is 0.
void WriteClef(CXmlWriter& writer, const CClefChunk* clef, int number);

}  // namespace musicxml
