// The property dialogs of the symbols, answered by a fake view: what each dialog is filled with,
// what its answers change in the score and in the program settings, and the undo step it leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/properties.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/note.h"
#include "symbols/signatures.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_properties_test {

using editortest::PaletteScope;
using Host = ly::IScoreEditorHost;

// A view whose dialogs answer through the test's functions (Cancel without one) and keep what
// they were opened with.
struct DialogHost : editortest::RecordingHost {
    // The request is copied before the answer function sees it, so the stored copy holds what the
    // editor filled in and not what the test answered. An empty function makes the result false,
    // which the editor takes as Cancel. The other dialogs work the same way, apart from the tempo
    // dialog.
    bool RunTwoSliderDialog(TwoSliderRequest& request) override {
        twoSliders.push_back(request);
        return twoSlider && twoSlider(request);
    }
    bool RunKeySignatureDialog(KeySignatureRequest& request) override {
        keys.push_back(request);
        return key && key(request);
    }
    bool RunTupletDialog(TupletRequest& request) override {
        tuplets.push_back(request);
        return tuplet && tuplet(request);
    }
    bool RunStaffDialog(StaffRequest& request) override {
        staves.push_back(request);
        return staff && staff(request);
    }
    bool RunNoteDialog(NoteRequest& request) override {
        notes.push_back(request);
        return note && note(request);
    }
    bool RunTimeSignatureDialog(TimeSignatureRequest& request) override {
        times.push_back(request);
        return time && time(request);
    }
    bool RunBarlineDialog(BarlineRequest& request) override {
        barlines.push_back(request);
        return barline && barline(request);
    }
    bool RunTrillDialog(TrillRequest& request) override {
        trills.push_back(request);
        return trill && trill(request);
    }
    // This dialog has no answer function: it always says OK with the same three values, so a test
    // that wants Cancel or other numbers has to change it.
    bool RunTempoDialog(TempoRequest& request) override {
        tempos.push_back(request);
        request.beatUnit = 5;
        request.dots = 1;
        request.tempo = 88;
        return true;
    }
    // Left empty, each of these functions means Cancel. The vectors beside them grow by one entry
    // per opened dialog, so their size also tells whether a dialog was opened at all.
    std::function<bool(NoteRequest&)> note;
    std::function<bool(TimeSignatureRequest&)> time;
    std::function<bool(BarlineRequest&)> barline;
    std::function<bool(TrillRequest&)> trill;
    std::vector<NoteRequest> notes;
    std::vector<TimeSignatureRequest> times;
    std::vector<BarlineRequest> barlines;
    std::vector<TrillRequest> trills;
    std::vector<TempoRequest> tempos;
    std::function<bool(TwoSliderRequest&)> twoSlider;
    std::function<bool(StaffRequest&)> staff;
    std::vector<StaffRequest> staves;
    std::function<bool(KeySignatureRequest&)> key;
    std::function<bool(TupletRequest&)> tuplet;
    std::vector<TwoSliderRequest> twoSliders;
    std::vector<KeySignatureRequest> keys;
    std::vector<TupletRequest> tuplets;
};

