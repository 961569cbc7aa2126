// The signs left on the page once the marks are erased: rests, whole notes and arpeggio lines
// everywhere, the stave bands included.
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/sign_recognizer.h"

void CLocContainer::PostProcessSigns() {
    if (!recognizer_ || !rle_ || !Staves()) return;
    CSignRecognizer signs(*rle_, *recognizer_, Staves(), *this);
    signs.SetFlags(signs.Flags() & ~std::uint32_t(0x20 | CSignRecognizer::kSymbols));
    signs.Run();
    rests_.Sort();
    keySignatures_.Sort();
    clefs_.Sort();
}
