// The score builder's emitters of marks placed freely in a measure (pedal marks, dynamics, tempo
// words, texts, guitar chords), of arpeggios on slices, and the gathering of a stave's slices.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "recognition/builder/score_builder.h"
#include "score/measure.h"
#include "score/score.h"
#include "score/system.h"
#include "score/textblock.h"
#include "score/textstyle.h"
#include "symbols/arpeggio.h"
#include "symbols/dynamics.h"
#include "symbols/guitar_chord.h"
#include "symbols/guitar_chord_library.h"
#include "symbols/marks.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"

namespace {

// Places MARK at PLACE with the placement word HEIGHT.
template <class Mark>
Mark* PlaceMark(Mark* mark, CMeasure* measure, std::int32_t position, std::int32_t height) {
    // Position and placement are both written before the mark is attached, so the measure receives
    // it already placed.
    mark->SetPosition(position);
    mark->SetPlacement(std::uint32_t(height));
    mark->AttachToMeasure(measure);
    return mark;
}

}  // namespace

// Place turns the slot's cursor and the left edge into a measure and a position in it. When it
// fails nothing has been allocated and no id drawn, so the caller just gets null. The height is
// read at the vertical middle of the rectangle.
CPedalChunk* CScoreBuilder::AddPedal(int slot, const RECT& rect, int kind) {
    Placement place;
    if (!Place(slot, rect.left, place)) return nullptr;
    return PlaceMark(new CPedalChunk(NextId(), kind), place.measure, place.position,
                     Height(slot, (rect.top + rect.bottom) / 2));
}

CDynaSymbolChunk* CScoreBuilder::AddDynamic(int slot, const RECT& rect, int kind) {
    Placement place;
    if (!Place(slot, rect.left, place)) return nullptr;
    return PlaceMark(new CDynaSymbolChunk(NextId(), kind), place.measure, place.position,
                     Height(slot, (rect.top + rect.bottom) / 2));
}

// Unlike pedals and dynamics, which are measured at their middle, a tempo mark takes its height
// from the bottom edge of its rectangle.
CTempoSymbolChunk* CScoreBuilder::AddTempoText(int slot, const RECT& rect, int kind) {
    Placement place;
    if (!Place(slot, rect.left, place)) return nullptr;
    return PlaceMark(new CTempoSymbolChunk(NextId(), kind), place.measure, place.position,
                     Height(slot, rect.bottom));
}

// Needs the score as well as a place, because the text style is kept in the score's style table.
// Both are tested before anything is created.
CTextChunk* CScoreBuilder::AddText(int slot, const RECT& rect, const std::string& text, std::int32_t height,
                                   bool italic) {
    Placement place;
    if (!score_ || !Place(slot, rect.left, place)) return nullptr;
    std::string line = text;
    // The change is made on a copy, since the caller's text is const. "B$" is stored as "Bb".
    std::replace(line.begin(), line.end(), '$', 'b');
    // Pixels to points: 9144 units an inch, 127 units a point.
    const int size = int(ToScore(height) / 127);
    // A style of the same size and slant is looked up first and added only when the lookup gives a
    // negative index, so repeated texts share one style. A height of 50 pixels at 300 dots an inch
    // is 1524 units, which makes size 12.
    CETextStyleMgr& styles = score_->GetTextStyles();
    int style = styles.FindRecognitionStyle(size, italic);
    if (style < 0) style = styles.AddRecognitionStyle(size, italic);
    TextBlock block;
    block.Init(line, style);
    auto* chunk = new CTextChunk(NextId());
    chunk->StoreTextBlock(block);
    return PlaceMark(chunk, place.measure, place.position, Height(slot, rect.top));
}

