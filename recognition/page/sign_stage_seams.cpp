// The symbol stages the sequencer runs on each stave, until each is filled in by its own stage:
// none finds anything.
#include "recognition/driver/page_recognizer.h"

int CPageRecognizer::RecognizeTimeSignature(int /*slot*/) { return 1; }

int CPageRecognizer::RecognizeStaveTimeSignature(Rect16* /*box*/, int /*stave*/) { return 0; }

int CPageRecognizer::ProbeTimeSignature(const Rect16& /*box*/, int /*stave*/) { return 0; }

int CPageRecognizer::ScanFretDiagrams(int /*stave*/) { return 1; }
