// The score clipboard on the whole score of the round-trip test: copies keep only what is
// selected and nothing of their source, pastes of bars, at a position and onto a staff are one
// undo step each, and the pasted music saves to the records it was copied from.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "score/score_clipboard.h"
#include "score/selection_seams.h"
#include "symbols/text_chunk.h"
#include "tests/wholescore/edited_score.h"

namespace score_clipboard_test {

using namespace edited;

struct Marker : ly::IScoreSelection {
    void AddObject(CScoreObject* object) override { object->Select(); }
    // As the editor's selection does: a measure taken whole gives every chunk of it.
    void AddMeasure(CMeasure* measure) override { measure->SetWholeSelected(); }
};

// Nothing of SCORE is selected (the measures are not among a part's collected objects).
void ClearSelection(CScore& score) {
    for (int p = 0; p < score.GetPartCount(); ++p) {
        ObjectList all;
        score.GetPart(p)->CollectObjects(all);
        for (CSystem* bar : score.GetPart(p)->GetGrid()->GetSystems())
            for (CMeasure* measure : bar->GetMeasures())
                if (measure) all.push_back(measure);
        for (CScoreObject* object : all) {
            object->Deselect();
            if (auto* measure = dynamic_cast<CMeasure*>(object)) measure->ClearWholeSelected();
        }
    }
}

struct Spanned : Edited {
    Spanned() {
        wholescore::BuildSpans(grid);
        ClearSelection(Score());
        // The prompt is only asked for where a test says so.
        clipboard.SetPasteMode(false);
    }
    CScoreClipboard clipboard;
};

// Selects bars FIRST..LAST of the staves STAVES of PART (their spanning symbols come along).
void Select(CPart* part, int first, int last, const std::vector<int>& staves) {
    Marker marker;
    for (int s : staves) part->SelectBars(marker, first, last, s);
}

// The records of a copied fragment but those of its part and staves (which name where the
// music sits, not what it is), and without what a paste leaves behind on purpose:
// - the staves' track names: a copy never selects one, the fragment's staff names its track in
//   its first bar, and a paste leaves the target staff's own;
// - where the symbols were recognised on the scanned pages: a pasted copy was not read there.
// The fragment is numbered afresh, in the clipboard's order.
std::vector<std::string> MusicRecords(CScoreClipboard& clipboard) {
    CSystemManager* fragment = clipboard.GetPart()->GetGrid();
    for (CStaff* staff : fragment->GetStaves())
        while (CMetaEvChunk* name = staff->FindTrackNameEvent())
            name->DetachFromMeasure(name->GetMeasure(), true, nullptr);
    ObjectList all;
    clipboard.GetPart()->CollectObjects(all);
    for (CSystem* bar : fragment->GetSystems())
        for (CMeasure* measure : bar->GetMeasures())
            if (measure) all.push_back(measure);
    for (CScoreObject* object : all) {
        if (auto* head = dynamic_cast<CNoteChunk*>(object)) head->SetImageRegion(ImageRegion());
        if (auto* symbol = dynamic_cast<CDurationChunk*>(object)) symbol->SetImageRegion(ImageRegion());
        if (auto* measure = dynamic_cast<CMeasure*>(object)) measure->SetImageRegion(ImageRegion());
    }
    std::uint32_t counter = 0;
    AssignFreshIds(all, counter);
    RecordWriter writer;
    clipboard.GetPart()->SaveRecord(writer, false);
    lytest::FileBytes file(6, 0);
    const lytest::FileBytes body = lytest::Written(writer);
    file.insert(file.end(), body.begin(), body.end());
    std::vector<std::string> records;
    for (const std::string& r : lytest::Records(file))
        if (r.compare(0, 4, "part") != 0 && r.compare(0, 4, "staf") != 0) records.push_back(r);
    return records;
}

// The staves of TARGET that the fragment's staves were pasted onto, top down.
std::vector<int> PastedStaves(CScoreClipboard& clipboard, CSystemManager& target) {
    std::set<int> staves;
    for (CStaff* staff : clipboard.GetPart()->GetGrid()->GetStaves()) {
        CScoreObject* onto = clipboard.GetAssociations().FindPastedObject(staff->GetObjectId());
        bool found = false;
        for (int i = 0; i < target.GetStaffCount(); ++i)
            if (static_cast<CScoreObject*>(target.GetStaff(i)) == onto) {
                staves.insert(i);
                found = true;
            }
        if (!found) ADD_FAILURE() << "staff " << staff->GetObjectId() << " was not pasted";
    }
    return {staves.begin(), staves.end()};
}

// ---------------------------------------------------------------- copying

// Bar 1 of both hands: the bars around it, empty in the copy, are dropped, and so is the ossia
// staff, which holds nothing selected; the clefs in force come along.
TEST(ScoreClipboard, ACopyDropsEmptyEdgeBarsAndStaves) {
    Spanned e;
    for (int s : {1, 2}) e.M(e.Piano(), s, 1)->SetWholeSelected();
    ASSERT_EQ(CScoreClipboard::CountSelectedParts(e.Score()), 1);
    ASSERT_TRUE(e.clipboard.CopySelection(*e.Piano(), true, true));
    CSystemManager* fragment = e.clipboard.GetPart()->GetGrid();
    EXPECT_EQ(fragment->GetSystemCount(), 1);
    ASSERT_EQ(fragment->GetStaffCount(), 2);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        CMeasure* copied = fragment->GetStaff(s)->GetMeasureAt(0);
        CMeasure* source = e.M(e.Piano(), s + 1, 1);
        ASSERT_NE(copied->GetStartClef(), nullptr);
        EXPECT_EQ(static_cast<CClefChunk*>(copied->GetStartClef())->GetKind(),
                  static_cast<CClefChunk*>(source->GetStartClef())->GetKind());
    }
    // Nothing selected: nothing copied, and the clipboard is empty.
    Spanned other;
    EXPECT_FALSE(other.clipboard.CopySelection(*other.Flute(), true, true));
    EXPECT_TRUE(other.clipboard.IsEmpty());
}

