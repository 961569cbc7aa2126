// Spanning symbols drawn by dragging a band over the notes they cover: slurs, hairpins,
// crescendo and tempo lines, ottava and trill lines, tuplets, arpeggios and pedal lines.
#include "editing/score_editor.h"
#include "editing/score_selection.h"

void CScoreEditor::CompleteSlur(CScoreSelection* selection, bool hidden) {
    (void)selection;
    (void)hidden;
}

void CScoreEditor::CompleteArpeggio(CScoreSelection* selection, bool hidden) {
    (void)selection;
    (void)hidden;
}

void CScoreEditor::CompleteHairpin(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteCrescendoLine(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteTempoLine(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteTuplet(CScoreSelection* selection, int tool, int first, int second, bool hidden) {
    (void)selection;
    (void)tool;
    (void)first;
    (void)second;
    (void)hidden;
}

void CScoreEditor::CompleteOttavaLine(CScoreSelection* selection, int tool, bool hidden) {
    (void)selection;
    (void)tool;
    (void)hidden;
}

void CScoreEditor::CompleteTrillLine(CScoreSelection* selection, bool hidden) {
    (void)selection;
    (void)hidden;
}

void CScoreEditor::CompletePedalLine(CSelectionRect* band, int tool, bool hidden) {
    (void)band;
    (void)tool;
    (void)hidden;
}
