// The undo history: cursor, counts, several steps at once, autosave ticks, drop-down rows.
#include <gtest/gtest.h>

#include <map>

#include "tests/operations/test_model.h"

using namespace optest;

namespace {

// A group member that counts how often it ran and was destroyed.
struct Counters {
    int done = 0;
    int undone = 0;
    int destroyed = 0;
};

// Execute counts a forward run as done and an inverse run as undone, so a test can tell which way
// the history moved by reading the two totals.
class COpCount : public COperation {
public:
    COpCount(Counters* c, bool inverse = false) : m_c(c), m_inverse(inverse) {}
    ~COpCount() override {
        // Only forward operations count here, so destroying the inverse that an undo runs leaves
        // the total alone.
        if (!m_inverse) ++m_c->destroyed;
    }
    bool Execute() override {
        ++(m_inverse ? m_c->undone : m_c->done);
        return true;
    }
    // The inverse shares the same counters and flips the flag, so inverting twice gives a forward
    // operation again.
    std::unique_ptr<COperation> CreateInverse() override {
        return std::make_unique<COpCount>(m_c, !m_inverse);
    }

private:
    // Not owned; Execute and the destructor both write through it.
    Counters* m_c;
    bool m_inverse;
};

// One member per group, so undoing or redoing the step moves its counter by exactly one.
std::unique_ptr<CMultiOperation> Group(int nameId, Counters* c) {
    auto g = std::make_unique<CMultiOperation>(nameId);
    g->Add(std::make_unique<COpCount>(c));
    return g;
}

struct ListBox : ly::IDropDownList {
    std::vector<std::string> rows;
    void ResetContent() override { rows.clear(); }
    void AddString(const std::string& text) override { rows.push_back(text); }
};

const std::map<int, std::string> kNames = {{44000, "Show / hide measure"}, {44093, "Paste"}, {44183, "Cut"}};

// On an unknown id the text is left as it was, so a caller that reuses one string for several rows
// must clear it itself.
bool Lookup(std::int32_t id, std::string& text) {
    auto it = kNames.find(id);
    if (it == kNames.end()) return false;
    text = it->second;
    return true;
}

TEST(UndoList, NewHistoryIsEmpty) {
    CUndoList list;
    EXPECT_FALSE(list.CanUndo());
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(list.UndoCount(), 0u);
    EXPECT_EQ(list.RedoCount(), 0u);
    EXPECT_FALSE(list.Undo());
    EXPECT_FALSE(list.Redo());
}

TEST(UndoList, PushUndoRedoCountsAndDropDowns) {
    Counters a, b;
    CUndoList list;
    list.Push(Group(44000, &a));
    list.Push(Group(44093, &b));
    EXPECT_EQ(list.UndoCount(), 2u);
    EXPECT_EQ(list.RedoCount(), 0u);
    ASSERT_TRUE(list.Undo());
    // The newest group is undone first, which leaves the cursor between the two: one step to undo,
    // one to redo.
    EXPECT_EQ(b.undone, 1);
    EXPECT_EQ(list.UndoCount(), 1u);
    EXPECT_EQ(list.RedoCount(), 1u);
    ListBox box;
    list.FillDropDown(box, CUndoList::kUndoCommand, Lookup);
    EXPECT_EQ(box.rows, (std::vector<std::string>{"Show / hide measure"}));
    list.FillDropDown(box, CUndoList::kRedoCommand, Lookup);
    EXPECT_EQ(box.rows, (std::vector<std::string>{"Paste"}));
    // An id that is neither command still empties the list, so the "Paste" row from the previous
    // fill must not survive.
    list.FillDropDown(box, 12345, Lookup);
    EXPECT_TRUE(box.rows.empty());
    ASSERT_TRUE(list.Redo());
    // The total is 1 and not 2 because Push only records a group; its operations run on Undo and
    // Redo.
    EXPECT_EQ(b.done, 1);
    EXPECT_FALSE(list.Redo());
}

TEST(UndoList, PushAfterUndoDropsTheRedoTail) {
    Counters a, b, c;
    CUndoList list;
    list.Push(Group(44000, &a));
    list.Push(Group(44093, &b));
    list.Undo();
    list.Push(Group(44183, &c));
    // Pushing with the cursor before the second group destroys that group at once, and the new one
    // takes index 1.
    EXPECT_EQ(b.destroyed, 1);
    ASSERT_EQ(list.GetGroupCount(), 2u);
    EXPECT_EQ(list.GetGroup(0)->GetNameId(), 44000);
    EXPECT_EQ(list.GetGroup(1)->GetNameId(), 44183);
    EXPECT_EQ(list.UndoCount(), 2u);
    EXPECT_FALSE(list.CanRedo());
}

TEST(UndoList, SeveralStepsAtOnce) {
    Counters c[5];
    CUndoList list;
    for (auto& x : c) list.Push(Group(44000, &x));
    // Row n of the undo drop-down takes n + 1 steps.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.Undo());
    // The three undos took c[4], c[3] and c[2], so c[0] and c[1] remain.
    EXPECT_EQ(list.UndoCount(), 2u);
    EXPECT_EQ(c[4].undone + c[3].undone + c[2].undone, 3);
    EXPECT_EQ(c[1].undone, 0);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(list.Redo());
    // Redo goes forward from the cursor: c[2], then c[3], leaving only c[4] to redo.
    EXPECT_EQ(c[2].done + c[3].done, 2);
    EXPECT_EQ(c[4].done, 0);
    EXPECT_EQ(list.RedoCount(), 1u);
    // Four groups lie before the cursor (2 left by the undos plus 2 redone), so these calls use
    // them all up.
    for (int i = 0; i < 4; ++i) list.Undo();
    EXPECT_FALSE(list.Undo());  // past the first group
}

TEST(UndoList, EveryActionThatActsIsCountedForAutosave) {
    Document doc;
    Counters c;
    CUndoList& list = doc.undo;
    list.Push(Group(44000, &c));
    list.Push(Group(44000, &c));
    EXPECT_EQ(doc.autosaveActions, 2);
    list.Undo();
    list.Undo();
    EXPECT_FALSE(list.Undo());
    // Two pushes and two undos make 4; the undo that found nothing to do adds nothing.
    EXPECT_EQ(doc.autosaveActions, 4);
    list.Redo();
    EXPECT_EQ(doc.autosaveActions, 5);
    doc.hasScore = false;  // only while the document has a score
    list.Redo();
    list.Push(Group(44000, &c));
    EXPECT_EQ(doc.autosaveActions, 5);
}

TEST(UndoList, DropDownListsAtMostThousandNearestFirst) {
    Counters c;
    CUndoList list;
    // Odd indexes are "Paste" and even ones "Cut", so the first row shows which end of the history
    // the list starts from.
    for (int i = 0; i < 1200; ++i) list.Push(Group(i % 2 ? 44093 : 44183, &c));
    ListBox box;
    list.FillDropDown(box, CUndoList::kUndoCommand, Lookup);
    ASSERT_EQ(box.rows.size(), 1000u);
    EXPECT_EQ(box.rows[0], "Paste");  // the newest group, index 1199
    EXPECT_EQ(box.rows[1], "Cut");
    for (int i = 0; i < 1200; ++i) list.Undo();
    list.FillDropDown(box, CUndoList::kRedoCommand, Lookup);
    ASSERT_EQ(box.rows.size(), 1000u);
    EXPECT_EQ(box.rows[0], "Cut");  // the oldest group, index 0
}

TEST(UndoList, StepWithoutANameDoesNotShowItsNeighboursName) {
    Counters c;
    CUndoList list;
    list.Push(Group(44093, &c));
    list.Push(Group(0, &c));  // a step without a name
    list.Push(Group(44183, &c));
    list.Push(Group(43999, &c));  // an id the table does not hold
    ListBox box;
    list.FillDropDown(box, CUndoList::kUndoCommand, Lookup);
    // Newest first: 43999, 44183, 0, 44093. Nameless steps keep an empty row, because leaving one
    // out would shift the later rows and break the link between row number and step count.
    EXPECT_EQ(box.rows, (std::vector<std::string>{"", "Cut", "", "Paste"}));
}

TEST(UndoList, TransactionCommitsIntoTheHistory) {
    Document doc;
    Node* chunk = doc.score.measure->Add(ly::kScoreLevelChunk, 10);
    for (int v : {1, 2, 3}) {
        // The scope closes at the end of each pass, so the three values become three separate undo
        // steps.
        ly::EditScope scope(doc.transaction, 44000);
        doc.transaction.Add(std::make_unique<COpValue>(doc.score.measure, chunk, v));
    }
    EXPECT_EQ(doc.undo.UndoCount(), 3u);
    doc.undo.Undo();
    doc.undo.Undo();
    // The first undo takes the value from 3 back to 2, the second from 2 to 1.
    EXPECT_EQ(chunk->value, 1);
    doc.undo.Redo();
    EXPECT_EQ(chunk->value, 2);
}

}  // namespace

namespace {

TEST(UndoList, DropDownTakesNamesFromTheStringTable) {
    Counters c;
    CUndoList list;
    list.Push(Group(44093, &c));
    list.Push(Group(44183, &c));
    // This id is not in kNames, so its name can only come from the table that FillDropDown uses
    // when no lookup is passed.
    list.Push(Group(63503, &c));
    ListBox box;
    list.FillDropDown(box, CUndoList::kUndoCommand);
    EXPECT_EQ(box.rows, (std::vector<std::string>{"Edit tempo", "Cut", "Paste"}));
}

}  // namespace