// The chord is placed by the middle of its rectangle, not by its left edge as the other marks are.
CGuitarChordChunk* CScoreBuilder::AddGuitarChord(int slot, const RECT& rect, const CGuitarChunkData& record,
                                                 bool match, const char* text) {
    Placement place;
    if (!Place(slot, (rect.left + rect.right) / 2, place)) return nullptr;
    // The library is loaded when the first chord arrives and kept in the builder for the later
    // ones.
    if (!chordLibrary_) {
        chordLibrary_ = std::make_unique<CGuchLibrary>();
        chordLibrary_->Load();
    }
    auto* chord = new CGuitarChordChunk(NextId());
    // The record goes in first, because both branches below hand the chord itself to the library.
    chord->SetRecord(record);
    if (match) {
        // A chord name read as text takes the library's diagram of that name, or none.
        const int index = chordLibrary_->FindChord(chord, 0);
        if (index >= 0)
            chordLibrary_->GetChord(index, *chord);
        else
            chord->ClearFretDiagram();
    } else {
        // A recognised diagram takes its name from the library, spelled as the key prefers.
        bool sharps = false, flats = false;
        // Walks back through the staff from the chord's measure and stops at the nearest key
        // signature, the one in force here. If none is met, both preferences stay false.
        for (const CMeasure* m = place.measure; m; m = m->GetPrevInStaff())
            if (const auto* key = dynamic_cast<const CKeySignatureChunk*>(m->GetKeySignatureChunk())) {
                sharps = key->GetKind() == CKeySignatureChunk::kSharps;
                flats = key->GetKind() == CKeySignatureChunk::kFlats;
                break;
            }
        chord->MatchLibrary(*chordLibrary_, sharps, flats);
    }
    PlaceMark(chord, place.measure, place.position, Height(slot, rect.bottom));
    // The strings' spacing of the diagrams found on the page.
    const int strings = record.GetStringCount();
    // N strings enclose N - 1 gaps, so 6 strings over 60 pixels add a spacing of 12. The test also
    // keeps a single string from dividing by zero. Sum and count grow together.
    if (strings > 1) {
        fretSpacingSum_ += (rect.bottom - rect.top) / (strings - 1);
        ++fretDiagrams_;
    }
    return chord;
}

// The slot's cursor must stand on a stave, since the range is measured against that stave's lines.
// Without a stave or a slice nothing is created.
CArpeggioChunk* CScoreBuilder::AddArpeggio(int slot, CVerticalEventChunk* slice, const RECT& rect,
                                           CArpeggioChunk* previous) {
    const CPositionedItem* stave = GetCursorMeasure(slot);
    if (!slice || !stave) return nullptr;
    auto* arpeggio = new CArpeggioChunk(NextId(), 0);
    arpeggio->AttachToVe(slice);
    // StavePosition counts in steps of 1/256, so the shift drops the fraction before the flag is
    // set. The top edge is passed first, the bottom edge second.
    arpeggio->SetRange((StavePosition(*stave, rect.top) >> 8) | kOnStaff,
                       (StavePosition(*stave, rect.bottom) >> 8) | kOnStaff);
    // Joins this arpeggio to the one the caller made before it, so that a sign crossing several
    // staves can be built as a chain, one call for each stave.
    if (previous) previous->LinkNext(arpeggio, false);
    return arpeggio;
}

void CScoreBuilder::GatherMeasureObjects(std::vector<CMeasureChunk*>& target, int slot) const {
    // The system index is checked against pageBars_, which holds the first bar of each system on
    // the page.
    const int system = GetCursorSystemIndex(slot);
    if (system < 0 || system >= int(pageBars_.size())) return;
    // The walk ends at the first bar of the next system. The last system has no such bar and runs
    // to the end of the chain, so bars added by splitting are met too.
    const CSystem* end = system + 1 < int(pageBars_.size()) ? pageBars_[std::size_t(system) + 1] : nullptr;
    for (CSystem* bar = pageBars_[std::size_t(system)]; bar && bar != end; bar = bar->GetNext())
        if (const CMeasure* measure = MeasureOfStave(bar, slot)) measure->CollectVerticals(target);
}
