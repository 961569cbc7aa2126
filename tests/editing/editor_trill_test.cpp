// The accidental tools clicked on a trill: inserting shows the accidental with the trill sign,
// deleting by group takes it off.
#include <gtest/gtest.h>

#include <cstdint>

#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "symbols/trill.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_trill_test {

using editortest::PaletteScope;

// The trill's line: four line distances above the bottom line.
constexpr std::int32_t kTrillStep = 0x88010;

// One treble staff of four 4/4 bars with two quarter G4s under a trill in the first bar.
struct Staff : editortest::EditedStaff<> {
    Staff() {
        AddChord(0, 0x400);
        AddChord(0, 0x4000);
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        trill = CreateTrill(direct, Measure(0), 0x200, Measure(0), 0x6000);
        direct.End();
        Relayout();
    }
    ScaledSize OnTrill() {
        HitRect* hit = trill && !trill->GetPieces().empty() ? HitOf(trill->GetPieces()[0]) : nullptr;
        EXPECT_NE(hit, nullptr);
        return At(hit ? (hit->left + hit->right) / 2 : 0, kTrillStep);
    }

    CTrillChunkData* trill = nullptr;
};

TEST(EditorTrill, TheSharpFlatAndNaturalToolsGiveTheTrillTheirAccidental) {
    const struct { int tool, code; } table[] = {{16416, 0x80}, {16418, 0x20}, {16420, 0x08}};
    for (const auto& r : table) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(r.tool);
        Staff s;
        ASSERT_TRUE(s.trill);
        ASSERT_TRUE(s.editor.SyncCursor());
        const ScaledSize point = s.OnTrill();
        lytest::UndoBytes bytes(s.score);
        s.editor.TrackPoint(point, false, 0);
        ASSERT_NE(s.editor.GetHover(), nullptr) << r.tool;
        s.editor.ApplyTool(point, true);
        EXPECT_EQ(s.trill->GetAccidental(), r.code) << r.tool;
        EXPECT_EQ(s.LastStepName(), 44078) << r.tool;
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << r.tool;
        EXPECT_EQ(s.trill->GetAccidental(), 0);
    }
}

TEST(EditorTrill, DeleteByGroupWithAnAccidentalToolTakesTheTrillsAccidentalOff) {
    PaletteScope palette(MODE_DELETE_BY_GROUP);
    PaletteScope::Check(16418);
    Staff s;
    ASSERT_TRUE(s.trill);
    s.trill->SetAccidental(0x20);
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    s.DeleteAt(s.OnTrill());
    EXPECT_EQ(s.trill->GetAccidental(), 0);
    EXPECT_EQ(s.LastStepName(), 44078);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_EQ(s.trill->GetAccidental(), 0x20);
}

}  // namespace editor_trill_test
