#pragma once
// The benchmarks' score of 38,400 note heads: 4 staves x 400 bars of eight three-note chords, with
// clefs, keys and time signatures, in a document that holds nothing but its object-id counter.
#include <cstdint>
#include <string>

#include "layout/page_flow.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/support/score_document.h"
#include "tests/support/score_grid.h"

namespace bigscore {

inline constexpr int kStaves = 4;
inline constexpr int kBars = 400;

// A score document with nothing but its object-id counter and its score.
struct Document : lytest::ScoreDocument {
    CScore* score = nullptr;
    ly::IPathObject* GetEditScore() override { return score; }
};

// A score of one part with a grid of kStaves x kBars.
struct Grid : lytest::ScoreGrid<Document> {
    Grid() : ScoreGrid(kStaves, kBars) {}
};

// Clefs, a key every 100 bars, 4/4 then 2/2 from bar 200 on, and eight chords in every measure
// (of a grid of kStaves x kBars of any document type).
template <class AnyGrid>
inline void AddNotes(AnyGrid& grid) {
    std::uint32_t& id = grid.doc.counter;
    for (int staff = 0; staff < kStaves; ++staff) {
        CStaff* s = grid.Staff(staff);
        auto* clef = new CClefChunk(++id);
        clef->SetKind(staff < 2 ? CClefChunk::kTreble : CClefChunk::kBass);
        clef->AttachToMeasure(s->GetMeasureAt(0));
        for (int bar = 0; bar < kBars; bar += 100) {
            auto* key = new CKeySignatureChunk(++id);
            key->AddMeasure(s->GetMeasureAt(bar));
            key->Set((bar / 100) % 4, bar % 200 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps,
                     false);
        }
        s->RelinkKeySignatures();
    }
    for (int bar = 0; bar < kBars; bar += 200) {
        auto* time = new CTimeSignatureChunk(++id);
        time->Set(bar ? 2 : 4, bar ? 2 : 4, true);
        for (int b = bar; b < bar + 200; ++b) time->AddMeasure(grid.Bar(b), true);
    }
    for (int bar = 0; bar < kBars; ++bar)
        for (int staff = 0; staff < kStaves; ++staff) {
            CMeasure* m = grid.Bar(bar)->GetMeasure(staff);
            for (int e = 0; e < 8; ++e) {
                auto* slice = new CVerticalEventChunk(++id);
                slice->SetPosition(0x200 + e * 0xF00);
                slice->AttachToMeasure(m);
                auto* chord = new CStemChunk(++id, 5, 0);
                chord->AttachToSlice(slice);
                const int low = 0x88000 + (bar + e) % 5;
                for (int head = 0; head < 3; ++head) chord->CreateNote(++id, low + 2 * head);
                if (e == 3) chord->GetNotes()[1]->SetParam(CNoteChunk::kParamAccidental, 128);
            }
        }
}

// The laid-out score with its title shown, written to PATH as an ".enf" file (the page layout
// must be installed).
inline void WriteScoreFile(Grid& grid, const std::string& path) {
    AddNotes(grid);
    grid.score.SetTitle("Benchmark");
    grid.part->SetParamValue(CPart::kParamTitleShown, 1);
    grid.score.Paginate(nullptr);
    RecordWriter writer(path);
    grid.score.Save(writer);
    writer.WriteFile();
}

}  // namespace bigscore
