/*
 * Exercises score objects singly and in lists. One group of tests follows the pair of pointers
 * between a score object and a MIDI object through linking, relinking, unlinking and destruction,
 * and checks both ends because either side may make the change. The rest cover the flags, the
 * table of referenced ids, and the list operations that sort by type, index by id and renumber.
 * Lists and maps here hold plain pointers to objects that the test itself owns.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "score/scoreobject.h"

namespace {

class Midi : public CMidiSyncObject {};

TEST(ScoreMidiLink, SetPeerLinksBothWaysAndIsIdempotent) {
    CScoreObject s(tags::kStaff, 1);
    Midi m;
    s.SetPeer(&m);
    EXPECT_EQ(s.GetPeer(), &m);
    EXPECT_EQ(m.GetPeer(), &s);
    s.SetPeer(&m);
    EXPECT_EQ(s.GetPeer(), &m);
    EXPECT_EQ(m.GetPeer(), &s);
}

TEST(ScoreMidiLink, RelinkingDropsTheFormerPeer) {
    CScoreObject s(tags::kStaff, 1);
    Midi a, b;
    s.SetPeer(&a);
    s.SetPeer(&b);
    EXPECT_EQ(a.GetPeer(), nullptr);
    EXPECT_EQ(s.GetPeer(), &b);
    EXPECT_EQ(b.GetPeer(), &s);
    // From the MIDI side: the score object's former MIDI peer loses both pointers.
    Midi c;
    c.SetPeer(&s);
    EXPECT_EQ(b.GetPeer(), nullptr);
    EXPECT_EQ(s.GetPeer(), &c);
    EXPECT_EQ(c.GetPeer(), &s);
}

TEST(ScoreMidiLink, SetPeerNullClearsOnlyTheScoreSide) {
    CScoreObject s(tags::kStaff, 1);
    Midi m;
    m.SetPeer(&s);
    s.SetPeer(nullptr);
    EXPECT_EQ(s.GetPeer(), nullptr);
    EXPECT_EQ(m.GetPeer(), &s);
    // The null call on s left m pointing at s, so m has to drop its own half of the link.
    m.SetPeer(nullptr);
}

TEST(ScoreMidiLink, UnlinkReturnsFormerPeerAndClearsBoth) {
    CScoreObject s(tags::kStaff, 1);
    Midi m;
    s.SetPeer(&m);
    EXPECT_EQ(s.UnlinkMidiPeer(), &m);
    EXPECT_EQ(m.GetPeer(), nullptr);
    EXPECT_EQ(s.GetPeer(), nullptr);
    EXPECT_EQ(s.UnlinkMidiPeer(), nullptr);
    s.SetPeer(&m);
    EXPECT_EQ(m.UnlinkScorePeer(), &s);
    EXPECT_EQ(s.GetPeer(), nullptr);
}

TEST(ScoreMidiLink, DestroyingEitherSideClearsTheOther) {
    CScoreObject s(tags::kStaff, 1);
    {
        // The inner scope ends this object's life while s lives on, so the check after it reads
        // what the destructor did to s.
        Midi m;
        s.SetPeer(&m);
    }
    EXPECT_EQ(s.GetPeer(), nullptr);
    Midi m;
    {
        CScoreObject t(tags::kStaff, 2);
        m.SetPeer(&t);
    }
    EXPECT_EQ(m.GetPeer(), nullptr);
}

TEST(ScoreObject, FlagsStartClearAndRememberSelection) {
    CScoreObject o(tags::kNote, 7);
    EXPECT_EQ(o.GetTypeTag(), MakeTypeTag("note"));
    EXPECT_EQ(o.GetObjectId(), 7u);
    EXPECT_FALSE(o.IsSelected());
    EXPECT_FALSE(o.IsHidden());
    EXPECT_FALSE(o.IsMarked());
    EXPECT_EQ(o.GetPeer(), nullptr);
    EXPECT_TRUE(o.GetReferences().empty());
    o.Select();
    o.RememberSelection();
    EXPECT_TRUE(o.IsMarked());
    o.Deselect();
    // Remembering copies the current selection into the mark, so after Deselect it clears a mark
    // set earlier.
    o.RememberSelection();
    EXPECT_FALSE(o.IsMarked());
    o.Hide();
    EXPECT_TRUE(o.IsHidden());
    o.Show();
    EXPECT_FALSE(o.IsHidden());
}

class Linker : public CScoreObject {
public:
    Linker() : CScoreObject(tags::kStaff, 1) {}
    void LinkObject(CScoreObject* object) override { linked.push_back(object->GetObjectId()); }
    std::vector<std::uint32_t> linked;
};

TEST(ScoreObject, ResolveReferencesCallsOncePerOccurrenceAndSkipsUnknownIds) {
    CScoreObject a(tags::kMeasure, 10), b(tags::kMeasure, 20);
    IdMap map = {{10, &a}, {20, &b}};
    Linker empty;
    empty.ResolveReferences(map);
    EXPECT_TRUE(empty.linked.empty());

    Linker l;
    // Id 99 is not in the map and is passed over; id 10 stands in two rows and is linked twice.
    // Rows are taken in order, which gives 20, 10, 10.
    l.GetReferences() = {{20, 99, 10}, {}, {10}};
    l.ResolveReferences(map);
    EXPECT_EQ(l.linked, (std::vector<std::uint32_t>{20, 10, 10}));
    EXPECT_EQ(l.GetReferences().size(), 3u);  // the table stays
    // The row search looks at the stored ids, so 99 is found although it resolved to no object.
    EXPECT_TRUE(l.FindInReferenceRow(0, 99));
    EXPECT_FALSE(l.FindInReferenceRow(1, 10));
    EXPECT_TRUE(l.FindInReferenceRow(2, 10));
}

TEST(ScoreObject, SortByTypeOrderIsStable) {
    std::deque<CScoreObject> objects;
    for (const char* name : {"tre~", "temk", "expr", "tre-", "scor"}) {
        // Packs four characters with the first in the highest byte, so "scor" becomes 0x73636F72.
        // The cast through uint8_t keeps a negative char from spreading its sign into the upper
        // bytes.
        TypeTag tag = (TypeTag(std::uint8_t(name[0])) << 24) | (TypeTag(std::uint8_t(name[1])) << 16) |
                      (TypeTag(std::uint8_t(name[2])) << 8) | TypeTag(std::uint8_t(name[3]));
        objects.emplace_back(tag, std::uint32_t(objects.size()));
    }
    ObjectList list;
    for (auto& o : objects) list.push_back(&o);
    SortObjectsByTypeOrder(list);
    std::vector<std::string> names;
    for (auto* o : list) names.push_back(TypeTagText(o->GetTypeTag()));
    EXPECT_EQ(names, (std::vector<std::string>{"scor", "temk", "expr", "tre-", "tre~"}));

    // Many equal ranks keep their order across merges.
    std::deque<CScoreObject> many;
    for (int i = 0; i < 100; ++i) many.emplace_back(i % 3 ? tags::kMeasure : tags::kPart, std::uint32_t(i));
    ObjectList l2;
    for (auto& o : many) l2.push_back(&o);
    SortObjectsByTypeOrder(l2);
    for (std::size_t i = 1; i < l2.size(); ++i) {
        int r0 = TypeRank(l2[i - 1]->GetTypeTag()), r1 = TypeRank(l2[i]->GetTypeTag());
        EXPECT_LE(r0, r1);
        // Ids were handed out in creation order, so rising ids within one rank show that equal
        // elements kept their order.
        if (r0 == r1) {
            EXPECT_LT(l2[i - 1]->GetObjectId(), l2[i]->GetObjectId());
        }
    }
}

TEST(ScoreObject, FreshIdsContinueTheCounter) {
    CScoreObject a(tags::kMeasure, 5), b(tags::kMeasure, 9), c(tags::kMeasure, 12);
    ObjectList list = {&a, &b, &c};
    IdMap map;
    BuildIdMap(list, map);
    EXPECT_EQ(map.at(9), &b);
    std::uint32_t counter = 40;
    // The counter holds the last id in use: it is raised before each assignment, so 40 gives 41
    // first and ends at 43.
    AssignFreshIds(list, counter);
    EXPECT_EQ(a.GetObjectId(), 41u);
    EXPECT_EQ(b.GetObjectId(), 42u);
    EXPECT_EQ(c.GetObjectId(), 43u);
    EXPECT_EQ(counter, 43u);
}

}  // namespace
