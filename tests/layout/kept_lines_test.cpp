// A part laid out again after an edit: the lines whose bars the edit did not touch are taken over,
// the others built anew, and the areas of the pages that changed are recorded for the views.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "layout/page_output.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/ossia.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace kept_lines_test {

constexpr int kBars = 24;

// Two staves of 24 default-width bars, three bars to a line, a quarter chord on each beat. With
// OSSIA the upper staff is an ossia staff with an ossia over bars 1 to 4 (lines 0 and 1).
struct Piece : layouttest::LaidOut {
    explicit Piece(bool ossia = false) : LaidOut(2, kBars), undoable(*this) {
        ly::RegisterSymbolClasses();
        if (ossia) Staff(0)->SetOssiaKind(CStaff::kOssiaAbove);
        score.RenumberAllParts();
        AddTrebleClefsAndCommonTime();
        std::uint32_t& id = doc.counter;
        for (int b = 0; b < kBars; ++b)
            for (int staff = 0; staff < 2; ++staff)
                for (int beat = 0; beat < 4; ++beat) {
                    auto* slice = new CVerticalEventChunk(++id);
                    slice->SetPosition(0x400 + beat * 0x1E00);
                    slice->AttachToMeasure(Bar(b)->GetMeasure(staff));
                    auto* chord = new CStemChunk(++id, 4, 0);
                    chord->AttachToSlice(slice);
                    chord->CreateNote(++id, 0x88002 + (b + beat) % 3);
                }
        if (ossia) {
            CEditTransaction plain(&doc, nullptr, &doc.counter);
            plain.Begin(0);
            CreateOssia(plain, Bar(1)->GetMeasure(0), 0x2000, Bar(4)->GetMeasure(0), 0x6000);
            plain.End();
        }
        score.Paginate(nullptr);
    }
    // The chord on BEAT of staff 1 in bar BAR.
    CStemChunk* Chord(int bar, int beat) const {
        int seen = 0;
        for (CScoreObject* object : Bar(bar)->GetMeasure(1)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object))
                if (seen++ == beat) return dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0));
        return nullptr;
    }
    int LineCount() const {
        int count = 0;
        for (int p = 0; p < part->GetPageCount(); ++p) count += int(Page(p)->GetLines().size());
        return count;
    }
    // The first bar of every line, in order.
    std::vector<int> LineStarts() const {
        std::vector<int> starts;
        for (int p = 0; p < part->GetPageCount(); ++p)
            for (const auto& line : Lines(p)) starts.push_back(line.front());
        return starts;
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    layouttest::Undoable undoable;
};

struct Edit {
    std::string name;
    std::function<void(Piece&)> apply;
    int built;  // lines built anew; every other line is taken over
};

// One step through the undoable transaction, then the part laid out again.
void Step(Piece& piece, const std::function<void(Piece&, CEditTransaction&)>& edit) {
    CEditTransaction& t = piece.undoable.transaction;
    t.Begin(0);
    edit(piece, t);
    t.End();
    piece.part->ReformatAfterEdit();
}

TEST(KeptLines, AnEditInsideOneBarLaysOutOnlyTheLinesThatReadThatBar) {
    // Lines of three bars: bar 4 is in the middle of line 1 (bars 3-5), bar 3 begins it (line 0
    // reads it for its courtesy room), bar 5 ends it.
    const std::vector<Edit> edits = {
        {"head added in the middle of a line",
         [](Piece& p) {
             Step(p, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(4, 1), 0x88007); });
         },
         1},
        {"step changed in the first bar of a line",
         [](Piece& p) {
             Step(p, [](Piece& q, CEditTransaction& t) {
                 q.Chord(3, 2)->GetNotes()[0]->ChangeStep(t, 0x88006);
             });
         },
         2},
        {"head added in the last bar of a line",
         [](Piece& p) {
             Step(p, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(5, 0), 0x88008); });
         },
         1},
        {"the first line's first bar",
         [](Piece& p) {
             Step(p, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(0, 3), 0x88008); });
         },
         1},
        {"a clef reaches every later bar",
         [](Piece& p) {
             Step(p, [](Piece& q, CEditTransaction& t) {
                 for (CScoreObject* object : q.Bar(0)->GetMeasure(1)->GetChunks())
                     if (auto* clef = dynamic_cast<CClefChunk*>(object)) clef->Delete(t);
             });
         },
         8},
        {"a layout with nothing recorded", [](Piece& p) { p.part->ReformatAfterEdit(); }, 8},
        {"a layout other code asks for after an edit",
         [](Piece& p) {
             CEditTransaction& t = p.undoable.transaction;
             t.Begin(0);
             InsertNoteChunk(t, p.Chord(4, 1), 0x88007);
             t.End();
             p.part->Reformat();
         },
         8},
        {"every part laid out",
         [](Piece& p) {
             Step(p, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(4, 1), 0x88007); });
             p.score.Paginate(nullptr);
         },
         8},
    };
    for (const Edit& edit : edits) {
        Piece piece;
        ASSERT_EQ(piece.LineStarts(), (std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21}));
        edit.apply(piece);
        const ly::LayoutDamage& damage = piece.score.GetLayoutDamage();
        EXPECT_EQ(damage.linesBuilt, edit.built) << edit.name;
        EXPECT_EQ(damage.linesBuilt + damage.linesKept, 8) << edit.name;
        EXPECT_EQ(piece.LineStarts(), (std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21})) << edit.name;
    }
}

