// The symbol property dialogs and Edit > Transpose reached from the running program: properties
// mode (Esc) and a click on a symbol open its dialog, OK changes the symbol in one undo step;
// Edit > Transpose opens the sheet and moves the notes. Each dialog is pictured over the program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/palette_set.h"
#include "editing/score_view_dialogs.h"
#include "operations/edit_transaction.h"
#include "platform/desktop.h"
#include "platform/propsheet.h"
#include "records/typetags.h"
#include "shell/lyrano_app.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/dynamics_lines.h"
#include "symbols/signatures.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"
#include "tests/shell/insertion_session.h"
#include "tests/shell/score_app.h"

namespace symbol_properties_session_test {

constexpr UINT kQuarterTool = 16403;
constexpr UINT kTranspose = 32851;
constexpr UINT kEscape = 2;
// Treble steps: G4, A4, B4, C5.
constexpr std::int32_t kSteps[4] = {0x88002, 0x88003, 0x88004, 0x88005};

// A new score of one treble staff in G major, two bars of 4/4, a quarter on every beat entered
// with the tool; then a staccato, a trill, an arpeggio, a hairpin, a slur and a triplet.
struct SymbolProperties : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    std::unique_ptr<insertion_session::ScoreView> s;
    std::uint32_t savedMode = 0;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        app.InstallScoreViewDialogs();
        savedMode = g_paletteSet.GetModeFlags();
        NewPartDescription part = insertion_session::Part({{0, 2 | 16 | 32, 1, 1}}, 1, 2);
        doc = OpenScore(insertion_session::WriteNewScore((dir / "made.enf").string(), part, "Properties"));
        ASSERT_NE(doc, nullptr);
        s = std::make_unique<insertion_session::ScoreView>(doc);
        ASSERT_TRUE(s->Ready());
        s->Tool(kQuarterTool);
        for (int bar = 0; bar < 2; ++bar)
            for (int q = 0; q < 4; ++q) s->Click(s->PointInBar(bar, s->QuarterX(bar, q), kSteps[q]));
        g_paletteSet.ResetToolChecks(true);
        ASSERT_EQ(s->Slices(0).size(), 4u);
        ASSERT_EQ(s->Slices(1).size(), 4u);

        CEditTransaction& t = *doc->GetTransaction();
        CMeasure* m0 = s->Measure(0);
        CMeasure* m1 = s->Measure(1);
        const auto at = [&](int bar, int q) { return s->Slices(bar)[std::size_t(q)]->GetPosition(); };
        t.Begin(0);
        Chord(0, 0)->ChangeArticulation(t, 1, true);  // staccato
        trill = CreateTrill(t, m0, at(0, 1) - 1, m0, at(0, 2) + 1);
        arpeggio = CArpeggioChunk::Insert(t, s->Slices(0)[3], 0);
        hairpin = CreateHairpin(t, m1, at(1, 0) - 1, m1, at(1, 1) + 1, CDynamicsChunkData::kCrescendo);
        slur = CreateSlur(t, m1, at(1, 2) - 1, m1, at(1, 3) + 1);
        tuplet = CreateTuplet(t, m1, at(1, 0) - 1, m1, at(1, 2) + 1);
        t.End();
        ASSERT_TRUE(trill && arpeggio && hairpin && slur && tuplet);
        s->editor->UpdateAfterEdit();
        doc->GetScore()->Paginate(nullptr);
        s->Paint();
    }
    void TearDown() override {
        s.reset();
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, savedMode);
        ly::SetService<ly::ScoreViewDialogsService>(nullptr);
        lytest::FramedApp::TearDown();
    }

    CStemChunk* Chord(int bar, int q) {
        return dynamic_cast<CStemChunk*>(s->Slices(bar)[std::size_t(q)]->GetVoiceChunk(0));
    }
    // The middle of the first hit rectangle on the row of BAR whose chunk is CHUNK, or whose
    // chunk has TAG.
    CPoint PointOf(int bar, const CChunk* chunk, TypeTag tag = 0) {
        s->Paint();
        LineStaff* row = s->RowOf(s->Measure(bar));
        for (const std::vector<std::int32_t>* list : {&row->GetMainHits(), &row->GetSecondaryHits()})
            for (std::int32_t index : *list)
                if (const HitRect* r = row->GetHitPool()->Get(index);
                    r && r->chunk && (r->chunk == chunk || (tag && r->chunk->GetTypeTag() == tag)) &&
                    !(r->flags & (ly::kHitLineOpening | ly::kHitLineClosing)))
                    return s->PointOnRow(row, (r->left + r->right) / 2, (r->top + r->bottom) / 2);
        ADD_FAILURE() << "no hit rectangle";
        return CPoint(-1, -1);
    }
    // Properties mode, the dialog TEMPLATE answered by ANSWER (pictured as NAME), and a click at
    // POINT: one undo step (named NAMEID when it is not 0).
    void ClickProperties(CPoint point, ly::DialogAnswer answer, const std::string& name,
                         std::int32_t nameId) {
        SCOPED_TRACE(name);
        s->view->SendMessage(WM_COMMAND, kEscape, 0);
        ly::PumpMessages();
        ASSERT_TRUE(s->editor->IsPropertiesMode());
        ly::DialogAnswer pictured(answer.dialog);
        pictured.Run([this, name](HWND h) {
            EXPECT_TRUE(ly::SaveWindowPicture(
                h, (lytest::OutputDir() / ("properties_session_" + name + ".png")).string()));
            if (frame) frame->UpdateWindow();
        });
        for (const ly::DialogStep& step : answer.steps) pictured.steps.push_back(step);
        script.QueueDialog(pictured);
        const std::size_t steps = doc->GetUndoList()->UndoCount();
        s->Click(point);
        EXPECT_EQ(script.PendingDialogs(), 0) << "the dialog was not asked";
        ASSERT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
        if (nameId) {
            EXPECT_EQ(doc->GetUndoList()->GetGroup(steps)->GetNameId(), nameId);
        }
    }

    CTrillChunkData* trill = nullptr;
    CArpeggioChunk* arpeggio = nullptr;
    CHairpinChunkData* hairpin = nullptr;
    CSlurChunkData* slur = nullptr;
    CTupletChunkData* tuplet = nullptr;
};

