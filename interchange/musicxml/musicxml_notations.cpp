#include "interchange/musicxml/musicxml_notations.h"

namespace musicxml {

void WriteBeams(Context&, const CStemChunk&) {}

void WriteNotations(Context&, const CDurationChunk&, const CNoteChunk*) {}

void WriteLyrics(Context&, const CVerticalEventChunk&) {}

const char* AccidentalName(int code) {
    switch (code & ~0x10) {
        case 8:
            return "natural";
        case 32:
            return "flat";
        case 48:
            return "flat-flat";
        case 128:
            return "sharp";
        case 192:
            return "double-sharp";
        default:
            return nullptr;
    }
}

void WriteAccidentalMark(CXmlWriter&, int, int) {}

}  // namespace musicxml