TEST(KeptLines, UndoAndRedoAreCountedAsTheEdit) {
    Piece piece;
    Step(piece, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(4, 1), 0x88007); });
    ASSERT_EQ(piece.Chord(4, 1)->GetNotes().size(), 2u);
    ASSERT_TRUE(piece.undoable.undo.Undo());
    piece.part->ReformatAfterEdit();
    EXPECT_EQ(piece.Chord(4, 1)->GetNotes().size(), 1u);
    EXPECT_EQ(piece.score.GetLayoutDamage().linesBuilt, 1);
    ASSERT_TRUE(piece.undoable.undo.Redo());
    piece.part->ReformatAfterEdit();
    EXPECT_EQ(piece.Chord(4, 1)->GetNotes().size(), 2u);
    EXPECT_EQ(piece.score.GetLayoutDamage().linesBuilt, 1);
    EXPECT_EQ(piece.score.GetLayoutDamage().linesKept, 7);
}

TEST(KeptLines, AWiderBarReflowsTheLinesAfterItAndTheirAreasAreDamaged) {
    Piece piece;
    const std::int32_t serial = piece.score.GetLayoutSerial();
    // Bar 4 twice as wide: bar 5 no longer fits on line 1, and every later line starts a bar later.
    Step(piece, [](Piece& q, CEditTransaction& t) { q.Bar(4)->Resize(t, 2 * q.Bar(4)->GetNominalWidth()); });
    const std::vector<int> starts = piece.LineStarts();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 3);
    EXPECT_EQ(starts[2], 5);
    const ly::LayoutDamage& damage = piece.score.GetLayoutDamage();
    // Only the first line kept its bars and the bar after them.
    EXPECT_EQ(damage.linesKept, 1);
    EXPECT_EQ(damage.linesBuilt, int(starts.size()) - 1);
    EXPECT_EQ(damage.fromSerial, serial);
    EXPECT_EQ(damage.toSerial, piece.score.GetLayoutSerial());
    EXPECT_NE(damage.toSerial, serial);
    if (damage.everything) return;  // a page more: the whole view changes
    // Every rebuilt line of page 0 is damaged up to its neighbours' middles: nothing above the
    // first line's middle.
    ScoreLine* first = piece.Page(0)->GetLines()[0].get();
    bool reachesSecond = false;
    for (const ly::LayoutDamage::Area& area : damage.areas) {
        EXPECT_EQ(area.left, 0);
        if (area.page != 0) continue;
        EXPECT_GE(area.top, first->GetTop() + first->GetHeight() / 2);
        reachesSecond = reachesSecond || area.bottom == piece.Page(0)->GetPaperSize().cy;
    }
    EXPECT_TRUE(reachesSecond);
}

TEST(KeptLines, AChangedAreaIsTheLineWithRoomAroundItOnItsPage) {
    Piece piece;
    Step(piece, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(4, 1), 0x88007); });
    const ly::LayoutDamage& damage = piece.score.GetLayoutDamage();
    ASSERT_FALSE(damage.everything);
    // The old and the new place of line 1, the same rectangle: from the middle of line 0 to the
    // middle of line 2, across the paper.
    ASSERT_EQ(damage.areas.size(), 2u);
    ScoreLine* above = piece.Page(0)->GetLines()[0].get();
    ScoreLine* below = piece.Page(0)->GetLines()[2].get();
    for (const ly::LayoutDamage::Area& area : damage.areas) {
        EXPECT_EQ(area.page, 0);
        EXPECT_EQ(area.left, 0);
        EXPECT_EQ(area.right, piece.Page(0)->GetPaperSize().cx);
        EXPECT_EQ(area.top, above->GetTop() + above->GetHeight() / 2);
        EXPECT_EQ(area.bottom, below->GetTop() + below->GetHeight() / 2);
    }
}

TEST(KeptLines, ALineHoldingAPieceOfASpanningSymbolAnchoredInAChangedBarIsBuiltAgain) {
    Piece piece(true);
    ASSERT_EQ(piece.LineStarts(), (std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21}));
    // Bar 1 holds the ossia's start: line 1 (bars 3 and 4 hold its pieces) goes with line 0.
    Step(piece, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(1, 1), 0x88007); });
    EXPECT_EQ(piece.score.GetLayoutDamage().linesBuilt, 2);
    // Bar 7 lies outside the ossia: its line alone.
    Step(piece, [](Piece& q, CEditTransaction& t) { InsertNoteChunk(t, q.Chord(7, 1), 0x88007); });
    EXPECT_EQ(piece.score.GetLayoutDamage().linesBuilt, 1);
}

std::string PageBytes(Piece& piece, const std::string& path) {
    if (!ly::WritePagePng(*piece.part, 0, 100, path)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KeptLines, APageDrawnAfterTakingLinesOverIsThePageOfAFullLayout) {
    lytest::TempDir dir;
    for (const bool ossia : {false, true}) {
        Piece piece(ossia);
        // Drawn once, so that the rows that are kept have their rectangles.
        ASSERT_FALSE(PageBytes(piece, (dir / "before.png").string()).empty());
        Step(piece, [](Piece& q, CEditTransaction& t) {
            InsertNoteChunk(t, q.Chord(1, 1), 0x88007);
            q.Chord(4, 2)->GetNotes()[0]->ChangeStep(t, 0x88000);
        });
        ASSERT_GT(piece.score.GetLayoutDamage().linesKept, 0);
        const std::string kept = PageBytes(piece, (dir / "kept.png").string());
        piece.score.Paginate(nullptr);
        EXPECT_TRUE(kept == PageBytes(piece, (dir / "full.png").string())) << ossia;
    }
}

}  // namespace kept_lines_test