// One staff of the selection, and a multi-measure rest of the fragment made single bars.
TEST(ScoreClipboard, CopyObjectsKeepsOneStaffAndMultiRestsExpand) {
    Spanned e;
    Select(e.Piano(), 0, 3, {0, 1, 2});
    ASSERT_TRUE(e.clipboard.CopyObjects(*e.Piano(), false, 2));
    CSystemManager* fragment = e.clipboard.GetPart()->GetGrid();
    ASSERT_EQ(fragment->GetStaffCount(), 1);
    EXPECT_EQ(fragment->GetStaff(0)->GetTemplateIndex(), e.Staff(e.Piano(), 2)->GetTemplateIndex());
    ASSERT_EQ(fragment->GetSystemCount(), 4);
    EXPECT_EQ(fragment->GetSystem(3)->GetMultiRestCount(), 3);
    e.clipboard.ExpandMultiRests();
    EXPECT_EQ(fragment->GetSystemCount(), 6);
}

// ---------------------------------------------------------------- pasting bars

struct BarPaste {
    const char* name;
    bool otherScore;
    int part;  // 0 piano, 1 flute
    bool replace;
};

// Four bars of both hands, with every symbol kind of the whole score, pasted as new bars into
// another score's flute, as new bars after the piano's own and over the piano's own bars: one
// undo step that gives back the file, and the pasted bars copy back to the records copied.
TEST(ScoreClipboard, PastedBarsSaveToTheRecordsTheyWereCopiedFrom) {
    const BarPaste cases[] = {
        {"into another score", true, 0, false},
        {"after the bars of the same score", false, 0, false},
        {"over the bars of the same score", false, 0, true},
    };
    for (const BarPaste& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_unique<Spanned>();
        Select(source->Piano(), 0, 3, {1, 2});
        ASSERT_TRUE(source->clipboard.CopySelection(*source->Piano(), true, true));
        CScoreClipboard& clipboard = source->clipboard;
        const std::vector<std::string> copied = MusicRecords(clipboard);
        ASSERT_GT(copied.size(), 20u);

        std::unique_ptr<Spanned> other = c.otherScore ? std::make_unique<Spanned>() : nullptr;
        Spanned& target = other ? *other : *source;
        CSystemManager& grid = *target.Score().GetPart(c.part)->GetGrid();
        const int at = c.replace ? 0 : grid.GetSystemCount();
        clipboard.GetOptions().insertNewBars = c.replace ? 0 : 1;
        std::vector<int> staves;
        ExpectUndoRedoBytes(target, [&](Edited& x) {
            ASSERT_TRUE(clipboard.PasteBars(grid, at, x.txn, c.replace));
            staves = PastedStaves(clipboard, grid);
        });
        ASSERT_TRUE(target.undo.Redo());
        EXPECT_EQ(target.undo.GetGroupCount(), 1u);

        CScoreClipboard back;
        ClearSelection(target.Score());
        Select(target.Score().GetPart(c.part), at, at + 3, staves);
        ASSERT_TRUE(back.CopySelection(*target.Score().GetPart(c.part), true, true));
        EXPECT_EQ(lytest::Differences(copied, MusicRecords(back)), "");
    }
}

