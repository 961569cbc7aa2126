#pragma once
// The note elements of the MusicXML export: pitch, duration, ties, beams, notations, lyrics.
#include <cstdint>

#include "interchange/musicxml/musicxml_context.h"

class CDurationChunk;
class CRestChunk;
class CStemChunk;

namespace musicxml {

// One note element per head of STEM. STAFF is the staff's index in a part of STAFF_COUNT
// staves, -1 in a one-staff part; LYRICS: the first head carries the slice's lyrics.
void WriteChord(Context& ctx, const CStemChunk& stem, int staff, int staffCount, bool lyrics);
void WriteRest(Context& ctx, const CRestChunk& rest, int staff, bool lyrics);
// Duration, ties, voice, type, dots, accidental and time modification of SYMBOL; a GRACE note
// has no duration and no time modification. STAFF as for WriteChord, the head's own staff.
void WriteNoteBody(Context& ctx, const CDurationChunk& symbol, bool tieStop, bool tieStart, int accidental,
                   int staff, bool grace);
// "breve" ... "128th" for duration codes 1..9 in element NAME; nothing for another code.
void WriteNoteType(CXmlWriter& writer, const char* name, int durationCode);

}  // namespace musicxml
