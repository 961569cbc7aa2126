// The signs between the staves: dynamics and pedal marks, before the stems are looked for.
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/sign_recognizer.h"

void CPageRecognizer::RecognizeSignCandidates() {
    if (!container_ || !staves_) return;
    CSignRecognizer signs(rle_, *this, staves_, *container_);
    // the bands between the staves, the symbol matcher and the pair pass
    signs.SetFlags(0xC042);
    signs.Run();
}