// The clipboard of a closed score pastes all the same: the copy holds no pointer into it.
TEST(ScoreClipboard, TheCopyOutlivesItsSource) {
    CScoreClipboard clipboard;
    clipboard.SetPasteMode(false);
    std::vector<std::string> copied;
    {
        Spanned source;
        Select(source.Piano(), 0, 3, {1, 2});
        ASSERT_TRUE(clipboard.CopySelection(*source.Piano(), true, true));
        copied = MusicRecords(clipboard);
    }
    Spanned target;
    CSystemManager& grid = *target.Piano()->GetGrid();
    clipboard.GetOptions().insertNewBars = 1;
    std::vector<int> staves;
    ExpectUndoRedoBytes(target, [&](Edited& x) {
        ASSERT_TRUE(clipboard.PasteBars(grid, 4, x.txn, false));
        staves = PastedStaves(clipboard, grid);
    });
    ASSERT_TRUE(target.undo.Redo());
    CScoreClipboard back;
    ClearSelection(target.Score());
    Select(target.Piano(), 4, 7, staves);
    ASSERT_TRUE(back.CopySelection(*target.Piano(), true, true));
    EXPECT_EQ(lytest::Differences(copied, MusicRecords(back)), "");
}

// The options prompt: asked only in the paste mode and while the program setting says so; a
// cancelled prompt pastes nothing and records no step.
TEST(ScoreClipboard, ThePromptDecidesABarPaste) {
    struct Row {
        bool mode;
        bool setting;
        bool answer;
        bool asked;
        bool pasted;
    };
    const Row rows[] = {
        {true, true, true, true, true},
        {true, true, false, true, false},
        {true, false, false, false, true},
        {false, true, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << r.setting << r.answer);
        Spanned e;
        Select(e.Piano(), 0, 3, {1, 2});
        ASSERT_TRUE(e.clipboard.CopySelection(*e.Piano(), true, true));
        e.clipboard.SetPasteMode(r.mode);
        IPropertiesOwner settings;
        settings.NewPreferenceSet();
        settings.AddBoolItem(CScoreClipboard::kShowDialogSetting, false, r.setting);
        ly::ScopedService<ly::ProgramSettingsService> program(&settings);
        bool asked = false;
        ly::ScopedService<ly::PasteOptionsPromptService> prompt([&](CScoreClipboard&) {
            asked = true;
            return r.answer;
        });
        const int bars = e.Flute()->GetGrid()->GetSystemCount();
        EXPECT_EQ(e.clipboard.PasteBars(*e.Flute()->GetGrid(), bars, e.txn, false), r.pasted);
        EXPECT_EQ(asked, r.asked);
        EXPECT_EQ(e.undo.GetGroupCount(), r.pasted ? 1u : 0u);
    }
}