// The program settings of the users' defaults, installed while it lives (never the user's own).
struct ProgramSettings {
    // The ids follow the kinds. Dynamics are 1031 + kind, so kind 15 is 1046. Tempo words 1 to 8
    // are 1052 + kind with kind * 30 as the tempo, so word 5 is 1057 and starts at 150. Word 9
    // falls outside that run and has 1067. The tempo lines take pairs of start and end from 1047
    // to 1052.
    ProgramSettings() {
        owner.NewSettingSet();
        const int velocities[] = {50, 105, 25, 50, 105};
        // 1025 and 1026 are the hairpin's velocities, 1027 the slur's extension, and 1028 and 1029
        // the velocities of the text lines.
        for (int i = 0; i < 5; ++i) owner.AddIntItem(1025 + i, false, velocities[i]);
        owner.AddIntItem(1030, false, 5);
        for (int kind = 0; kind < 16; ++kind)
            owner.AddIntItem(1031 + kind, false, ly::DefaultDynamicVelocity(kind));
        const int tempoLines[] = {100, 150, 100, 35, 100, 35};
        for (int i = 0; i < 6; ++i) owner.AddIntItem(1047 + i, false, tempoLines[i]);
        for (int kind = 1; kind <= 8; ++kind) owner.AddIntItem(1052 + kind, false, kind * 30);
        owner.AddIntItem(1067, false, 0);
        owner.AddIntItem(1062, false, 32);
        owner.AddIntItem(1068, false, 50);
        const int lengthening[] = {30, 25, 50};
        for (int i = 0; i < 3; ++i) owner.AddIntItem(1064 + i, false, lengthening[i]);
    }
    int Get(std::int32_t id) const { return owner.GetSettingInt(id); }
    void Set(std::int32_t id, int value) { owner.SetSettingInt(id, value); }
    // Must stay declared before the scope that points to it: members are destroyed in reverse
    // order, so the service is taken down while the owner still exists.
    IPropertiesOwner owner;
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// One treble staff of four bars, the editor's view answering the dialogs.
struct Staff : editortest::EditedStaff<DialogHost> {
    // No layout is run here. The helpers below that add lines do it themselves, and tests that add
    // other symbols call Relayout.
    Staff() {
        AddChord(0, 0x400);
        AddChord(0, 0x4000);
    }
    // A hairpin of KIND over the first bar's chords, recorded without an undo step.
    CHairpinChunkData* AddHairpin(int kind) {
        // The null argument leaves this transaction without an undo target, so the setup does not
        // appear in Steps() and the tests can expect exactly one step from the dialog. New symbols
        // still draw their ids from the document's counter.
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        CHairpinChunkData* hairpin = CreateHairpin(direct, Measure(0), 0x200, Measure(0), 0x6000, kind);
        direct.End();
        Relayout();
        return hairpin;
    }
    // A crescendo text line, slur or tempo line over the first bar's chords, without an undo step.
    template <class Create>
    auto AddLine(Create create) {
        // The caller passes the creating function, since each kind of line has its own. It
        // receives the first bar as both start and end bar, and the returned pointer keeps the
        // type of that function's result.
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        auto* line = create(direct, Measure(0), Measure(0));
        direct.End();
        Relayout();
        return line;
    }
    template <class T>
    T* AddMark(T* mark, int bar, std::int32_t position) {
        // The position is set before the mark joins the bar. Nothing is laid out here, so several
        // marks can be added and followed by one Relayout.
        mark->SetPosition(position);
        mark->AttachToMeasure(Measure(bar));
        return mark;
    }
    // One dialog answered with OK: a single undo step named NAME that undo takes back to the
    // file's bytes.
    void ExpectOneStep(const std::function<bool()>& edit, std::int32_t name) {
        // The snapshot is taken before the edit, and the score is left in the undone state at the
        // end. A test that wants to see the new values must call Redo first. Program settings are
        // not part of the undo step, so what the dialog stored there can be read directly
        // afterwards.
        lytest::UndoBytes bytes(score);
        const std::size_t before = Steps();
        EXPECT_TRUE(edit());
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(LastStepName(), name);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
    // As a member of the derived struct it is built after the base and before the constructor
    // body, so the two chords are already created with these settings installed.
    ProgramSettings settings;
};

// What "Apply these settings for all future files" stores is what the next new symbol takes.
TEST(EditorProperties, NewSymbolsTakeTheDefaultsTheDialogsStore) {
    // No score is needed: the symbols read their settings while being constructed. 1048 is the
    // second of the accelerando's pair, hence the end value.
    ProgramSettings program;
    program.Set(1027, 40);
    program.Set(1030, 9);
    program.Set(1062, 7);
    program.Set(1048, 180);
    EXPECT_EQ(CSlurChunkData(1).GetExtendValue(), 40);
    EXPECT_EQ(CTrillChunkData(2).GetValue(), 9);
    EXPECT_EQ(CArpeggioChunk(3, 1).GetStyle(), 7);
    CAccelerandoChunkData accelerando(4, CAccelerandoChunkData::kAccelerando);
    EXPECT_EQ(accelerando.GetEndValue(), 180);
}

TEST(EditorProperties, TheTempoWordDefaultsComeFromTheirSettings) {
    ProgramSettings settings;
    settings.Set(1055, 77);
    settings.Set(1067, 66);
    // Kind 3 reads 1052 + 3 = 1055 and kind 9 reads 1067, both changed above. Kinds 0 and 10 have
    // no setting and fall back to 120.
    const struct { int kind, tempo; } table[] = {{1, 30}, {3, 77}, {8, 240}, {9, 66}, {0, 120}, {10, 120}};
    for (const auto& r : table) EXPECT_EQ(CScoreEditor::GetTempoWordDefault(r.kind), r.tempo) << r.kind;
    CScoreEditor::SetTempoWordDefault(2, 90);
    CScoreEditor::SetTempoWordDefault(9, 100);
    CScoreEditor::SetTempoWordDefault(10, 50);  // no setting of its own: ignored
    EXPECT_EQ(settings.Get(1054), 90);
    EXPECT_EQ(settings.Get(1067), 100);
    EXPECT_EQ(CScoreEditor::GetTempoWordDefault(10), 120);
}

TEST(EditorProperties, ADecrescendoHairpinOpensWithTheSwappedDefaultsAndKeepsTheSettingsOriented) {
    // The settings hold the crescendo orientation: 1025 the softer, 1026 the louder.
    const struct Case {
        bool reset, futureFiles;
        int soft, loud;  // settings 1025 and 1026 afterwards
    } cases[] = {
        {false, false, 40, 100},
        {true, false, 50, 105},
        // The chosen start (90) is the louder one of a decrescendo.
        {false, true, 30, 90},
        {true, true, 30, 90},
    };
    // With 40 and 100 stored, Reset puts back 50 and 105, and \"future files\" stores the answer
    // 90 and 30 turned round as 30 and 90. When both are ticked the stored answer wins over the
    // reset. With neither, the settings stay.
    for (const Case& c : cases) {
        Staff s;
        CHairpinChunkData* hairpin = s.AddHairpin(CDynamicsChunkData::kDecrescendo);
        ASSERT_TRUE(hairpin);
        s.settings.Set(1025, 40);
        s.settings.Set(1026, 100);
        s.host.twoSlider = [&](Host::TwoSliderRequest& r) {
            r.value[0] = 90;
            r.value[1] = 30;
            r.reset = c.reset;
            r.futureFiles = c.futureFiles;
            return true;
        };
        // The lambda returns the editor's own result, so a dialog that was answered with OK but
        // reported false would fail inside the helper.
        s.ExpectOneStep([&] { return s.editor.EditHairpinProperties(hairpin); }, 44104);
        ASSERT_EQ(s.host.twoSliders.size(), 1u);
        const Host::TwoSliderRequest& asked = s.host.twoSliders[0];
        EXPECT_EQ(asked.title, "Hairpin Properties");
        EXPECT_EQ(asked.label[0], "Start:");
        EXPECT_EQ(asked.label[1], "Ending:");
        EXPECT_EQ(asked.applyToAllText, "Apply this velocity range to all Hairpins?");
        EXPECT_FALSE(asked.applyToAll);
        EXPECT_EQ(asked.minimum, 10);
        EXPECT_EQ(asked.maximum, 127);
        // The louder value, 100, comes first because a decrescendo starts loud. The factory values
        // are swapped in the same way.
        EXPECT_EQ(asked.userDefault[0], 100);
        EXPECT_EQ(asked.userDefault[1], 40);
        EXPECT_EQ(asked.factoryDefault[0], 105);
        EXPECT_EQ(asked.factoryDefault[1], 50);
        EXPECT_EQ(asked.linking, Host::TwoSliderRequest::kLinkFalling);
        // The hairpin has been undone by now, but the settings keep what the dialog stored.
        EXPECT_EQ(s.settings.Get(1025), c.soft) << c.reset << c.futureFiles;
        EXPECT_EQ(s.settings.Get(1026), c.loud) << c.reset << c.futureFiles;
    }
}

// The text line uses 1028 and 1029 instead of the hairpin's pair, with the same swap: the answer
// 100 to 20 is stored as 20 in 1028 and 100 in 1029, while the line itself keeps 100 as its
// beginning.
TEST(EditorProperties, ADecrescendoLineStoresItsVelocitiesInTheCrescendoOrientation) {
    Staff s;
    auto* line = s.AddLine([](CEditTransaction& t, CMeasure* a, CMeasure* b) {
        return CreateCrescendoLine(t, a, 0x200, b, 0x6000, CDynamicsChunkData::kDecrescendo);
    });
    ASSERT_TRUE(line);
    s.settings.Set(1028, 45);
    s.settings.Set(1029, 99);
    s.host.twoSlider = [](Host::TwoSliderRequest& r) {
        r.value[0] = 100;
        r.value[1] = 20;
        r.futureFiles = true;
        return true;
    };
    s.ExpectOneStep([&] { return s.editor.EditCrescendoLineProperties(line); }, 44104);
    ASSERT_EQ(s.host.twoSliders.size(), 1u);
    const Host::TwoSliderRequest& asked = s.host.twoSliders[0];
    EXPECT_EQ(asked.title, "Decrescendo Properties");
    EXPECT_EQ(asked.applyToAllText, "Apply this velocity range to all decrescendos?");
    EXPECT_EQ(asked.userDefault[0], 99);
    EXPECT_EQ(asked.userDefault[1], 45);
    EXPECT_EQ(asked.factoryDefault[0], 105);
    EXPECT_EQ(asked.factoryDefault[1], 50);
    EXPECT_EQ(s.settings.Get(1028), 20);
    EXPECT_EQ(s.settings.Get(1029), 100);
    // The helper left the edit undone, so it is redone before the line's own values are read.
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_EQ(line->GetBeginVelocity(), 100);
    EXPECT_EQ(line->GetEndVelocity(), 20);
}

TEST(EditorProperties, ASlurWithNoneTickedDropsItsExtensionAndFutureFilesKeepsTheNoneBit) {
    Staff s;
    auto* slur = s.AddLine(
        [](CEditTransaction& t, CMeasure* a, CMeasure* b) { return CreateSlur(t, a, 0x200, b, 0x6000); });
    ASSERT_TRUE(slur);
    // Bit 0x80 is the \"None\" tick and the bits below it the percentage. It is set after the slur
    // was made, so the slur still has the 25 it was created with, and the dialog must show 25
    // unticked as its value but 30 ticked as the user's default.
    s.settings.Set(1027, 0x80 | 30);
    s.host.twoSlider = [](Host::TwoSliderRequest& r) {
        // Slurs use the second slider alone; the first one is hidden, and its value is not filled
        // in here.
        r.value[1] = 40;
        r.checked = true;
        r.applyToAll = false;
        r.futureFiles = true;
        return true;
    };
    s.ExpectOneStep([&] { return s.editor.EditSlurProperties(slur); }, 44105);
    ASSERT_EQ(s.host.twoSliders.size(), 1u);
    const Host::TwoSliderRequest& asked = s.host.twoSliders[0];
    EXPECT_EQ(asked.title, "Slur Properties");
    EXPECT_EQ(asked.label[1], "Extend duration:\n (in %)");
    EXPECT_TRUE(asked.hidden[0]);
    EXPECT_EQ(asked.minimum, 10);
    EXPECT_EQ(asked.maximum, 50);
    EXPECT_EQ(asked.value[1], 25);
    EXPECT_TRUE(asked.checkShown);
    EXPECT_EQ(asked.checkText, "None");
    EXPECT_FALSE(asked.checked);
    EXPECT_TRUE(asked.applyToAll);
    EXPECT_EQ(asked.userDefault[1], 30);
    EXPECT_TRUE(asked.userDefaultChecked);
    EXPECT_EQ(asked.factoryDefault[1], 25);
    // Percentage and tick are stored together: 40 with 0x80 set is 168. The slur likewise keeps
    // the number 40 although its extension is switched off.
    EXPECT_EQ(s.settings.Get(1027), 0x80 | 40);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_EQ(slur->GetExtendValue(), 40);
    EXPECT_TRUE(slur->IsExtendOff());
}

TEST(EditorProperties, TempoLinesOpenWithTheRangeAndDefaultsOfTheirKind) {
    const struct {
        int kind;
        const char* title;
        int minimum, maximum, link;
        std::int32_t setting;
        int factoryStart, factoryEnd;
    } table[] = {
        {3, "Accelerando Properties", 100, 400, Host::TwoSliderRequest::kLinkRising, 1047, 100, 150},
        {4, "Descelerando Properties", 15, 100, Host::TwoSliderRequest::kLinkFalling, 1049, 100, 35},
        {9, "Ritenuto Properties", 15, 100, Host::TwoSliderRequest::kLinkFalling, 1051, 100, 35},
    };
    for (const auto& r : table) {
        Staff s;
        auto* line = s.AddLine([&](CEditTransaction& t, CMeasure* a, CMeasure* b) {
            return CreateAccelerandoLine(t, a, 0x200, b, 0x6000, r.kind);
        });
        ASSERT_TRUE(line);
        // Differs from the factory start of 100, so that the user's default and the factory
        // default can be told apart in the request.
        s.settings.Set(r.setting, 90);
        s.host.twoSlider = [](Host::TwoSliderRequest& req) {
            // For the accelerando these lie under the dialog's minimum of 100. The range limits
            // the sliders, while the editor takes the answer as it comes, and the line ends up
            // with 80 and 60 in all three cases.
            req.value[0] = 80;
            req.value[1] = 60;
            req.reset = true;
            return true;
        };
        s.ExpectOneStep([&] { return s.editor.EditTempoLineProperties(line); }, 44108);
        ASSERT_EQ(s.host.twoSliders.size(), 1u);
        const Host::TwoSliderRequest& asked = s.host.twoSliders[0];
        EXPECT_EQ(asked.title, r.title);
        EXPECT_EQ(asked.label[0], "Start (in %):");
        EXPECT_EQ(asked.label[1], "Ending (in %):");
        EXPECT_EQ(asked.minimum, r.minimum);
        EXPECT_EQ(asked.maximum, r.maximum);
        EXPECT_EQ(asked.linking, r.link);
        EXPECT_EQ(asked.userDefault[0], 90);
        EXPECT_EQ(asked.factoryDefault[0], r.factoryStart);
        EXPECT_EQ(asked.factoryDefault[1], r.factoryEnd);
        // Reset Defaults put the factory values back.
        EXPECT_EQ(s.settings.Get(r.setting), r.factoryStart);
        EXPECT_EQ(s.settings.Get(r.setting + 1), r.factoryEnd);
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_EQ(line->GetBeginValue(), 80);
        EXPECT_EQ(line->GetEndValue(), 60);
    }
}

TEST(EditorProperties, AHairpinTakesTheChosenVelocitiesAloneOrWithEveryHairpinOfItsKind) {
    Staff s;
    CHairpinChunkData* first = s.AddHairpin(CDynamicsChunkData::kCrescendo);
    CHairpinChunkData* second = s.AddHairpin(CDynamicsChunkData::kCrescendo);
    ASSERT_TRUE(first && second);
    // Kept from before the first edit, to show that the second hairpin is left alone when the box
    // is not ticked.
    const std::int32_t begin = second->GetBeginVelocity(), end = second->GetEndVelocity();
    // The order matters: the pass for one hairpin has to run first, because after the other pass
    // the second hairpin would already hold 20 and 120. For the same reason the edits are not
    // undone in between.
    for (bool all : {false, true}) {
        s.host.twoSlider = [&](Host::TwoSliderRequest& r) {
            EXPECT_EQ(r.linking, Host::TwoSliderRequest::kLinkRising);
            r.value[0] = 20;
            r.value[1] = 120;
            r.applyToAll = all;
            return true;
        };
        EXPECT_TRUE(s.editor.EditHairpinProperties(first));
        EXPECT_EQ(first->GetBeginVelocity(), 20);
        EXPECT_EQ(first->GetEndVelocity(), 120);
        EXPECT_EQ(second->GetBeginVelocity(), all ? 20 : begin) << all;
        EXPECT_EQ(second->GetEndVelocity(), all ? 120 : end) << all;
        EXPECT_EQ(s.LastStepName(), 44104);
    }
}

TEST(EditorProperties, ATempoWordWithoutItsOwnTempoOpensAtTheScoresTempoAndKeepsFollowingIt) {
    Staff s;
    auto* word = s.AddMark(new CTempoSymbolChunk(++s.doc.counter, 5), 1, 0x1000);  // "Allegro"
    // 0 means that the word has no tempo of its own, which the dialog shows as a ticked \"Back to
    // default\".
    word->SetTempo(0);
    s.Relayout();
    s.settings.Set(1057, 144);
    s.host.twoSlider = [](Host::TwoSliderRequest& r) {
        EXPECT_TRUE(r.checked);
        r.futureFiles = true;
        return true;
    };
    // OK leaves the word at tempo 0: one step that changes nothing in the file.
    const lytest::FileBytes before = lytest::SaveScore(s.score);
    EXPECT_TRUE(s.editor.EditTempoWordProperties(word));
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44111);
    EXPECT_EQ(word->GetTempo(), 0);
    EXPECT_EQ(lytest::SaveScore(s.score), before);
    ASSERT_EQ(s.host.twoSliders.size(), 1u);
    const Host::TwoSliderRequest& asked = s.host.twoSliders[0];
    EXPECT_EQ(asked.title, "Tempo Marking Properties");
    EXPECT_EQ(asked.label[1], "Tempo:");
    EXPECT_TRUE(asked.hidden[0]);
    EXPECT_EQ(asked.minimum, 20);
    EXPECT_EQ(asked.maximum, 400);
    // With no tempo of its own the word shows the score's tempo on the slider, not the 144 of its
    // setting, which appears as the user's default.
    EXPECT_EQ(asked.value[1], s.score.GetDefaultQuarterBpm());
    EXPECT_TRUE(asked.checkShown);
    EXPECT_EQ(asked.checkText, "Back to default");
    EXPECT_TRUE(asked.checked);
    EXPECT_TRUE(asked.applyToAll);
    EXPECT_TRUE(asked.nameShown);
    EXPECT_EQ(asked.userDefault[1], 144);
    EXPECT_EQ(asked.factoryDefault[1], 150);
    // "Future files" kept the user's tempo.
    EXPECT_EQ(s.settings.Get(1057), 144);
}

TEST(EditorProperties, ATempoWordGivenATempoKeepsItAndFutureFilesStoresIt) {
    Staff s;
    auto* word = s.AddMark(new CTempoSymbolChunk(++s.doc.counter, 5), 1, 0x1000);
    word->SetTempo(0);
    s.Relayout();
    s.host.twoSlider = [](Host::TwoSliderRequest& r) {
        // Clearing the tick is what makes the slider's value count. The word then carries 132
        // itself, and setting 1057, for word 5, takes the same number.
        r.checked = false;
        r.value[1] = 132;
        r.futureFiles = true;
        r.applyToAll = false;
        r.name = "Vivo";
        return true;
    };
    EXPECT_TRUE(s.editor.EditTempoWordProperties(word));
    EXPECT_EQ(word->GetTempo(), 132);
    EXPECT_EQ(word->GetText(), "Vivo");
    EXPECT_EQ(s.settings.Get(1057), 132);
}

TEST(EditorProperties, AnFpWithFutureFilesStoresItsVolumeInSetting1046) {
    Staff s;
    // Two marks of kind 15 and one of kind 7: the first is edited, the second shows that \"apply
    // to all\" reaches other bars, and the third that it stops at the kind.
    auto* fp = s.AddMark(new CDynaSymbolChunk(++s.doc.counter, 15), 0, 0x1000);
    auto* otherFp = s.AddMark(new CDynaSymbolChunk(++s.doc.counter, 15), 2, 0x1000);
    auto* mf = s.AddMark(new CDynaSymbolChunk(++s.doc.counter, 7), 1, 0x1000);
    s.Relayout();
    const std::int32_t mfVolume = mf->GetVolume();
    s.host.twoSlider = [](Host::TwoSliderRequest& r) {
        // The answer does not touch applyToAll, which the dialog opens ticked, so the volume goes
        // to both fp marks.
        r.value[1] = 77;
        r.futureFiles = true;
        return true;
    };
    s.ExpectOneStep([&] { return s.editor.EditDynamicMarkProperties(fp); }, 44109);
    ASSERT_EQ(s.host.twoSliders.size(), 1u);
    const Host::TwoSliderRequest& asked = s.host.twoSliders[0];
    EXPECT_EQ(asked.title, "Dynamic Marking Properties");
    EXPECT_EQ(asked.label[1], "Volume");
    EXPECT_TRUE(asked.applyToAll);
    EXPECT_EQ(asked.userDefault[1], 80);
    EXPECT_EQ(asked.factoryDefault[1], 80);
    EXPECT_EQ(s.settings.Get(1046), 77);
    // Redone: every fp took the volume, the mf kept its own.
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_EQ(fp->GetVolume(), 77);
    EXPECT_EQ(otherFp->GetVolume(), 77);
    EXPECT_EQ(mf->GetVolume(), mfVolume);
}

TEST(EditorProperties, TheKeySignatureIndexGivesCountAndKind) {
    const struct {
        int index, count, kind;
    } table[] = {
        {4, 3, CKeySignatureChunk::kFlats},    // "3b"
        {0, 7, CKeySignatureChunk::kFlats},    // "7b"
        {10, 3, CKeySignatureChunk::kSharps},  // "3#"
        {7, 0, 0},                             // "-": no accidentals, as the key tools store it
    };
    for (const auto& r : table) {
        Staff s;
        CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
        direct.Begin(0);
        CKeySignatureChunk* key = InsertKeySignatureChunk(direct, ++s.doc.counter, s.Measure(1));
        direct.End();
        ASSERT_TRUE(key);
        // Two sharps are index 7 + 2 = 9, the entry the dialog must open on. The last argument
        // shows the courtesy signature, so the dialog's opposite box starts unticked.
        key->Set(2, CKeySignatureChunk::kSharps, true);
        s.Relayout();
        s.host.key = [&](Host::KeySignatureRequest& request) {
            EXPECT_EQ(request.index, 9);  // "2#"
            EXPECT_FALSE(request.hideCourtesy);
            request.index = r.index;
            request.hideCourtesy = true;
            return true;
        };
        s.ExpectOneStep([&] { return s.editor.EditKeySignatureProperties(key); }, 44164);
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_EQ(key->GetCount(), r.count) << r.index;
        EXPECT_EQ(key->GetKind(), r.kind) << r.index;
        EXPECT_FALSE(key->ShowsCourtesy());
    }
}

TEST(EditorProperties, ATupletsNumbersGiveItsText) {
    const struct {
        int number, ratio;
        bool divisionNumber;
        const char* text;
        int storedNumber, storedRatio;
    } table[] = {
        {5, 4, false, "5:4", 5, 4},
        {5, 4, true, "5", 5, 4},
        {0, 0, false, "1:1", 1, 1},
    };
    for (const auto& r : table) {
        Staff s;
        CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
        direct.Begin(0);
        CTupletChunkData* tuplet = CreateTuplet(direct, s.Measure(0), 0x200, s.Measure(0), 0x6000);
        direct.End();
        ASSERT_TRUE(tuplet);
        s.Relayout();
        s.host.tuplet = [&](Host::TupletRequest& request) {
            request.number = r.number;
            request.ratio = r.ratio;
            request.hideRatio = r.divisionNumber;
            return true;
        };
        s.ExpectOneStep([&] { return s.editor.EditTupletProperties(tuplet); }, 44164);
        ASSERT_EQ(s.host.tuplets.size(), 1u);
        EXPECT_EQ(s.host.tuplets[0].number, 3);
        EXPECT_EQ(s.host.tuplets[0].ratio, 2);
        // The helper has undone the edit, so the text read here is again the one the dialog was
        // opened with.
        EXPECT_EQ(s.host.tuplets[0].hideRatio, tuplet->GetText().find(':') == std::string::npos);
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_EQ(tuplet->GetText(), r.text);
        EXPECT_EQ(tuplet->GetNumber(), r.storedNumber);
        EXPECT_EQ(tuplet->GetRatio(), r.storedRatio);
    }
}

TEST(EditorProperties, CancelChangesNothingAndRecordsNoStep) {
    Staff s;
    CHairpinChunkData* hairpin = s.AddHairpin(CDynamicsChunkData::kCrescendo);
    auto* word = s.AddMark(new CTempoSymbolChunk(++s.doc.counter, 3), 1, 0x1000);
    auto* mark = s.AddMark(new CDynaSymbolChunk(++s.doc.counter, 4), 2, 0x1000);
    // One transaction without an undo target makes both the key signature and the tuplet, so the
    // step count is still zero when the dialogs are opened.
    CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
    direct.Begin(0);
    CKeySignatureChunk* key = InsertKeySignatureChunk(direct, ++s.doc.counter, s.Measure(1));
    CTupletChunkData* tuplet = CreateTuplet(direct, s.Measure(0), 0x200, s.Measure(0), 0x6000);
    direct.End();
    s.Relayout();
    ASSERT_TRUE(hairpin && key && tuplet);
    s.settings.Set(1025, 40);
    // The dialogs are answered with Cancel after their values were moved.
    s.host.twoSlider = [](Host::TwoSliderRequest& r) {
        // Every field that could do harm is moved before the false is returned, including the two
        // boxes that write settings. A value copied from the request before the result is tested
        // would show in the bytes or in the settings.
        r.value[0] = r.value[1] = 11;
        r.reset = r.futureFiles = true;
        return false;
    };
    s.host.key = [](Host::KeySignatureRequest& r) {
        r.index = 0;
        return false;
    };
    s.host.tuplet = [](Host::TupletRequest& r) {
        r.number = 9;
        return false;
    };
    const std::function<bool()> edits[] = {
        [&] { return s.editor.EditHairpinProperties(hairpin); },
        [&] { return s.editor.EditTempoWordProperties(word); },
        [&] { return s.editor.EditDynamicMarkProperties(mark); },
        [&] { return s.editor.EditKeySignatureProperties(key); },
        [&] { return s.editor.EditTupletProperties(tuplet); },
    };
    const lytest::FileBytes before = lytest::SaveScore(s.score);
    for (const auto& edit : edits) EXPECT_FALSE(edit());
    // Three slider dialogs, one key dialog and one tuplet dialog. Without this count, an editor
    // that returned false before opening anything would pass as well.
    EXPECT_EQ(s.host.twoSliders.size() + s.host.keys.size() + s.host.tuplets.size(), 5u);
    EXPECT_EQ(s.Steps(), 0u);
    EXPECT_EQ(lytest::SaveScore(s.score), before);
    // 1025 was set to 40 above and 1026 still has its starting 105. A reset would have put 50 into
    // the first, and a stored answer 11.
    EXPECT_EQ(s.settings.Get(1025), 40);
    EXPECT_EQ(s.settings.Get(1026), 105);
}

TEST(EditorProperties, APropertiesClickOnAHairpinOpensItsDialog) {
    PaletteScope palette(MODE_PROPERTIES);
    Staff s;
    CHairpinChunkData* hairpin = s.AddHairpin(CDynamicsChunkData::kCrescendo);
    ASSERT_TRUE(hairpin && !hairpin->GetPieces().empty());
    ASSERT_TRUE(s.editor.SyncCursor());
    // A hairpin is drawn in pieces, and the piece, not the hairpin's data, has the hit rectangle
    // and becomes the hover. The editor has to find its way from the piece back to the data.
    HitRect* hit = s.HitOf(hairpin->GetPieces()[0]);
    ASSERT_NE(hit, nullptr);
    s.host.twoSlider = [](Host::TwoSliderRequest& r) {
        r.value[0] = 30;
        r.value[1] = 90;
        return true;
    };
    // The middle of the hairpin's rectangle (its heights are staff steps in 1/256).
    const ScaledSize point = s.At((hit->left + hit->right) / 2, (hit->top + hit->bottom) / 2 >> 8);
    // The properties click follows the tracking of the same point, and the hover is checked first
    // so that a missed rectangle is not mistaken for a dialog that failed to open.
    s.editor.TrackPoint(point, false, 0);
    ASSERT_NE(s.editor.GetHover(), nullptr);
    ASSERT_EQ(s.editor.GetHover()->chunk, hairpin->GetPieces()[0]);
    EXPECT_TRUE(s.editor.OnPropertiesClick(point));
    EXPECT_EQ(s.host.twoSliders.size(), 1u);
    EXPECT_EQ(hairpin->GetBeginVelocity(), 30);
    EXPECT_EQ(hairpin->GetEndVelocity(), 90);
    EXPECT_EQ(s.Steps(), 1u);
}

TEST(EditorProperties, ANoteHeadsDialogChangesHeadDurationStaccatoAndOrnamentAccidentals) {
    Staff s;
    CStemChunk* chord = s.AddChord(1, 0x1000);
    StemArticulations block = chord->GetArticulations();
    // Staccato and turn decide what the dialog offers: the staccato tab and both ornament
    // accidentals are shown, while the tenuto, accent and fermata tabs stay hidden.
    block.bytes[StemArticulations::kStaccato] = 1;
    block.bytes[StemArticulations::kTurn] = 1;
    chord->SetArticulations(block);
    s.Relayout();
    CNoteChunk* head = chord->GetNotes().front();
    using Request = Host::NoteRequest;
    s.host.note = [](Request& r) {
        r.headShape = 3;
        r.typeIndex = 4;  // an eighth
        r.dots = 1;
        // The 0x80 bit travels with the number: the same combined value must arrive both in the
        // chord's parameter and in setting 1068.
        r.tabs[Request::kStaccato].value = 0x80 | 40;
        r.tabs[Request::kStaccato].changed = true;
        r.tabs[Request::kStaccato].futureFiles = true;
        r.ornament[0] = 128;
        r.ornament[1] = 8;
        return true;
    };
    s.ExpectOneStep([&] { return s.editor.EditNoteProperties(head); }, 44164);
    ASSERT_EQ(s.host.notes.size(), 1u);
    const Request& asked = s.host.notes[0];
    EXPECT_FALSE(asked.rest);
    EXPECT_EQ(asked.headShape, 0);
    EXPECT_EQ(asked.halfBeam, -1);  // a quarter has no half beam
    EXPECT_EQ(asked.typeIndex, 3);
    EXPECT_EQ(asked.dots, 0);
    EXPECT_TRUE(asked.tabs[Request::kStaccato].shown);
    EXPECT_FALSE(asked.tabs[Request::kTenuto].shown);
    EXPECT_FALSE(asked.tabs[Request::kAccents].shown);
    EXPECT_FALSE(asked.tabs[Request::kFermata].shown);
    EXPECT_TRUE(asked.ornamentShown[0] && asked.ornamentShown[1]);
    EXPECT_EQ(s.settings.Get(1068), 0x80 | 40);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_EQ(head->GetHeadShape(), 3);
    // The dialog's list starts one lower than the duration types, so index 4 is type 5, just as
    // the quarter was shown at index 3.
    EXPECT_EQ(chord->GetDurationType(), 5);
    EXPECT_EQ(chord->GetDots(), 1);
    EXPECT_EQ(chord->GetParam(CStemChunk::kParamStaccato), 0x80 | 40);
    EXPECT_EQ(chord->GetArticulations().bytes[StemArticulations::kOrnamentAccidental1], 128);
    EXPECT_EQ(chord->GetArticulations().bytes[StemArticulations::kOrnamentAccidental2], 8);
}

// The time signature stands for a real chunk of the wrong type, and the null pointer for no chunk.
// Both must be refused before a dialog is opened, which the empty list shows.
TEST(EditorProperties, TheNoteDialogOpensOnNothingButAHeadAChordOrARest) {
    Staff s;
    auto* time = dynamic_cast<CTimeSignatureChunk*>(s.Bar(0)->GetTimeSignatureChunk());
    ASSERT_TRUE(time);
    EXPECT_FALSE(s.editor.EditNoteProperties(time));
    EXPECT_FALSE(s.editor.EditNoteProperties(nullptr));
    EXPECT_TRUE(s.host.notes.empty());
}

TEST(EditorProperties, ATimeSignatureTakesTheChosenFraction) {
    Staff s;
    auto* time = dynamic_cast<CTimeSignatureChunk*>(s.Bar(0)->GetTimeSignatureChunk());
    ASSERT_TRUE(time);
    s.host.time = [](Host::TimeSignatureRequest& r) {
        // These checks run inside the dialog call, before the answer overwrites the fields; no
        // stored copy is needed for them.
        EXPECT_EQ(r.numerator, 4);
        EXPECT_EQ(r.denominator, 4);
        EXPECT_FALSE(r.hideCourtesy);
        r.numerator = 7;
        r.denominator = 8;
        r.hideCourtesy = true;
        return true;
    };
    s.ExpectOneStep([&] { return s.editor.EditTimeSignatureProperties(time); }, 44164);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_EQ(time->GetNumerator(), 7);
    EXPECT_EQ(time->GetDenominator(), 8);
    // The request speaks of hiding and the chunk of showing, so the ticked box arrives inverted.
    EXPECT_FALSE(time->ShowsCourtesy());
}

TEST(EditorProperties, ABarlineTakesLayoutVisibilityAndRepeatsOnlyWhereOffered) {
    const struct {
        int kind;
        bool repeatOffered;
    } table[] = {{CBarlineChunk::kSingle, false}, {CBarlineChunk::kRepeatStart, true}};
    for (const auto& r : table) {
        Staff s;
        CBarlineChunk* barline = s.Bar(1)->GetEndBarline();
        ASSERT_TRUE(barline);
        barline->SetParam(CBarlineChunk::kParamKind, r.kind);
        s.Relayout();
        // The same answer is given for both kinds, including a repeat index. The plain barline did
        // not offer the repeat list, so it must ignore that index while still taking the layout
        // and the invisibility.
        s.host.barline = [&](Host::BarlineRequest& request) {
            EXPECT_EQ(request.repeatEnabled, r.repeatOffered);
            request.layout = 2;
            request.invisible = true;
            request.repeatIndex = 3;
            return true;
        };
        s.ExpectOneStep([&] { return s.editor.EditBarlineProperties(barline, false, 0); }, 44164);
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_EQ(barline->GetParam(CBarlineChunk::kParamBreakMark), 2);
        EXPECT_EQ(barline->GetParam(CBarlineChunk::kParamInvisible), 1);
        // The list begins at two repeats, so index 3 is a count of 5. The comparison is written as
        // a truth value because the plain barline merely must not have 5.
        EXPECT_EQ(barline->GetRepeatCount() == 5, r.repeatOffered) << r.kind;
    }
}

// A repeat count the list has no entry for (from a file) is shown unchosen and kept.
TEST(EditorProperties, ARepeatCountWithoutAnEntryIsKept) {
    Staff s;
    CBarlineChunk* barline = s.Bar(1)->GetEndBarline();
    ASSERT_TRUE(barline);
    barline->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRepeatStart);
    barline->SetParam(CBarlineChunk::kParamRepeatCount, 11);
    s.Relayout();
    int shown = 0;
    s.host.barline = [&](Host::BarlineRequest& request) {
        // The index is noted and left alone, so it goes back to the editor as it came. 11 repeats
        // give index 11 - 2 = 9, and the count must still be 11 after the OK.
        shown = request.repeatIndex;
        request.layout = 1;
        return true;
    };
    s.ExpectOneStep([&] { return s.editor.EditBarlineProperties(barline, false, 0); }, 44164);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_EQ(shown, 9);
    EXPECT_EQ(barline->GetRepeatCount(), 11);
    EXPECT_EQ(barline->GetParam(CBarlineChunk::kParamBreakMark), 1);
}

