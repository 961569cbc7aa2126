// The edit transaction, operation groups, merging and id paths.
#include <gtest/gtest.h>

#include "tests/operations/test_model.h"

using namespace optest;

namespace {

// Every test starts from a fresh document whose measure holds chunk 10 with value 3.
struct TransactionTest : ::testing::Test {
    Document doc;
    Node* chunk = nullptr;
    void SetUp() override {
        chunk = doc.score.measure->Add(ly::kScoreLevelChunk, 10);
        chunk->value = 3;
    }
    // Reads the target's present value as the old value, so the moment of the call matters: after
    // a change to 5 has run, Change(8) is a 5 -> 8 change.
    std::unique_ptr<COpValue> Change(int v, std::vector<std::string>* log = nullptr, std::string tag = {},
                                     Node* target = nullptr) {
        return std::make_unique<COpValue>(doc.score.measure, target ? target : chunk, v, log, tag);
    }
};

TEST_F(TransactionTest, CommitPushesOneNamedGroupAndMarksModified) {
    CEditTransaction& t = doc.transaction;
    t.Begin(44000);
    EXPECT_TRUE(t.Add(Change(5)));
    t.End();
    EXPECT_EQ(chunk->value, 5);
    ASSERT_EQ(doc.undo.UndoCount(), 1u);
    EXPECT_EQ(doc.undo.GetGroup(0)->GetNameId(), 44000);
    EXPECT_EQ(doc.undo.GetGroup(0)->GetCount(), 1u);
    EXPECT_TRUE(doc.modified);
}

// A failed operation is not recorded. The group is still empty at End, so it is dropped and the
// document stays unmodified.
TEST_F(TransactionTest, NothingSucceededLeavesNoGroup) {
    CEditTransaction& t = doc.transaction;
    // An operation built from ids whose target does not exist.
    auto op = std::make_unique<COpChunkDel>(CScoreAtomOperation::PathIds{1, 2, 3, 4, 99, 0, 0}, nullptr, 0);
    t.Begin(44000);
    EXPECT_FALSE(t.Add(std::move(op)));
    t.End();
    EXPECT_EQ(doc.undo.UndoCount(), 0u);
    EXPECT_FALSE(doc.modified);
    EXPECT_FALSE(t.IsOpen());
}

TEST_F(TransactionTest, AddWithoutOpenGroupFails) {
    // The operation must not run either: the chunk keeps its 3.
    EXPECT_FALSE(doc.transaction.Add(Change(5)));
    EXPECT_EQ(chunk->value, 3);
}

TEST_F(TransactionTest, OnlyTheOutermostEndCommitsAndInnerBeginDoesNotRename) {
    CEditTransaction& t = doc.transaction;
    t.Begin(44000);
    t.Begin(44093);
    t.Add(Change(5));
    // Takes the nesting from 2 to 1, so nothing reaches the undo list yet.
    t.End();
    EXPECT_EQ(doc.undo.UndoCount(), 0u);
    EXPECT_EQ(t.GetNesting(), 1);
    // The new chunk 11 is a different target, so this 0 -> 9 change does not merge with 3 -> 5 and
    // the group ends with two members.
    t.Add(Change(9, nullptr, {}, doc.score.measure->Add(ly::kScoreLevelChunk, 11)));
    t.End();
    ASSERT_EQ(doc.undo.UndoCount(), 1u);
    EXPECT_EQ(doc.undo.GetGroup(0)->GetNameId(), 44000);
    EXPECT_EQ(doc.undo.GetGroup(0)->GetCount(), 2u);
}

TEST_F(TransactionTest, AbortRunsTheInverseAndClosesAllLevels) {
    CEditTransaction& t = doc.transaction;
    t.Begin(44000);
    t.Begin(0);
    t.Add(Change(5));
    t.Add(Change(7, nullptr, {}, doc.score.measure->Add(ly::kScoreLevelChunk, 11)));
    // Called at nesting 2, it takes back both changes, 5 -> 3 and 7 -> 0, and drops straight to
    // nesting 0 without waiting for the outer End.
    t.Abort();
    EXPECT_EQ(chunk->value, 3);
    EXPECT_EQ(doc.score.Chunk(11)->value, 0);
    EXPECT_EQ(t.GetNesting(), 0);
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(doc.undo.UndoCount(), 0u);
    // The outer code's End after an abort leaves the transaction usable.
    t.End();
    t.Begin(44001);
    EXPECT_TRUE(t.Add(Change(6)));
    t.End();
    EXPECT_EQ(doc.undo.UndoCount(), 1u);
}

TEST_F(TransactionTest, EditScopeAbortsWhenAnExceptionLeaves) {
    try {
        // The scope opens the group when it is built. Its destructor runs while the exception
        // unwinds, before the handler is entered, so the changes are already taken back when the
        // checks run.
        ly::EditScope scope(doc.transaction, 44000);
        doc.transaction.Add(Change(5));
        throw std::runtime_error("fail");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(chunk->value, 3);
    EXPECT_EQ(doc.undo.UndoCount(), 0u);
    {
        // Left in the normal way, the same scope commits its group.
        ly::EditScope scope(doc.transaction, 44000);
        doc.transaction.Add(Change(5));
    }
    EXPECT_EQ(doc.undo.UndoCount(), 1u);
}

TEST_F(TransactionTest, InverseHoldsMembersInverseInReverseOrderNamedInverted) {
    Node* second = doc.score.measure->Add(ly::kScoreLevelChunk, 11);
    std::vector<std::string> log;
    CMultiOperation group(std::string("Move"));
    // The group is filled without a transaction, which would otherwise bind the score, so each
    // operation gets its score by hand.
    auto bound = [&](std::unique_ptr<COpValue> op) {
        op->SetScore(&doc.score.root);
        return op;
    };
    group.Add(bound(Change(5, &log, "a")));
    group.Add(bound(Change(1, &log, "b", second)));
    group.Add(bound(Change(8, &log, "c", doc.score.measure->Add(ly::kScoreLevelChunk, 12))));
    group.Execute();
    auto inverse = group.CreateInverse();
    auto* multi = dynamic_cast<CMultiOperation*>(inverse.get());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetName(), "Move - inverted");
    // The inverse carries its name as text and therefore has no name id.
    EXPECT_EQ(multi->GetNameId(), 0);
    ASSERT_EQ(multi->GetCount(), 3u);
    log.clear();
    multi->Execute();
    // The last change is undone first. With several changes to one object, any other order could
    // leave a value from the middle of the sequence.
    EXPECT_EQ(log, (std::vector<std::string>{"c'", "b'", "a'"}));
    EXPECT_EQ(chunk->value, 3);
    EXPECT_EQ(second->value, 0);
    // The group's own order is kept.
    log.clear();
    // Making the inverse must not move or reorder the group's own members, so the group can run
    // again.
    group.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    // An inverse of an unnamed transaction group.
    EXPECT_EQ(CMultiOperation(44000).CreateInverse()->GetName(), " - inverted");
}

TEST_F(TransactionTest, SuccessiveChangesMerge) {
    CEditTransaction& t = doc.transaction;
    t.Begin(44010);
    t.Add(Change(5));
    // Add has already run the first change, so this one is built as 5 -> 8 and merges with 3 -> 5
    // into a single 3 -> 8.
    t.Add(Change(8));
    t.End();
    const CMultiOperation* group = doc.undo.GetGroup(0);
    ASSERT_EQ(group->GetCount(), 1u);
    auto* op = dynamic_cast<const COpValue*>(group->GetMembers().front().get());
    EXPECT_EQ(op->OldValue(), 3);
    EXPECT_EQ(op->NewValue(), 8);
    // The undo list hands out its groups as const, but CreateInverse is not a const method.
    auto inverse = const_cast<COpValue*>(op)->CreateInverse();
    auto* inv = dynamic_cast<COpValue*>(inverse.get());
    EXPECT_EQ(inv->OldValue(), 8);
    EXPECT_EQ(inv->NewValue(), 3);
    // One undo step goes from 8 straight back to 3 and does not stop at 5.
    EXPECT_TRUE(doc.undo.Undo());
    EXPECT_EQ(chunk->value, 3);
}

TEST_F(TransactionTest, ChangeThatDoesNotFollowOnStaysSeparate) {
    CMultiOperation group(44010);
    group.Add(Change(5));  // 3 -> 5
    auto other = Change(8);
    chunk->value = 4;
    // Built again because the first one read its old value before the chunk was set to 4. The
    // group's member ends at 5 and this one starts at 4, so they cannot join.
    other = Change(8);  // 4 -> 8
    group.Add(std::move(other));
    EXPECT_EQ(group.GetCount(), 2u);
}

TEST_F(TransactionTest, MergePassesOverOtherMembers) {
    Node* second = doc.score.measure->Add(ly::kScoreLevelChunk, 11);
    CEditTransaction& t = doc.transaction;
    t.Begin(44010);
    t.Add(Change(5));
    t.Add(Change(2, nullptr, {}, second));
    // Joins the first member although the change to chunk 11 lies between them. The group ends up
    // with 3 -> 8 and 0 -> 2, and as the targets differ, the order between them does not matter.
    t.Add(Change(8));
    t.End();
    EXPECT_EQ(doc.undo.GetGroup(0)->GetCount(), 2u);
    doc.undo.Undo();
    EXPECT_EQ(chunk->value, 3);
    EXPECT_EQ(second->value, 0);
}

TEST_F(TransactionTest, WithoutUndoListAppliesWithoutRecordingAndAbortStillTakesBack) {
    // The document has an undo list of its own, but this transaction is given none, so nothing is
    // recorded and the document is not marked as modified.
    CEditTransaction t(&doc, nullptr, &doc.counter);
    EXPECT_FALSE(t.HasUndoList());
    t.Begin(44000);
    t.Add(Change(5));
    t.End();
    EXPECT_EQ(chunk->value, 5);
    EXPECT_EQ(doc.undo.UndoCount(), 0u);
    EXPECT_FALSE(doc.modified);
    t.Begin(44000);
    t.Add(Change(9));
    // The open group still holds its members without an undo list, so Abort can take 9 back to 5,
    // the value left by the group that ended before.
    t.Abort();
    EXPECT_EQ(chunk->value, 5);
}

TEST_F(TransactionTest, IdCounter) {
    // With no counter passed in, the transaction counts by itself and starts at 1.
    CEditTransaction own(nullptr, nullptr, nullptr);
    EXPECT_EQ(own.NextObjectId(), 1u);
    EXPECT_EQ(own.NextObjectId(), 2u);
    EXPECT_EQ(doc.transaction.NextObjectId(), 1u);
    CEditTransaction second(&doc, nullptr, &doc.counter);
    EXPECT_EQ(second.NextObjectId(), 2u);  // shares the document's counter
    // The counter holds the last id given out, not the next free one.
    EXPECT_EQ(doc.counter, 2u);
}

TEST_F(TransactionTest, UndoneDeletionRecreatesObjectWithOldId) {
    CEditTransaction& t = doc.transaction;
    t.Begin(44010);
    t.Add(Change(6));  // names chunk 10
    t.End();
    t.Begin(44040);
    // The deletion stores value 6. Once it has run, the fixture's chunk pointer refers to a
    // destroyed node, so the test looks the chunk up by id from here on.
    t.Add(std::make_unique<COpChunkDel>(doc.score.measure, chunk));
    t.End();
    EXPECT_EQ(doc.score.Chunk(10), nullptr);
    ASSERT_TRUE(doc.undo.Undo());
    Node* again = doc.score.Chunk(10);
    // Undo builds a new node under id 10. The older 3 -> 6 change depends on that id, since it has
    // to find its target again.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->value, 6);
    // The earlier change finds the re-created object by its id, in both directions.
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(doc.score.Chunk(10)->value, 3);
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_EQ(doc.score.Chunk(10)->value, 6);
    // The second redo repeats the deletion, this time on the re-created node.
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_EQ(doc.score.Chunk(10), nullptr);
}

TEST_F(TransactionTest, MissingTargetIsPassedOverInAGroup) {
    Node* second = doc.score.measure->Add(ly::kScoreLevelChunk, 11);
    CEditTransaction& t = doc.transaction;
    t.Begin(44010);
    t.Add(Change(5));
    t.Add(Change(7, nullptr, {}, second));
    t.End();
    // Destroys the node behind the operation's back, so undo has to look the target up by id and
    // cannot rely on a pointer kept from the first run.
    doc.score.measure->Remove(ly::kScoreLevelChunk, 10);  // removed by other means
    // One member that succeeds is enough: chunk 11 goes from 7 back to 0, the step counts as
    // undone and the group leaves the undo side.
    EXPECT_TRUE(doc.undo.Undo());
    EXPECT_EQ(second->value, 0);
    EXPECT_EQ(doc.undo.UndoCount(), 0u);
    EXPECT_TRUE(doc.undo.Redo());
    EXPECT_EQ(second->value, 7);
}

TEST_F(TransactionTest, OverrideScoreBindsScoreOperations) {
    Score other;
    // The fixture's score has a chunk 10 under the same path {1, 2, 3, 4, 10}, so the ids alone
    // cannot tell which score is meant.
    Node* c = other.measure->Add(ly::kScoreLevelChunk, 10);
    auto op = std::make_unique<COpValue>(other.measure, c, 4);
    CEditTransaction t(&doc, nullptr, &doc.counter);
    // Replaces the document's score as the one that added operations are bound to.
    t.SetTargetScore(&other.root);
    t.Begin(0);
    EXPECT_TRUE(t.Add(std::move(op)));
    t.End();
    EXPECT_EQ(c->value, 4);
}

// ---------------------------------------------------------------------------- path lookup

struct PathProbe : CScoreAtomOperation {
    explicit PathProbe(int depth) : CScoreAtomOperation(depth) {}
    // Runs the path lookup and nothing else, so the result of Execute is the result of the lookup.
    bool Execute() override { return EnsureResolved(); }
    std::unique_ptr<COperation> CreateInverse() override { return nullptr; }
    using CScoreAtomOperation::m_ids;
    using CScoreAtomOperation::Object;
};

TEST(ScorePath, LookupFollowsTheLevelsAndDepth) {
    Score s;
    Node* slice = s.measure->Add(ly::kScoreLevelChunk, 20);
    Node* stem = slice->Add(ly::kScoreLevelChild, 21);
    Node* head = stem->Add(ly::kScoreLevelGrandchild, 22);
    struct Case {
        int depth;
        // One id per level: part, bar, staff, measure, chunk, child, grandchild. An id of 0 means
        // that the level is not asked for.
        std::array<ObjectId, 7> ids;
        bool found;
        int deepest;  // level whose object must be set
    };
    // Depth is the number of levels looked up below the measure: 1 reaches the chunk, 3 the
    // grandchild. A wrong id within the depth fails the whole path, as 99 does in the last row
    // although 22 exists, while a wrong id beyond it is ignored.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}, true, -1},
        {0, {1, 0, 0, 0, 0, 0, 0}, true, 0},
        {0, {9, 0, 0, 0, 0, 0, 0}, false, -1},
        {0, {1, 2, 3, 0, 0, 0, 0}, true, 2},
        {0, {1, 0, 9, 0, 0, 0, 0}, false, -1},
        {0, {1, 2, 0, 4, 0, 0, 0}, true, 3},    // measure through the bar
        {0, {1, 0, 0, 4, 0, 0, 0}, false, -1},  // neither bar nor staff
        {0, {1, 2, 3, 4, 99, 0, 0}, true, 3},   // depth 0: the chunk is not looked up
        {1, {1, 2, 3, 4, 99, 0, 0}, false, -1},
        {1, {1, 2, 3, 4, 20, 21, 22}, true, 4},
        {2, {1, 2, 3, 4, 20, 21, 22}, true, 5},
        {3, {1, 2, 3, 4, 20, 21, 22}, true, 6},
        {3, {1, 2, 3, 4, 20, 21, 0}, true, 5},
        {3, {1, 2, 3, 4, 20, 99, 22}, false, -1},
    };
    // Indexed by level, so the order here must match the order of the ids.
    const Node* expected[] = {s.part, s.bar, s.staff, s.measure, slice, stem, head};
    for (const Case& c : cases) {
        PathProbe probe(c.depth);
        probe.SetScore(&s.root);
        std::copy(c.ids.begin(), c.ids.end(), probe.m_ids.begin());
        EXPECT_EQ(probe.Execute(), c.found) << "depth " << c.depth << " ids " << c.ids[4];
        if (c.found && c.deepest >= 0) {
            EXPECT_EQ(probe.Object(c.deepest), expected[c.deepest]) << c.deepest;
        }
    }
    // A measure found through the staff when the path has no bar.
    Node* staffOnly = s.staff->Add(ly::kScoreLevelMeasure, 30);
    PathProbe probe(0);
    probe.SetScore(&s.root);
    probe.m_ids = {1, 0, 3, 30, 0, 0, 0};
    EXPECT_TRUE(probe.Execute());
    EXPECT_EQ(probe.Object(3), staffOnly);
    // No score: nothing found.
    PathProbe none(0);
    EXPECT_FALSE(none.Execute());
}