TEST_F(SymbolProperties, EachSymbolOpensItsDialogInPropertiesModeScreenshot) {
    // The note: the first chord's head, its staccato tab's "Don't use".
    ClickProperties(PointOf(0, Chord(0, 0)->GetNotes()[0]), ly::DialogAnswer(298).Select(2039, 1).Check(2013),
                    "note", 44164);
    EXPECT_EQ(Chord(0, 0)->GetDots(), 1);
    EXPECT_EQ(Chord(0, 0)->GetParam(CStemChunk::kParamStaccato) & 0x80, 0x80);

    // The key signature: index 3 is four flats.
    ClickProperties(PointOf(0, nullptr, tags::kKeySignature), ly::DialogAnswer(337).Select(2036, 3), "key",
                    44164);
    auto* key = dynamic_cast<CKeySignatureChunk*>(s->Measure(0)->GetKeySignatureChunk());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 4);
    EXPECT_EQ(key->GetKind(), CKeySignatureChunk::kFlats);

    ClickProperties(PointOf(0, nullptr, tags::kTimeSignature), ly::DialogAnswer(339).SetText(2036, "3/4"),
                    "time", 44164);
    auto* time = dynamic_cast<CTimeSignatureChunk*>(s->Measure(0)->GetBarTimeSignature());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 3);

    ClickProperties(s->BarlinePoint(0), ly::DialogAnswer(342).Select(2037, 2), "barline", 44164);
    EXPECT_EQ(s->EndBarline(0)->GetParam(2), 2);

    ClickProperties(PointOf(0, nullptr, tags::kTrillPiece), ly::DialogAnswer(277).SetPos(1156, 9), "trill",
                    0);
    EXPECT_EQ(trill->GetTrillValue(), 9);

    ClickProperties(PointOf(0, arpeggio), ly::DialogAnswer(340).SetPos(1156, 4), "arpeggio", 44163);
    EXPECT_EQ(arpeggio->GetStyle(), 128);

    ClickProperties(PointOf(1, nullptr, tags::kHairpinPiece), ly::DialogAnswer(270).SetPos(1157, 120),
                    "hairpin", 0);
    EXPECT_EQ(hairpin->GetEndVelocity(), 120);

    ClickProperties(PointOf(1, nullptr, tags::kSlurPiece), ly::DialogAnswer(270).Check(1197), "slur", 0);
    EXPECT_TRUE(slur->IsExtendOff());

    // A tuplet number of 0 becomes 1.
    ClickProperties(PointOf(1, nullptr, tags::kTupletPiece), ly::DialogAnswer(353).SetText(1185, "0"),
                    "tuplet", 44164);
    EXPECT_EQ(tuplet->GetNumber(), 1);

    // The staff, clicked beside its notes: four measures to a line.
    ClickProperties(s->PointInBar(0, s->BarX(0, 1), insertion_session::kMiddleLine),
                    ly::DialogAnswer(314).Check(2008).SetText(1185, "5").Check(1158).Select(2053, 0), "staff",
                    44151);
    lytest::SaveFirstPage(*frame, doc, "properties_session_page.png");
}

TEST_F(SymbolProperties, EditTransposeMovesTheNotesInOneStepScreenshot) {
    EXPECT_TRUE(lytest::CommandEnabled(*s->view, kTranspose));
    std::vector<int> before;
    for (int bar = 0; bar < 2; ++bar)
        for (int q = 0; q < 4; ++q) before.push_back(Chord(bar, q)->GetNotes()[0]->GetPitch());
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Check(1058)
                           .SetText(1152, "5")
                           .Run([this](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "properties_session_transpose.png").string()));
                           })
                           .Press(IDOK));
    s->view->SendMessage(WM_COMMAND, kTranspose, 0);
    ly::PumpMessages();
    EXPECT_EQ(script.PendingDialogs(), 0);
    ASSERT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
    EXPECT_EQ(doc->GetUndoList()->GetGroup(steps)->GetNameId(), 44184);
    std::size_t i = 0;
    for (int bar = 0; bar < 2; ++bar)
        for (int q = 0; q < 4; ++q) EXPECT_EQ(Chord(bar, q)->GetNotes()[0]->GetPitch(), before[i++] + 5);
    // The choices are kept for the next time.
    const IPropertiesOwner* program = ly::GetProgramSettings();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetSettingInt(785), 2);
    EXPECT_EQ(program->GetSettingInt(787), 5);
    lytest::SaveFirstPage(*frame, doc, "properties_session_transposed.png");
    s->CtrlKey('Z');
    i = 0;
    for (int bar = 0; bar < 2; ++bar)
        for (int q = 0; q < 4; ++q) EXPECT_EQ(Chord(bar, q)->GetNotes()[0]->GetPitch(), before[i++]);
}

}  // namespace symbol_properties_session_test
