// The operations on the score's own data (its tables, drum set, header and tempo) and on its
// parts, and the drum set itself.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "score/grid_ops.h"
#include "score/score_table_ops.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace {

// A score root that holds the two tables.
struct TableScore : ly::IPathObject, ly::IScoreTables {
    // Both tables are plain members, so a test can prepare them directly and compare them with ==
    // afterwards.
    CETextStyleMgr styles;
    VoiceTable voices{VoiceTable::Empty{}};
    // Counts the calls of SetVoiceTable only; a write straight to voices leaves it as it is.
    int voiceChanges = 0;

    // The path lookups are stubs, since the operations under test are handed the score by pointer
    // and need no path to find it.
    ly::ObjectId GetPathId() const override { return 0; }
    ly::IPathObject* FindPathChild(int, ly::ObjectId) override { return nullptr; }
    ly::IPathObject* GetPathOwner(int) override { return nullptr; }
    const CETextStyleMgr& GetTextStyles() const override { return styles; }
    void SetTextStyles(const CETextStyleMgr& table) override { styles = table; }
    const VoiceTable& GetVoiceTable() const override { return voices; }
    void SetVoiceTable(const VoiceTable& table) override {
        voices = table;
        ++voiceChanges;
    }
};

// A minimal document whose edit score is the table score. Member order matters: the transaction is
// built from pointers to undo and counter, so it is declared last, which makes it the last one
// constructed and the first one destroyed.
struct Doc : ly::IEditDocument {
    Doc() : transaction(this, &undo, &counter) { undo.SetOwner(this); }
    TableScore score;
    std::uint32_t counter = 0;
    CUndoList undo;
    CEditTransaction transaction;
    ly::IPathObject* GetEditScore() override { return &score; }
    ly::IPathObject* GetEditMidi() override { return nullptr; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    std::uint32_t* GetIdCounter() override { return &counter; }
    CUndoList* GetUndoList() override { return &undo; }
    CEditTransaction* GetEditTransaction() override { return &transaction; }
};

}  // namespace

TEST(ScoreTableOps, TextStylesChangeIsUndoneAndRedone) {
    Doc doc;
    CETextStyleMgr edited = doc.score.styles;
    edited.AddRecognitionStyle(10, false);
    edited[0].SetFaceName("Arial");
    // Only the copy has been edited so far, so this is still the table the score started with and
    // the one undo has to bring back.
    const CETextStyleMgr original = doc.score.styles;

    doc.transaction.Begin(44000);
    ASSERT_TRUE(doc.transaction.Add(std::make_unique<COpScoreTextStylesChange>(&doc.score, edited)));
    doc.transaction.End();
    EXPECT_TRUE(doc.score.styles == edited);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_TRUE(doc.score.styles == original);
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_TRUE(doc.score.styles == edited);
}

TEST(ScoreTableOps, VoicesChangeIsUndoneAndRedone) {
    Doc doc;
    // Gives the starting table one entry, so that undo must restore a table with content. It
    // bypasses SetVoiceTable and so does not count in voiceChanges.
    doc.score.voices.AddNew();
    const VoiceTable original = doc.score.voices;
    VoiceTable edited = original;
    // AddNew returns the index of the new entry. The edit differs from the original in entry
    // count, in a name and in the instrument list, so the comparisons cover more than the entries.
    int i = edited.AddNew();
    edited.entries[i].SetName("Flute");
    edited.instrumentList = 3;

    doc.transaction.Begin(44000);
    ASSERT_TRUE(doc.transaction.Add(std::make_unique<COpScoreVoicesChange>(&doc.score, edited)));
    doc.transaction.End();
    EXPECT_TRUE(doc.score.voices == edited);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_TRUE(doc.score.voices == original);
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_TRUE(doc.score.voices == edited);
    // One call each for the edit, the undo and the redo: every direction goes through
    // SetVoiceTable instead of changing the table in place.
    EXPECT_EQ(doc.score.voiceChanges, 3);
}

TEST(ScoreTableOps, ScoreWithoutTablesFails) {
    // Is a path object but does not implement IScoreTables, so the operation has a score and still
    // finds no tables to change.
    struct Bare : ly::IPathObject {
        ly::ObjectId GetPathId() const override { return 0; }
        ly::IPathObject* FindPathChild(int, ly::ObjectId) override { return nullptr; }
        ly::IPathObject* GetPathOwner(int) override { return nullptr; }
    } bare;
    COpScoreTextStylesChange styles(&bare, CETextStyleMgr());
    EXPECT_FALSE(styles.Execute());
    // The voices operation is given no score at all. Building it must still work, and the failure
    // is reported by Execute.
    COpScoreVoicesChange voices(nullptr, VoiceTable(VoiceTable::Empty{}));
    EXPECT_FALSE(voices.Execute());
}