TEST(EditorProperties, ATrillTakesTheLevelMaskedToSixBits) {
    Staff s;
    CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
    direct.Begin(0);
    CTrillChunkData* trill = CreateTrill(direct, s.Measure(0), 0x200, s.Measure(0), 0x6000);
    direct.End();
    ASSERT_TRUE(trill);
    s.Relayout();
    s.host.trill = [](Host::TrillRequest& r) {
        // Sets a bit above the six that count: 0x40 | 9 is 73, and masked with 0x3F it is 9 again.
        // The trill and setting 1030 must both receive the masked value.
        r.level = 0x40 | 9;
        r.futureFiles = true;
        return true;
    };
    s.ExpectOneStep([&] { return s.editor.EditTrillProperties(trill); }, 44107);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_EQ(trill->GetTrillValue(), 9);
    EXPECT_EQ(s.settings.Get(1030), 9);
}

TEST(EditorProperties, OnlyAMetronomeMarkOfTheToolOpensTheTempoDialog) {
    for (bool shown : {true, false}) {
        Staff s;
        auto* mark = s.AddMark(new CTempoMarkChunk(++s.doc.counter), 1, 0x1000);
        // The last argument separates the two cases. With false the edit is refused before the
        // dialog is opened, so there is no request and no step. With true the host's fixed answer
        // of unit 5, one dot and 88 is taken.
        mark->SetTempo(4, 0, 120, shown);
        s.Relayout();
        if (shown) {
            s.ExpectOneStep([&] { return s.editor.EditTempoMarkProperties(mark); }, 44116);
            ASSERT_EQ(s.host.tempos.size(), 1u);
            EXPECT_EQ(s.host.tempos[0].beatUnit, 4);
            EXPECT_EQ(s.host.tempos[0].tempo, 120);
            ASSERT_TRUE(s.undoable.undo.Redo());
            std::int32_t unit = 0, dots = 0, bpm = 0;
            mark->GetTempo(unit, dots, bpm);
            EXPECT_EQ(unit, 5);
            EXPECT_EQ(dots, 1);
            EXPECT_EQ(bpm, 88);
        } else {
            EXPECT_FALSE(s.editor.EditTempoMarkProperties(mark));
            EXPECT_TRUE(s.host.tempos.empty());
            EXPECT_EQ(s.Steps(), 0u);
        }
    }
}

