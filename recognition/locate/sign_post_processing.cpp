// The signs left on the page once the marks are erased: rests, whole notes and arpeggio lines
// everywhere, the stave bands included; then the conflicts between them and the stems' marks are
// settled (sign_conflicts.cpp).
#include <algorithm>

#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/sign_recognizer.h"
#include "recognition/locate/stemless_notes.h"

void CLocContainer::PostProcessSigns() {
    if (!recognizer_ || !rle_ || !Staves()) return;
    CStemlessNoteList stemless(this, std::min(Staves()->count, kMaxStaves));
    {
        CSignRecognizer signs(*rle_, *recognizer_, Staves(), *this, &stemless);
        // Every band, rests, whole notes, arpeggios and the pair pass; no dynamics.
        signs.SetFlags(signs.Flags() & ~std::uint32_t(0x20 | CSignRecognizer::kSymbols));
        signs.Run();
    }
    stemless.Finish();
    rests_.Sort();
    keySignatures_.Sort();
    clefs_.Sort();
    RemoveDotsUnderRests();
    SettleKeySignatureAccidentals();
    SettleArticulations();
    SettleMarksBetweenStaves();
}