namespace {

using gridtest::Bytes;
using gridtest::Grid;

// A score of one part with an undo history.
struct WithHistory {
    // The transaction takes its id counter from the grid's document and records into undo. Both
    // are declared before txn and so outlive it.
    WithHistory() : txn(&g.doc, &undo, &g.doc.counter) {}
    Grid g{1, 1};
    CUndoList undo;
    CEditTransaction txn;
};

TEST(ScoreDrumSet, KeysOfTheStaffSteps) {
    // The entry is the step minus 0x87FF8, the step 8 below the bottom line. For 0x88004 that
    // gives 12. Only entries 0 to 24 exist, so 0x87FF7 (entry -1) and 0x88011 (entry 25) yield key
    // 0.
    const struct {
        std::int32_t step;
        int key;
    } table[] = {
        {0x88000, 46},  // the bottom line: entry 8
        {0x87FF8, 36},  // 8 steps below it: entry 0
        {0x87FFC, 35},  // entry 4
        {0x88004, 49},  // the middle line: entry 12
        {0x88010, 81},  // 16 steps above the bottom line: entry 24
        {0x87FF7, 0},   // below the set
        {0x88011, 0},   // 17 above the bottom line
    };
    // Left as constructed, so the keys in the table are the default ones.
    const ScoreDrumSet drums;
    for (const auto& row : table) EXPECT_EQ(drums.KeyForStep(row.step), row.key) << std::hex << row.step;
}

TEST(ScoreDrumSet, TheScoreRecordKeepsAModifiedSet) {
    gridtest::Document doc;
    CScore score;
    score.SetDocument(&doc);
    // Each entry gets a different value, from 100 down to 76, so an entry that is swapped, shifted
    // or dropped shows up in the bytes.
    for (int i = 0; i < ScoreDrumSet::kEntries; ++i) score.GetDrumSet().keys[i] = std::uint8_t(100 - i);
    // Written as 25 single bytes in entry order.
    RecordWriter set;
    score.GetDrumSet().Write(set);
    Bytes expected;
    for (int i = 0; i < 25; ++i) expected.push_back(std::uint8_t(100 - i));
    EXPECT_EQ(Bytes(set.GetBuffer(), set.GetBuffer() + set.GetLength()), expected);

    RecordWriter w;
    score.SaveBody(w);
    // The record is read into a second score with its own document, so nothing can be carried over
    // from the first except through the bytes.
    gridtest::Document other;
    CScore back;
    back.SetDocument(&other);
    RecordReader r(w, &other);
    back.LoadBody(r);
    EXPECT_FALSE(r.HasError());
    EXPECT_EQ(back.GetDrumSet(), score.GetDrumSet());
    // Step 0x88000 is entry 8, which was set to 100 - 8 = 92.
    EXPECT_EQ(back.GetDrumSet().KeyForStep(0x88000), 92);
    // Saving the loaded score must give the same bytes again, which checks the whole body and not
    // just the drum set.
    RecordWriter again;
    back.SaveBody(again);
    EXPECT_EQ(Bytes(again.GetBuffer(), again.GetBuffer() + again.GetLength()),
              Bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength()));
}

TEST(ScoreWideOps, ChangingTheDrumSetIsOneNamedStep) {
    WithHistory e;
    ScoreDrumSet drums;
    // Entry 8 is the key for step 0x88000, 46 by default, and entry 24 the one for step 0x88010,
    // 81 by default. Both are looked up again after the undo.
    drums.keys[8] = 38;
    drums.keys[24] = 0;
    // Must be constructed before the change; Edited, Undone and Redone are then asked in that
    // order, each right after its step.
    lytest::UndoBytes bytes(e.g.score);
    // No Begin or End is needed around this call: it leaves one finished group in the undo list,
    // already carrying its name.
    e.g.score.ChangeDrumSet(e.txn, drums);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(e.undo.GetGroupCount(), 1u);
    EXPECT_EQ(e.undo.GetGroup(0)->GetNameId(), 44160);
    EXPECT_EQ(e.g.score.GetDrumSet().KeyForStep(0x88000), 38);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_EQ(e.g.score.GetDrumSet().KeyForStep(0x88000), 46);
    EXPECT_EQ(e.g.score.GetDrumSet().KeyForStep(0x88010), 81);
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
    EXPECT_EQ(e.g.score.GetDrumSet(), drums);
}

