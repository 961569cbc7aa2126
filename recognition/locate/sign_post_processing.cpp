// The signs left on the page once the marks are erased: rests, whole notes and arpeggio lines
// everywhere, the stave bands included.
#include <algorithm>

#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/sign_recognizer.h"
#include "recognition/locate/stemless_notes.h"

void CLocContainer::PostProcessSigns() {
    if (!recognizer_ || !rle_ || !Staves()) return;
    // the whole-note heads are gathered per stave, then become stems of the tables
    CStemlessNoteList stemless(this, std::min(Staves()->count, kMaxStaves));
    CSignRecognizer signs(*rle_, *recognizer_, Staves(), *this);
    signs.SetFlags(signs.Flags() & ~std::uint32_t(0x20 | CSignRecognizer::kSymbols));
    signs.SetStemlessNotes(&stemless);
    signs.Run();
    stemless.Finish();
    rests_.Sort();
    keySignatures_.Sort();
    clefs_.Sort();
}