// Two staves of 24 bars on several lines; the lower staff's properties hide it by scope.
struct TwoStaves : layouttest::LaidOut {
    TwoStaves() : LaidOut(2, 24), undoable(*this) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
        score.Paginate(nullptr);
        editor.SetScale(1.0);
    }
    // Staves are counted from 0, from the top.
    CStaff* Lower() const { return grid->GetStaff(1); }
    // Whether each line of the first page shows the lower staff.
    std::vector<bool> Shown() const {
        // Reads the lines as last laid out, one entry per line of the first page. After an edit or
        // an undo the score has to be paginated before this is asked again.
        std::vector<bool> shown;
        for (const auto& line : Page(0)->GetLines()) shown.push_back(line->HasStaff(Lower()));
        return shown;
    }
    // The members are built in this order, and the editor at the end holds pointers to the
    // transaction and the host. Declared last, it is also the first to be destroyed.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    layouttest::Undoable undoable;
    DialogHost host;
    CScoreEditor editor{&score, &undoable.transaction, &host};
};

TEST(EditorProperties, HidingAStaffFollowsTheScopeAndScopeZeroHidesItOnEveryLine) {
    // The second line is clicked: 0 and 1 hide the staff on every line, 2 from the second line
    // on, 3 on the second line only.
    for (int scope = 0; scope <= 3; ++scope) {
        TwoStaves s;
        const std::vector<bool> all = s.Shown();
        ASSERT_GE(all.size(), 3u);
        ASSERT_EQ(all, std::vector<bool>(all.size(), true));
        // The line in the middle of the page is needed to tell the scopes apart: it has a line
        // before it and at least one after it, as the size check above makes sure.
        ScoreLine* line = s.Page(0)->GetLines()[1].get();
        LineStaff* row = line->FindRowOfStaff(s.Lower());
        ASSERT_NE(row, nullptr);
        s.host.staff = [&](Host::StaffRequest& request) {
            EXPECT_EQ(request.show, 1);
            EXPECT_EQ(request.scope, 3);
            EXPECT_EQ(request.measures, 4);
            EXPECT_TRUE(request.lineSpacingEnabled);
            // Visibility has to be switched on for the answer's show and scope to be taken up; the
            // request opens with the staff shown and scope 3.
            request.visibility = true;
            request.show = 0;
            request.scope = scope;
            return true;
        };
        lytest::UndoBytes bytes(s.score);
        EXPECT_TRUE(s.editor.EditStaffProperties(s.Lower(), row, line));
        EXPECT_EQ(s.undoable.undo.UndoCount(), 1u);
        EXPECT_EQ(s.undoable.undo.GetGroup(0)->GetNameId(), 44151);
        // The edit changes the visibility, and the pagination turns it into lines with or without
        // the staff. The same call is needed again after the undo below.
        s.score.Paginate(nullptr);
        // Lines without the staff are lower: the page may hold more of them.
        const std::vector<bool> shown = s.Shown();
        ASSERT_GE(shown.size(), 3u);
        // Filled for the lines from the third on, then the first two are set by hand. Scope 2
        // gives shown, hidden, hidden and so on; scope 3 gives shown, hidden, shown; scopes 0 and
        // 1 give hidden throughout.
        std::vector<bool> expected(shown.size(), scope == 3);
        expected[0] = scope >= 2;
        expected[1] = false;
        EXPECT_EQ(shown, expected) << scope;
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << scope;
        s.score.Paginate(nullptr);
        EXPECT_EQ(s.Shown(), all) << scope;
    }
}

}  // namespace editor_properties_test
