#include "interchange/musicxml/musicxml_notes.h"

namespace musicxml {

void WriteChord(Context&, const CStemChunk&, int, int, bool) {}

void WriteRest(Context&, const CRestChunk&, int, bool) {}

void WriteNoteType(CXmlWriter& writer, const char* name, int durationCode) {
    static const char* const kTypes[] = {"breve", "whole", "half", "quarter", "eighth",
                                         "16th",  "32nd",  "64th", "128th"};
    if (durationCode >= 1 && durationCode <= 9) writer.WriteTextElement(name, kTypes[durationCode - 1]);
}

}  // namespace musicxml