TEST(ScoreWideOps, TitleAndComposerAreUndone) {
    WithHistory e;
    e.g.score.SetTitle("Old");
    e.g.score.SetComposer("Someone");
    lytest::UndoBytes bytes(e.g.score);
    // Here the operation is added by hand, so the test opens and closes the group itself.
    e.txn.Begin(COpScoreTitleComposer::kName);
    ASSERT_TRUE(e.txn.Add(std::make_unique<COpScoreTitleComposer>(&e.g.score, "Sonata", "Anon")));
    e.txn.End();
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(e.g.score.GetTitle(), "Sonata");
    EXPECT_EQ(e.g.score.GetComposer(), "Anon");
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_EQ(e.g.score.GetTitle(), "Old");
    EXPECT_EQ(e.g.score.GetComposer(), "Someone");
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_TRUE(bytes.Redone());

    // The inverse exchanges the strings: its own inverse sets the new ones again, whatever the
    // score holds by then.
    COpScoreTitleComposer op(&e.g.score, "T", "C");
    // Changed between building the operation and asking for its inverse. The inverse still gives
    // "Sonata", which shows that the old strings are taken at construction and not in
    // CreateInverse.
    e.g.score.SetTitle("Elsewhere");
    std::unique_ptr<COperation> inverse = op.CreateInverse();
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(e.g.score.GetTitle(), "Sonata");
    EXPECT_EQ(e.g.score.GetComposer(), "Anon");
    ASSERT_TRUE(inverse->CreateInverse()->Execute());
    EXPECT_EQ(e.g.score.GetTitle(), "T");
    EXPECT_EQ(e.g.score.GetComposer(), "C");
}

// Two tempo changes undone one by one go back to the first tempo; redone, both return in order.
TEST(ScoreWideOps, TwoTempoChangesUndoneAndRedone) {
    WithHistory e;
    // Holds the saved score after 0, 1 and 2 tempo changes, so an index into it is the number of
    // changes in force.
    std::vector<Bytes> files{lytest::SaveScore(e.g.score)};
    e.g.score.SetDefaultTempo(e.txn, 2, 0, 40);
    files.push_back(lytest::SaveScore(e.g.score));
    e.g.score.SetDefaultTempo(e.txn, 8, 1, 50);
    files.push_back(lytest::SaveScore(e.g.score));
    // Each SetDefaultTempo call makes a group of its own, which is what lets the two be undone
    // separately.
    ASSERT_EQ(e.undo.GetGroupCount(), 2u);
    // Each row is one undo or redo, the tempo expected after it and the saved file to match. The
    // rows build on each other: two undos go from file 2 to 1 to 0, two redos back to 2.
    const struct {
        bool undo;
        std::array<std::int32_t, 3> tempo;
        int file;
    } steps[] = {
        {true, {2, 0, 40}, 1},
        {true, {4, 0, 120}, 0},
        {false, {2, 0, 40}, 1},
        {false, {8, 1, 50}, 2},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(step.undo ? e.undo.Undo() : e.undo.Redo());
        std::array<std::int32_t, 3> tempo{};
        e.g.score.GetDefaultTempo(tempo[0], tempo[1], tempo[2]);
        EXPECT_EQ(tempo, step.tempo);
        EXPECT_EQ(lytest::Differences(files[std::size_t(step.file)], lytest::SaveScore(e.g.score)), "");
    }
}

// The score-wide changes act on the score they were made for, whatever score the transaction's
// document edits.
TEST(ScoreWideOps, TheScoreTheyWereMadeForIsTheOneChanged) {
    Grid mine(1, 1), other(1, 1);
    // Runs on the other score's document and without an undo list, so a change that followed the
    // transaction's document would land in the wrong score.
    CEditTransaction txn(&other.doc, nullptr, &other.doc.counter);
    ScoreDrumSet drums;
    drums.keys[0] = 99;
    txn.Begin(1);
    ASSERT_TRUE(txn.Add(std::make_unique<COpScoreDrumSet>(&mine.score, drums)));
    ASSERT_TRUE(txn.Add(std::make_unique<COpScoreTitleComposer>(&mine.score, "Mine", "")));
    ASSERT_TRUE(txn.Add(std::make_unique<COpScoreDefaultTempo>(&mine.score, 4, 0, 90)));
    txn.End();
    EXPECT_EQ(mine.score.GetDrumSet().keys[0], 99);
    EXPECT_EQ(mine.score.GetTitle(), "Mine");
    EXPECT_EQ(mine.score.GetDefaultQuarterBpm(), 90);
    // The other score keeps its defaults: key 36 in entry 0, no title and 120 quarters a minute.
    EXPECT_EQ(other.score.GetDrumSet().keys[0], 36);
    EXPECT_EQ(other.score.GetTitle(), "");
    EXPECT_EQ(other.score.GetDefaultQuarterBpm(), 120);
}

