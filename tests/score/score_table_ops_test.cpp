// The operations that replace a score's text-style table or voice table.
#include <gtest/gtest.h>

#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "score/score_table_ops.h"

namespace {

// A score root that holds the two tables.
struct TableScore : ly::IPathObject, ly::IScoreTables {
    CETextStyleMgr styles;
    VoiceTable voices{VoiceTable::Empty{}};
    int voiceChanges = 0;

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
    doc.score.voices.AddNew();
    const VoiceTable original = doc.score.voices;
    VoiceTable edited = original;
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
    EXPECT_EQ(doc.score.voiceChanges, 3);
}

TEST(ScoreTableOps, ScoreWithoutTablesFails) {
    struct Bare : ly::IPathObject {
        ly::ObjectId GetPathId() const override { return 0; }
        ly::IPathObject* FindPathChild(int, ly::ObjectId) override { return nullptr; }
        ly::IPathObject* GetPathOwner(int) override { return nullptr; }
    } bare;
    COpScoreTextStylesChange styles(&bare, CETextStyleMgr());
    EXPECT_FALSE(styles.Execute());
    COpScoreVoicesChange voices(nullptr, VoiceTable(VoiceTable::Empty{}));
    EXPECT_FALSE(voices.Execute());
}