TEST(ScorePath, FillingFromAMeasureSetsEveryLevelAndResolves) {
    Score s;
    PathProbe probe(0);
    // Walks up the owner links: the measure names its bar and staff, and these lead to the part.
    probe.SetFromMeasure(s.measure);
    EXPECT_EQ(probe.GetPathIds(), (CScoreAtomOperation::PathIds{1, 2, 3, 4, 0, 0, 0}));
    // A lookup by path starts at the root, so an unchanged count there shows that none took place.
    int before = s.root.lookups;
    EXPECT_TRUE(probe.Execute());  // resolved: no lookup
    EXPECT_EQ(s.root.lookups, before);
    // Drops the object pointers but keeps the ids, so the next Execute has to search again and
    // needs a score to start from.
    probe.ClearResolved();
    probe.SetScore(&s.root);
    EXPECT_TRUE(probe.Execute());
    EXPECT_GT(s.root.lookups, before);
}

TEST(ScorePath, FillingFromStaffAndBar) {
    Score s;
    PathProbe staff(0), bar(0), barOnly(0), none(0);
    staff.SetFromStaff(s.staff);
    // The flag decides whether the part is filled in as well: true gives {1, 2}, false gives {0,
    // 2}.
    bar.SetFromBar(s.bar, true);
    barOnly.SetFromBar(s.bar, false);
    // A null measure is accepted and leaves every id at 0.
    none.SetFromMeasure(nullptr);
    EXPECT_EQ(staff.GetPathIds(), (CScoreAtomOperation::PathIds{1, 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(bar.GetPathIds(), (CScoreAtomOperation::PathIds{1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(barOnly.GetPathIds(), (CScoreAtomOperation::PathIds{0, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(none.GetPathIds(), (CScoreAtomOperation::PathIds{}));
    EXPECT_EQ(staff.Object(ly::kScoreLevelPart), s.part);
    EXPECT_EQ(bar.Object(ly::kScoreLevelBar), s.bar);
}

TEST(ScorePath, SameTargetNeedsKeyAndAllIds) {
    Score s;
    Node* a = s.measure->Add(ly::kScoreLevelChunk, 10);
    Node* b = s.measure->Add(ly::kScoreLevelChunk, 11);
    // x and y differ only in their new value, which plays no part in the comparison. z names chunk
    // 11 and so has another target.
    COpValue x(s.measure, a, 1), y(s.measure, a, 2), z(s.measure, b, 2);
    EXPECT_TRUE(x.IsSameTarget(y));
    EXPECT_FALSE(x.IsSameTarget(z));
    PathProbe p(0);
    EXPECT_FALSE(p.IsSameTarget(p));  // merge key 0 never merges
}

// ---------------------------------------------------------------------------- MIDI paths

struct MidiProbe : CMidiAtomOperation {
    // Depth 4 reaches the event, the last level of a MIDI path, and depth 3 ends at the measure.
    explicit MidiProbe(int depth = 4) : CMidiAtomOperation(depth) {}
    // Calls Resolve where the score probe calls EnsureResolved, so a MIDI path is searched on each
    // run and not answered from pointers found before.
    bool Execute() override { return Resolve(); }
    std::unique_ptr<COperation> CreateInverse() override { return nullptr; }
    using CMidiAtomOperation::m_ids;
    using CMidiAtomOperation::Object;
};

TEST(MidiPath, LookupFollowsTheLevels) {
    Node midi{0};
    Node* part = midi.Add(ly::kMidiLevelPart, 1);
    Node* column = part->Add(ly::kMidiLevelColumn, 2);
    Node* track = part->Add(ly::kMidiLevelTrack, 3);
    Node* measure = track->Add(ly::kMidiLevelMeasure, 4);
    column->children[ly::kMidiLevelMeasure];  // the column lists no measure here
    Node* event = measure->Add(ly::kMidiLevelEvent, 5);
    column->owners[ly::kMidiLevelPart] = part;
    track->owners[ly::kMidiLevelPart] = part;
    // The measure is linked to its track only, which is why the path filled from it has 0 for the
    // column.
    measure->owners[ly::kMidiLevelTrack] = track;

    MidiProbe p;
    p.SetFromMeasure(measure);
    p.SetLevel(ly::kMidiLevelEvent, event);
    EXPECT_EQ(p.GetPathIds(), (CMidiAtomOperation::PathIds{1, 0, 3, 4, 5}));
    EXPECT_FALSE(p.Execute());  // no MIDI data bound
    p.SetMidi(&midi);
    EXPECT_TRUE(p.Execute());
    EXPECT_EQ(p.Object(ly::kMidiLevelEvent), event);
    measure->Remove(ly::kMidiLevelEvent, 5);
    EXPECT_FALSE(p.Execute());  // looked up again on every execution
    MidiProbe shallow(3);
    shallow.SetMidi(&midi);
    // Event 5 is already removed, yet the path resolves because depth 3 stops at the measure.
    shallow.m_ids = {1, 0, 3, 4, 5};
    EXPECT_TRUE(shallow.Execute());  // the event level is not asked for
    shallow.m_ids = {1, 2, 3, 4, 0};
    EXPECT_FALSE(shallow.Execute());  // the column is asked first and holds no measure 4
}

}  // namespace

// The kind bits of an operation answer as dynamic_cast does, for every base class that has them.
TEST_F(TransactionTest, OperationKindsAnswerAsTheirClasses) {
    struct MidiStep : CMidiAtomOperation {
        bool Execute() override { return true; }
        std::unique_ptr<COperation> CreateInverse() override { return nullptr; }
    };
    // Derives straight from COperation, so all four casts must give null for it.
    struct PlainStep : COperation {
        bool Execute() override { return true; }
        std::unique_ptr<COperation> CreateInverse() override { return nullptr; }
    };
    std::vector<std::unique_ptr<COperation>> operations;
    operations.push_back(Change(5));
    operations.push_back(std::make_unique<MidiStep>());
    operations.push_back(std::make_unique<CMultiOperation>(44000));
    operations.push_back(std::make_unique<PlainStep>());
    for (const auto& op : operations) {
        COperation* p = op.get();
        // Comparing the pointers checks both sides at once: null where the class does not match,
        // and the same address where it does.
        EXPECT_EQ(OperationAs<CAtomOperation>(p), dynamic_cast<CAtomOperation*>(p));
        EXPECT_EQ(OperationAs<CScoreAtomOperation>(p), dynamic_cast<CScoreAtomOperation*>(p));
        EXPECT_EQ(OperationAs<CMidiAtomOperation>(p), dynamic_cast<CMidiAtomOperation*>(p));
        EXPECT_EQ(OperationAs<CMultiOperation>(p), dynamic_cast<CMultiOperation*>(p));
    }
    // The loop would also pass if both casts gave null each time, so these checks make sure that
    // real matches occur.
    EXPECT_NE(OperationAs<CScoreAtomOperation>(operations[0].get()), nullptr);
    EXPECT_NE(OperationAs<CMidiAtomOperation>(operations[1].get()), nullptr);
    EXPECT_NE(OperationAs<CMultiOperation>(operations[2].get()), nullptr);
}