// A part is deleted only where it was recorded, and inserted only at an index up to the part
// count and with an id no part has.
TEST(PartOps, DeletionAndInsertionAreRefusedWhereTheyDoNotFit) {
    // Says what is done to the score between recording a deletion and executing it; kInsert rows
    // test an insertion instead.
    enum Setup { kAsRecorded, kAnotherPartThere, kBeyondTheParts, kInsert };
    const struct {
        const char* name;
        Setup setup;
        int index;   // of an insertion
        bool fresh;  // the inserted part's id is not in use
        bool done;
    } table[] = {
        {"delete the recorded part", kAsRecorded, 0, true, true},
        {"delete where another part now stands", kAnotherPartThere, 0, true, false},
        {"delete beyond the parts", kBeyondTheParts, 0, true, false},
        {"insert at the end", kInsert, 2, true, true},
        {"insert first", kInsert, 0, true, true},
        {"insert beyond the count", kInsert, 3, true, false},
        {"insert before the first", kInsert, -1, true, false},
        {"insert with an id in use", kInsert, 1, false, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Grid g(1, 1);
        // Two parts: the grid's and part 900 at index 1.
        CPart* second = g.score.CreatePart(1, 900, 901, 902, 903, 904, 905);
        ASSERT_NE(second, nullptr);
        std::unique_ptr<CScoreAtomOperation> op;
        if (row.setup == kInsert) {
            // The first id is the part's own. With 900 it collides with the second part, while the
            // other five stay unused, so the part id alone causes the refusal.
            const std::uint32_t ids[6] = {row.fresh ? 800u : 900u, 801, 802, 803, 804, 805};
            op = std::make_unique<COpPartIns>(row.index, ids);
            // The insertion is built from an index and ids only, so it must be given its score
            // before Execute.
            op->SetScore(&g.score);
        } else {
            // Recorded for part 900 at index 1.
            op = std::make_unique<COpPartDel>(second);
            // Pushes part 900 on to index 2. It is still in the score, but index 1 now holds part
            // 700, so the deletion must refuse rather than remove the wrong part.
            if (row.setup == kAnotherPartThere) g.score.CreatePart(1, 700, 701, 702, 703, 704, 705);
            // Leaves part 900 alone at index 0, so the recorded index 1 lies past the end.
            if (row.setup == kBeyondTheParts) g.score.RemovePartAt(0);
        }
        // Taken after the setup, so that only what Execute does is compared.
        const Bytes before = lytest::SaveScore(g.score);
        const int count = g.score.GetPartCount();
        EXPECT_EQ(op->Execute(), row.done);
        // A refusal must leave no trace: same part count and the same saved bytes.
        if (!row.done) {
            EXPECT_EQ(g.score.GetPartCount(), count);
            EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(g.score)), "");
        } else if (row.setup == kInsert) {
            ASSERT_EQ(g.score.GetPartCount(), count + 1);
            EXPECT_EQ(g.score.GetPart(row.index)->GetObjectId(), 800u);
        } else {
            ASSERT_EQ(g.score.GetPartCount(), count - 1);
            EXPECT_EQ(g.score.FindPartById(900), nullptr);
        }
    }
}

// Undoing a part's deletion puts it back at its index with the ids of the part, its first staff
// and its first bar.
TEST(PartOps, UndoingADeletionKeepsTheIds) {
    WithHistory e;
    CPart* second = e.g.score.CreatePart(1, 900, 901, 902, 903, 904, 905);
    ASSERT_NE(second, nullptr);
    // A part behind the deleted one. It moves down to index 1 on deletion and must be back at 2
    // after the undo, which appending the restored part at the end would not achieve.
    e.g.score.CreatePart(2, 700, 701, 702, 703, 704, 705);
    lytest::UndoBytes bytes(e.g.score);
    e.g.score.RemovePart(second, e.txn);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(e.g.score.GetPartCount(), 2);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_EQ(e.g.score.GetPartCount(), 3);
    // Fetched anew from its index, since the deletion may not leave the earlier pointer usable.
    CPart* back = e.g.score.GetPart(1);
    EXPECT_EQ(back->GetObjectId(), 900u);
    EXPECT_EQ(back->GetGrid()->GetStaff(0)->GetObjectId(), 901u);
    EXPECT_EQ(back->GetGrid()->GetSystem(0)->GetObjectId(), 902u);
    EXPECT_EQ(e.g.score.GetPart(2)->GetObjectId(), 700u);
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
    EXPECT_EQ(e.g.score.FindPartById(900), nullptr);
}

}  // namespace