// A fragment whose voices the target has adds none; a voice or a text style that nothing pasted
// uses is not kept.
TEST(ScoreClipboard, OnlyTheVoicesAndStylesThePasteUsesAreKept) {
    Spanned e;
    VoiceTable& voices = e.Score().GetVoiceTable();
    voices.entries[voices.count] = voices.entries[1];
    voices.entries[voices.count].SetName("Unused");
    ++voices.count;
    tagETextStyle unused;
    unused.SetName("Unused");
    e.Score().GetTextStyles().Add(unused);
    Select(e.Piano(), 0, 3, {1, 2});
    ASSERT_TRUE(e.clipboard.CopySelection(*e.Piano(), true, true));

    Spanned target;
    const int voiceCount = target.Score().GetVoiceTable().count;
    const int styleCount = target.Score().GetTextStyles().GetSize();
    CSystemManager& grid = *target.Piano()->GetGrid();
    e.clipboard.GetOptions().insertNewBars = 1;
    ExpectUndoRedoBytes(target, [&](Edited& x) { e.clipboard.PasteBars(grid, 4, x.txn, false); });
    ASSERT_TRUE(target.undo.Redo());
    EXPECT_EQ(target.Score().GetVoiceTable().count, voiceCount);
    EXPECT_EQ(target.Score().GetTextStyles().GetSize(), styleCount);
}

// ---------------------------------------------------------------- pasting at a position

// A fragment whose first music lies at half a bar, pasted at a quarter or at five eighths:
// every chunk moves by the difference; with replace the target's chunks under the fragment go
// first, and those before the paste point stay, also when the fragment comes from the first bar,
// where the staff names its track at 0.
TEST(ScoreClipboard, APasteAtAPositionPutsTheFirstMusicThere) {
    const struct {
        int fromBar, intoStaff, intoBar;
        std::int32_t at;
    } table[] = {{1, 2, 3, 0x2000}, {0, 1, 1, 0x5000}};
    for (const auto& row : table)
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "bar " << row.fromBar << " at " << row.at << " replace " << replace);
            Spanned e;
            CMeasure* from = e.M(e.Piano(), 1, row.fromBar);
            std::vector<std::int32_t> positions;
            for (CMeasureChunk* chunk : from->GetChunks())
                if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
                    slice && chunk->GetPosition() >= 0x4000) {
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (CChunk* voice = slice->GetVoiceChunk(slot)) voice->Select();
                    positions.push_back(chunk->GetPosition());
                }
            ASSERT_FALSE(positions.empty());
            const std::int32_t shift = row.at - positions.front();
            ASSERT_TRUE(e.clipboard.CopySelection(*e.Piano(), true, true));

            CMeasure* into = e.M(e.Piano(), row.intoStaff, row.intoBar);
            std::vector<std::int32_t> kept;
            for (CMeasureChunk* chunk : into->GetChunks())
                if (dynamic_cast<CVerticalEventChunk*>(chunk) &&
                    (!replace || chunk->GetPosition() < row.at ||
                     chunk->GetPosition() > positions.back() + shift))
                    kept.push_back(chunk->GetPosition());
            // Music before the paste point, which a replace keeps.
            ASSERT_TRUE(std::any_of(kept.begin(), kept.end(), [&](std::int32_t p) { return p < row.at; }));
            ExpectUndoRedoBytes(e, [&](Edited& x) {
                ASSERT_TRUE(e.clipboard.PasteAtPosition(*into, row.at, x.txn, replace));
            });
            ASSERT_TRUE(e.undo.Redo());
            std::multiset<std::int32_t> expected(kept.begin(), kept.end());
            for (std::int32_t p : positions) expected.insert(p + shift);
            std::multiset<std::int32_t> found;
            for (CMeasureChunk* chunk : into->GetChunks())
                if (dynamic_cast<CVerticalEventChunk*>(chunk)) found.insert(chunk->GetPosition());
            EXPECT_EQ(found, expected);
        }
}

}  // namespace score_clipboard_test
