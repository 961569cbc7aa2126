// The symbol stages the sequencer runs on each stave, until each is filled in by its own stage:
// none finds anything.
#include "recognition/driver/page_recognizer.h"

int CPageRecognizer::RecognizeKeySignature(int /*stave*/, int /*clef*/, KeySignatureParts* /*parts*/) {
    return 0;
}

int CPageRecognizer::RecognizeKeyChange(int /*stave*/) { return 0; }
