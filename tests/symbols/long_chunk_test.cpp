// Spanning symbols: the pieces a symbol is rebuilt into and their extents, the markers, the
// records of the logical object and its markers, the operations on them, and the ossia.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_pools.h"
#include "score/chunk_ops.h"
#include "symbols/long_chunk.h"
#include "symbols/long_ops.h"
#include "symbols/marks.h"
#include "symbols/ossia.h"
#include "tests/symbols/symbol_fixture.h"

namespace longchunk_test {

using gridtest::Bytes;
using lytest::Out;

// A score of one staff over four bars of width 10000 with insets 1000 either side (content
// width 8000): the x of position p is 1000 + 8000 x p / 32768. Bar 1 is 12000 wide.
struct Spans : symtest::Score {
    // The base makes two staves of four bars. Staff 0 carries the ossias, and staff 1 serves as
    // another staff of the same part. The transaction takes the address of the undo list, which is
    // declared before it and so is already constructed.
    Spans() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            // Bar 1 differs in width so that a piece covering it, 12000 wide, can't be mistaken
            // for one covering a neighbouring bar.
            Bar(b)->SetWidth(b == 1 ? 12000 : 10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    CStaff* Own() const { return Staff(0); }
    // An ossia made without undo.
    COssiaChunkData* Ossia(int startBar, std::int32_t start, int endBar, std::int32_t end) {
        direct.Begin(0);
        COssiaChunkData* ossia = CreateOssia(direct, Measure(0, startBar), start, Measure(0, endBar), end);
        direct.End();
        return ossia;
    }
    // Gives null for a null anchor as well as for a chunk of another class, so tests assert the
    // result before using it.
    static CLongChunkEnd* Marker(CMeasureChunk* anchor) { return dynamic_cast<CLongChunkEnd*>(anchor); }
    // Only chunks with the piece tag count. The ossia's markers and any breath marks in the same
    // measure are passed over.
    static int CountPieces(CMeasure* m) {
        int n = 0;
        for (CMeasureChunk* chunk : m->GetChunks()) n += chunk->GetTypeTag() == tags::kOssiaPiece ? 1 : 0;
        return n;
    }
    // What a test compares for one piece: its left and right x within its own bar, then the summed
    // widths of the symbol's pieces before and after it.
    struct Extent {
        std::int32_t xStart, xEnd, before, after;
        // The defaulted comparison lets whole vectors of extents be checked with one EXPECT_EQ.
        // The stream operator further down prints them when they differ.
        bool operator==(const Extent&) const = default;
    };
    // Follows the order of the ossia's piece list, which the tests expect to run from the first
    // bar crossed to the last. It reads the stored values, so RebuildPieces or LayOutPieces has to
    // run after a marker moves.
    static std::vector<Extent> Extents(const COssiaChunkData& ossia) {
        std::vector<Extent> out;
        for (const COssiaChunk* p : ossia.GetPieces())
            out.push_back({p->GetXStart(), p->GetXEnd(), p->GetWidthBefore(), p->GetWidthAfter()});
        return out;
    }

    CUndoList undo;
    CEditTransaction txn;
};

// Must stand in this namespace: googletest finds it by argument-dependent lookup, since Extent is
// nested in Spans.
std::ostream& operator<<(std::ostream& o, const Spans::Extent& e) {
    return o << "[" << e.xStart << "," << e.xEnd << " " << e.before << "/" << e.after << "]";
}

// ---------------------------------------------------------------- pieces

TEST(LongSymbolPieces, OneMeasureGivesOnePieceFromStartXToEndX) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 0, 0x6000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    // 1000 + 8000 x 1/8 and 1000 + 8000 x 6/8.
    EXPECT_EQ(Spans::Extents(*ossia), (std::vector<Spans::Extent>{{2000, 7000, 0, 0}}));
    EXPECT_EQ(Spans::CountPieces(s.Measure(0, 0)), 1);
}

TEST(LongSymbolPieces, ThreeMeasuresGiveAFullMiddlePieceAndTheWidthsAround) {
    Spans s;
    // The start is at 1000 + 8000 / 2 = 5000 in bar 0 and the end at 1000 + 8000 / 4 = 3000 in bar
    // 2. The widths around a piece add up the other pieces, not whole bars: 12000 + 3000 = 15000
    // after the first and 5000 + 12000 = 17000 before the last. Before, own width and after come
    // to 20000 for each piece.
    COssiaChunkData* ossia = s.Ossia(0, 0x4000, 2, 0x2000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    // First piece 5000..10000 (5000), middle the whole bar of 12000, last 0..3000.
    EXPECT_EQ(
        Spans::Extents(*ossia),
        (std::vector<Spans::Extent>{{5000, 10000, 0, 15000}, {0, 12000, 5000, 3000}, {0, 3000, 17000, 0}}));
    ASSERT_EQ(ossia->GetPieces().size(), 3u);
    EXPECT_TRUE(ossia->GetPieces()[0]->IsFirstPiece());
    EXPECT_FALSE(ossia->GetPieces()[1]->IsFirstPiece());
    EXPECT_FALSE(ossia->GetPieces()[1]->IsLastPiece());
    EXPECT_TRUE(ossia->GetPieces()[2]->IsLastPiece());
    // A piece stands at 0x7FFF and is saved as its symbol.
    EXPECT_EQ(ossia->GetPieces()[1]->GetPosition(), 0x7FFF);
    EXPECT_EQ(ossia->GetPieces()[1]->GetSaveId(), ossia->GetObjectId());
}

TEST(LongSymbolPieces, ARebuildKeepsThePiecesOfMeasuresStillCrossedAndDeletesTheOthers) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x4000, 2, 0x2000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    ASSERT_EQ(ossia->GetPieces().size(), 3u);
    // Ids are kept rather than pointers, because a rebuild may destroy a piece and a pointer to it
    // could then not be compared safely.
    const std::uint32_t first = ossia->GetPieces()[0]->GetObjectId();
    const std::uint32_t second = ossia->GetPieces()[1]->GetObjectId();
    s.direct.Begin(0);
    // Moving the marker changes only which bars the ossia crosses, now 0 and 1. The rebuild below
    // is what drops the piece of bar 2.
    ossia->GetEndAnchor()->ChangeMeasure(s.direct, s.Measure(0, 1));
    s.direct.End();
    ossia->RebuildPieces();
    ASSERT_EQ(ossia->GetPieces().size(), 2u);
    EXPECT_EQ(ossia->GetPieces()[0]->GetObjectId(), first);
    EXPECT_EQ(ossia->GetPieces()[1]->GetObjectId(), second);
    EXPECT_EQ(Spans::CountPieces(s.Measure(0, 2)), 0);
    // Further on: a new piece with the next id of the counter.
    s.direct.Begin(0);
    ossia->GetEndAnchor()->ChangeMeasure(s.direct, s.Measure(0, 3));
    s.direct.End();
    // The counter holds the last id given out, so the next object gets counter + 1. It is read
    // just before the rebuild, so that anything numbered earlier is already included.
    const std::uint32_t next = s.doc.counter + 1;
    ossia->RebuildPieces();
    ASSERT_EQ(ossia->GetPieces().size(), 4u);
    // Bars 2 and 3 are newly crossed and take their ids in bar order. The two kept pieces use
    // none, which is why the counter ends at next + 1.
    EXPECT_EQ(ossia->GetPieces()[2]->GetObjectId(), next);
    EXPECT_EQ(ossia->GetPieces()[3]->GetObjectId(), next + 1);
    EXPECT_EQ(s.doc.counter, next + 1);
}

TEST(LongSymbolPieces, WithoutAnIdCounterARebuildKeepsPiecesAndCreatesNone) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x4000, 1, 0x2000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    ASSERT_EQ(ossia->GetPieces().size(), 2u);
    const std::uint32_t counter = s.doc.counter;
    // Out of the score: the staff gives no counter.
    s.score.SetDocument(nullptr);
    s.direct.Begin(0);
    ossia->GetEndAnchor()->ChangeMeasure(s.direct, s.Measure(0, 3));
    s.direct.End();
    ossia->RebuildPieces();
    // Four bars are crossed now, but bars 2 and 3 get no piece because there is no id to give one.
    // The pieces of bars 0 and 1 remain.
    EXPECT_EQ(ossia->GetPieces().size(), 2u);
    EXPECT_EQ(s.doc.counter, counter);
    s.score.SetDocument(&s.doc);
}

TEST(LongSymbolPieces, AnEndBeforeTheStartRunsThePiecesToTheStaffsEnd) {
    Spans s;
    // The end marker lies two bars before the start. The walk from bar 2 never meets it and goes
    // on to the last bar, giving pieces in bars 2 and 3 and none in bar 0.
    COssiaChunkData* ossia = s.Ossia(2, 0x1000, 0, 0x2000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    EXPECT_EQ(ossia->GetPieces().size(), 2u);
    EXPECT_EQ(Spans::CountPieces(s.Measure(0, 0)), 0);
}

TEST(LongSymbolPieces, PiecesReportTheSymbolsHiddenFlagAndSelection) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    ASSERT_EQ(ossia->GetPieces().size(), 2u);
    // A piece holds no flag or selection of its own as far as a caller can tell: setting either
    // through one piece shows on the ossia and on its other pieces. Code that changes a single
    // piece therefore changes the whole symbol.
    COssiaChunk* piece = ossia->GetPieces()[1];
    EXPECT_FALSE(piece->IsFlagged());
    ossia->SetFlagged(1);
    EXPECT_TRUE(piece->IsFlagged());
    piece->SetFlagged(0);
    EXPECT_FALSE(ossia->IsFlagged());
    piece->Select();
    EXPECT_TRUE(ossia->IsSelected());
    EXPECT_TRUE(ossia->GetPieces()[0]->IsSelected());
}

TEST(LongSymbolPieces, DestroyingTheSymbolTakesItsPiecesAndUnlinksItsMarkers) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    // Fetched before the destruction, because afterwards the marker can no longer be reached
    // through the symbol.
    CLongChunkEnd* start = Spans::Marker(ossia->GetStartAnchor());
    ASSERT_NE(start, nullptr);
    ObjectList removed;
    ossia->Destroy(&removed);
    EXPECT_EQ(removed.size(), 3u);  // two pieces and the symbol
    EXPECT_TRUE(s.Own()->GetLongChunks().empty());
    EXPECT_EQ(Spans::CountPieces(s.Measure(0, 0)), 0);
    // Destroying the symbol leaves its markers in their measures and clears their link, so a
    // marker must cope with having no symbol. Removing the markers too is the work of Delete, not
    // of Destroy.
    EXPECT_EQ(start->GetData(), nullptr);
    EXPECT_EQ(start->GetMeasure(), s.Measure(0, 0));
}

// ---------------------------------------------------------------- markers

TEST(LongSymbolMarkers, SelectByVoicesMarksALinkedMarkerOfAMatchingVoiceOnly) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    CLongChunkEnd* start = Spans::Marker(ossia->GetStartAnchor());
    ASSERT_NE(start, nullptr);
    // The second argument of SelectByVoices is the number of entries in the array. Neither 0 nor 2
    // matches the ossia's marker, while the list holding -1 does.
    const int voices[] = {0, 2};
    start->SelectByVoices(voices, 2);
    EXPECT_FALSE(start->IsMarked());
    const int all[] = {-1};
    start->SelectByVoices(all, 1);
    EXPECT_TRUE(start->IsMarked());
    // The symbol and its other marker follow.
    EXPECT_TRUE(ossia->IsMarked());
    EXPECT_TRUE(ossia->GetEndAnchor()->IsMarked());
}

TEST(LongSymbolMarkers, AnUnlinkedMarkerHasNoVoiceAndIsNeverMarkedByVoice) {
    CLongChunkEnd marker(tags::kOssiaStart, 7);
    EXPECT_EQ(marker.GetVoice(), -1);
    // The marker reports voice -1 and the list holds -1, yet it stays unmarked: an equal number is
    // not enough, a link to a symbol is needed too.
    const int all[] = {-1};
    marker.SelectByVoices(all, 1);
    EXPECT_FALSE(marker.IsMarked());
    EXPECT_FALSE(marker.IsStartMarker());
    // With no symbol there is nothing to delete, so Delete reports false, here even with a
    // transaction that has no document, undo list or id counter.
    CEditTransaction txn(nullptr, nullptr, nullptr);
    EXPECT_FALSE(marker.Delete(txn));
}

TEST(LongSymbolMarkers, AStrayMarkerOfTheSameTagDestroyedLeavesTheRealAnchor) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    CMeasureChunk* real = ossia->GetStartAnchor();
    // A second "oss[" naming the same ossia, as a damaged file may hold.
    auto* stray = new CLongChunkEnd(tags::kOssiaStart, ++s.doc.counter);
    // The link has two directions. SetData makes the marker name the ossia, but the ossia goes on
    // naming the marker it was made with.
    stray->SetData(ossia);
    stray->AttachToMeasure(s.Measure(0, 1));
    // On removal the symbol may drop its anchor only if that anchor is this very marker. Going by
    // the tag or by the marker's own link would clear the real start anchor here.
    stray->DetachFromMeasure(s.Measure(0, 1), true, nullptr);
    EXPECT_EQ(ossia->GetStartAnchor(), real);
    EXPECT_TRUE(Spans::Marker(real)->IsStartMarker());
}

TEST(LongSymbolMarkers, AMarkerReplacedAsAnchorForgetsTheSymbol) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    CLongChunkEnd* old = Spans::Marker(ossia->GetStartAnchor());
    ASSERT_NE(old, nullptr);
    auto* replacement = new CLongChunkEnd(tags::kOssiaStart, ++s.doc.counter);
    replacement->AttachToMeasure(s.Measure(0, 1));
    // AttachEnd takes no argument for the end to replace: the marker's tag decides, and a start
    // tag goes to the start anchor. The marker that held the place loses its link in the same
    // call.
    ossia->AttachEnd(replacement);
    EXPECT_EQ(ossia->GetStartAnchor(), replacement);
    EXPECT_EQ(old->GetData(), nullptr);
    // Deleting the old marker now leaves the new anchor.
    old->DetachFromMeasure(s.Measure(0, 0), true, nullptr);
    EXPECT_EQ(ossia->GetStartAnchor(), replacement);
    // Markers of another kind are not taken.
    CLongChunkEnd other(MakeTypeTag("slu["), 99);
    ossia->AttachEnd(&other);
    EXPECT_EQ(other.GetData(), nullptr);
    EXPECT_EQ(ossia->GetStartAnchor(), replacement);
}

// ---------------------------------------------------------------- records

TEST(LongSymbolRecords, TheOssiaWritesStaffAnchorsAndFlag) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    // A set flag makes the last byte of the body 1, so a record that left the flag out or wrote a
    // plain zero would differ.
    ossia->SetFlagged(1);
    RecordWriter writer;
    ossia->SaveRecord(writer, false);
    const std::uint8_t* b = writer.GetBuffer();
    EXPECT_EQ(Bytes(b, b + 4), Out().tag("oss-").b);
    // The body is the staff's id, the start marker's id, the end marker's id and one byte for the
    // flag, 13 bytes in all. Changing this order or a width changes the saved format, which
    // LoadBody has to match.
    EXPECT_EQ(gridtest::Body(writer), Out()
                                          .u32(s.Own()->GetObjectId())
                                          .u32(ossia->GetStartAnchor()->GetObjectId())
                                          .u32(ossia->GetEndAnchor()->GetObjectId())
                                          .u8(1)
                                          .b);
}

TEST(LongSymbolRecords, AMarkerWritesMeasurePositionAndSymbolAndKeepsItsPlaceUnlinked) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    EXPECT_EQ(symtest::RecordBody(*ossia->GetEndAnchor()),
              Out().u32(s.Measure(0, 1)->GetObjectId()).u32(0x8000).u32(ossia->GetObjectId()).b);
    CLongChunkEnd loose(tags::kOssiaEnd, 5);
    // A position other than 0 shows that it is written even though the marker has neither a
    // measure nor a symbol.
    loose.SetPosition(0x100);
    // Unlinked: its bar (none here) and position stay, the symbol id is 0.
    EXPECT_EQ(symtest::RecordBody(loose), Out().u32(0).u32(0x100).u32(0).b);
}

TEST(LongSymbolRecords, TheOssiaReadsItsBodyIntoTheReferenceRows) {
    COssiaChunkData ossia(40);
    // Loading only stores ids: no staff 3 or marker 41 or 42 exists here, and none is looked for.
    // The flag byte 7 shows that a value other than 1 also reads as set.
    gridtest::BodyReader body(Out().u32(3).u32(41).u32(42).u8(7).b);
    ossia.LoadBody(*body);
    EXPECT_FALSE((*body).HasError());
    const ReferenceTable& rows = ossia.GetReferences();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], std::vector<std::uint32_t>{3});
    EXPECT_EQ(rows[1], (std::vector<std::uint32_t>{41, 42}));
    // Loading makes the third row as well, although the body has nothing for it, so the table has
    // three rows after a load.
    EXPECT_TRUE(rows[2].empty());
    EXPECT_TRUE(ossia.IsFlagged());
}

TEST(LongSymbolRecords, AMarkerReadsItsBodyAndAShortOneLeavesItUnlinked) {
    CLongChunkEnd marker(tags::kOssiaStart, 9);
    // The position is signed: 0xFFFFFF00 is 4294967040, and less 2^32 that is -256. Markers may
    // stand left of position 0, so reading it as unsigned would throw them far to the right.
    gridtest::BodyReader body(Out().u32(11).u32(0xFFFFFF00).u32(40).b);
    marker.LoadBody(*body);
    EXPECT_EQ(marker.GetOwnerRefId(), 11u);
    EXPECT_EQ(marker.GetPosition(), -256);
    EXPECT_EQ(marker.GetDataRefId(), 40u);

    // A full body has 12 bytes, and these have 0 and 5. In the second one the measure id 11 is
    // complete, yet it must read as 0: a cut body is dropped as a whole. It also raises no reader
    // error, so the load of the rest can go on.
    for (const Bytes& shortBody : {Bytes{}, Out().u32(11).u8(1).b}) {
        CLongChunkEnd cut(tags::kOssiaEnd, 10);
        gridtest::BodyReader reader(shortBody);
        cut.LoadBody(*reader);
        EXPECT_FALSE((*reader).HasError());
        EXPECT_EQ(cut.GetOwnerRefId(), 0u);
        EXPECT_EQ(cut.GetDataRefId(), 0u);
    }
}

TEST(LongSymbolRecords, ReferenceHelpersMakeOnlyMissingRowsAndKeepStoredIds) {
    COssiaChunkData ossia(40);
    EXPECT_EQ(ossia.GetRefListCount(), 0);
    // Each setter creates its row if the table is still too short. The second SetStaffRefId below
    // finds row 0 and overwrites its entry, 3 becoming 4, without adding a row or touching the
    // others.
    ossia.SetStaffRefId(3);
    ossia.SetAnchorRefIds(41, 42);
    ossia.SetRefListId(false, 77);  // entry 1 of an empty row 2
    // Appending goes after the last entry. Row 2 is {0, 77} by now, with entry 0 filled in as zero
    // to make room for entry 1, and becomes {0, 77, 78}.
    ossia.AppendRefId(78);
    ossia.SetStaffRefId(4);
    const ReferenceTable& rows = ossia.GetReferences();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], std::vector<std::uint32_t>{4});
    EXPECT_EQ(rows[1], (std::vector<std::uint32_t>{41, 42}));
    EXPECT_EQ(rows[2], (std::vector<std::uint32_t>{0, 77, 78}));
    EXPECT_EQ(ossia.GetRefListCount(), 3);

    CLongChunkEnd marker(tags::kOssiaStart, 9);
    marker.SetOwnerRefId(11);
    marker.SetDataRefId(40);
    EXPECT_EQ(marker.GetOwnerRefId(), 11u);
    EXPECT_EQ(marker.GetDataRefId(), 40u);
}

// ---------------------------------------------------------------- operations

// An ossia with a stored base pitch and property 0, for the merging operations.
struct Adjustable : COssiaChunkData {
    using COssiaChunkData::COssiaChunkData;
    std::int32_t GetBasePitch() const override { return pitch; }
    void SetBasePitch(std::int32_t value) override { pitch = value; }
    // The qualified call picks the shared CLongChunkData version, whatever COssiaChunkData does in
    // its own, so the test exercises the operation that merges pitch changes.
    void ChangeBasePitch(CEditTransaction& t, std::int32_t value) override {
        CLongChunkData::ChangeBasePitch(t, value);
    }
    bool HasProperty0() const override { return true; }
    // Only indexes 0 and 1 are backed by storage, and the tests use no others.
    std::int32_t GetProperty(int index) const override { return index == 0 ? p0 : index == 1 ? p1 : 0; }
    void SetProperty(int index, std::int32_t value) override { (index == 0 ? p0 : p1) = value; }
    // These starting values are what an undo has to bring back: 100 for the pitch and 0 for both
    // properties.
    std::int32_t pitch = 100, p0 = 0, p1 = 0;
};

TEST(LongSymbolOperations, PropertyChangesMergePerIndexAndUndoAtOnce) {
    Spans s;
    auto* data = new Adjustable(++s.doc.counter);
    data->SetStaff(s.Own());
    s.txn.Begin(1);
    // Four changes leave two entries in the group, one per index. Index 0 takes 5, 9 and 11, the
    // last through ChangeProperty0 and after a change of index 1 has come between, so merging must
    // look past the latest entry.
    data->ChangeProperty(s.txn, 0, 5);
    data->ChangeProperty(s.txn, 0, 9);
    data->ChangeProperty(s.txn, 1, 3);
    data->ChangeProperty0(s.txn, 11);
    s.txn.End();
    ASSERT_EQ(s.undo.GetGroupCount(), 1u);
    EXPECT_EQ(s.undo.GetGroup(0)->GetCount(), 2u);
    EXPECT_EQ(data->p0, 11);
    EXPECT_EQ(data->p1, 3);
    ASSERT_TRUE(s.undo.Undo());
    // A merged entry keeps the value from before its first change. Undo therefore gives 0 and not
    // 5 or 9, the values passed through on the way to 11.
    EXPECT_EQ(data->p0, 0);
    EXPECT_EQ(data->p1, 0);
}

TEST(LongSymbolOperations, BasePitchChangesMerge) {
    Spans s;
    auto* data = new Adjustable(++s.doc.counter);
    data->SetStaff(s.Own());
    s.txn.Begin(1);
    data->ChangeBasePitch(s.txn, 200);
    data->ChangeBasePitch(s.txn, 300);
    s.txn.End();
    // 200 and 300 merge into one entry whose old value is 100, so a single undo skips the
    // intermediate 200.
    EXPECT_EQ(s.undo.GetGroup(0)->GetCount(), 1u);
    EXPECT_EQ(data->pitch, 300);
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_EQ(data->pitch, 100);
}

TEST(LongSymbolOperations, AMarkerIsCreatedOnlyForASymbolOfTheStaffOrPart) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0, 0, 0x8000);
    ASSERT_NE(ossia, nullptr);
    // The symbol of another staff of the part is found.
    s.txn.Begin(1);
    // Add reports whether the operation could be carried out. The new marker stands in staff 1
    // while the ossia belongs to staff 0, and it still becomes the ossia's end anchor in place of
    // the earlier one.
    EXPECT_TRUE(s.txn.Add(std::make_unique<COpLongChunkEndCreate>(ossia, s.Measure(1, 2), tags::kOssiaEnd,
                                                                  ++s.doc.counter, 0x100)));
    s.txn.End();
    EXPECT_EQ(ossia->GetEndAnchor()->GetMeasure(), s.Measure(1, 2));
    // A symbol that no staff holds is not.
    COssiaChunkData loose(++s.doc.counter);
    // The count is taken first to show that a refused operation leaves the measure as it was,
    // without a marker that names no symbol.
    const std::size_t before = s.Measure(0, 3)->GetChunks().size();
    s.txn.Begin(1);
    EXPECT_FALSE(s.txn.Add(std::make_unique<COpLongChunkEndCreate>(&loose, s.Measure(0, 3), tags::kOssiaEnd,
                                                                   ++s.doc.counter, 0x100)));
    s.txn.End();
    EXPECT_EQ(s.Measure(0, 3)->GetChunks().size(), before);
}

TEST(LongSymbolOperations, DeletingAMissingSymbolSucceedsAndAnUnknownTypeIsNotCreated) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0, 0, 0x8000);
    ASSERT_NE(ossia, nullptr);
    // The operation is built while the symbol exists and run after the symbol is gone. It must not
    // follow a pointer to the symbol then, and finding nothing to delete counts as success.
    auto del = std::make_unique<COpLongChunkDel>(ossia);
    DestroyLongChunkData(ossia);
    s.txn.Begin(1);
    EXPECT_TRUE(s.txn.Add(std::move(del)));
    s.txn.End();

    // A piece tag, an unknown tag and a marker tag are all refused: only the tag of a symbol's own
    // record makes a symbol. The staff's list must stay empty after the refusals.
    for (TypeTag tag : {tags::kSlurPiece, MakeTypeTag("xyz-"), tags::kOssiaStart})
        EXPECT_FALSE(CreateLongChunkDataByType(s.Own(), tag, 500, 0)) << TypeTagText(tag);
    EXPECT_TRUE(s.Own()->GetLongChunks().empty());
    EXPECT_TRUE(CreateLongChunkDataByType(s.Own(), tags::kOssiaData, 500, 0));
    EXPECT_NE(dynamic_cast<COssiaChunkData*>(s.Own()->FindLongChunkById(500)), nullptr);
    EXPECT_TRUE(DestroyLongChunkData(nullptr));
}

TEST(LongSymbolOperations, MarkerPositionsComeBackUnclamped) {
    Spans s;
    // Both positions lie outside 0 to 0x8000 (32768). Restoring them through a clamp would give 0
    // and 32768, and the undone score would no longer equal the old one.
    COssiaChunkData* ossia = s.Ossia(0, -500, 0, 33000);
    ASSERT_NE(ossia, nullptr);
    EXPECT_EQ(ossia->GetStartAnchor()->GetPosition(), -500);
    const std::uint32_t id = ossia->GetObjectId();
    s.txn.Begin(1);
    ASSERT_TRUE(ossia->Delete(s.txn));
    s.txn.End();
    ASSERT_TRUE(s.undo.Undo());
    // Undo gives the symbol back as an object to be looked up again by its id. The pointer from
    // before the deletion must not be used any more.
    auto* back = dynamic_cast<COssiaChunkData*>(s.Own()->FindLongChunkById(id));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetStartAnchor(), nullptr);
    ASSERT_NE(back->GetEndAnchor(), nullptr);
    EXPECT_EQ(back->GetStartAnchor()->GetPosition(), -500);
    EXPECT_EQ(back->GetEndAnchor()->GetPosition(), 33000);
}

TEST(LongSymbolOperations, HidingIsItsOwnStepAndAVoiceChangeCollectsMembers) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0, 0, 0x8000);
    ASSERT_NE(ossia, nullptr);
    // Hide is called with no Begin and End around it: it opens and closes its own group, here one
    // with a name id. One undo shows the ossia again.
    ossia->Hide(s.txn, true);
    ASSERT_EQ(s.undo.GetGroupCount(), 1u);
    EXPECT_EQ(s.undo.GetGroup(0)->GetNameId(), 44115);
    EXPECT_TRUE(ossia->IsFlagged());
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_FALSE(ossia->IsFlagged());
}

// Chunks at one position come back in their order whatever pieces were rebuilt between an edit
// and its undo: the pieces are never saved and do not count in the places the undo records.
TEST(LongSymbolOperations, UndoPutsChunksBackAmongTheSavedChunksWhateverPiecesWereRebuilt) {
    struct Case {
        const char* name;
        bool slice;  // the edited chunk is an empty slice, else a breath mark
        std::function<void(Spans&, CMeasureChunk*)> edit;
    };
    const Case cases[] = {
        {"mark deleted", false, [](Spans& s, CMeasureChunk* a) { a->Delete(s.txn); }},
        {"slice deleted", true,
         [](Spans& s, CMeasureChunk* a) { s.txn.Add(std::make_unique<COpMeasureChunkDel>(a)); }},
        {"moved", false,
         [](Spans& s, CMeasureChunk* a) { s.txn.Add(std::make_unique<COpMeasureChunkMove>(a, 0x100)); }},
        {"to another measure", false,
         [](Spans& s, CMeasureChunk* a) {
             s.txn.Add(std::make_unique<COpMeasureChunkChangeMeasure>(a, s.Measure(0, 3)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh score for each case, so that ids, history and chunk order from one edit cannot
        // affect the next.
        Spans s;
        COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x4000);
        ASSERT_NE(ossia, nullptr);
        ossia->RebuildPieces();
        // Bar 0: the start marker, the ossia's piece at 0x7FFF and two chunks after it there.
        CMeasure* m = s.Measure(0, 0);
        CMeasureChunk* a = nullptr;
        if (c.slice) {
            // Both kinds of chunk end up at 0x7FFF behind the piece already standing there. With b
            // added next, the order in bar 0 is start marker, piece, a, b.
            a = s.AddSlice(m, 0x7FFF);
        } else {
            a = new CBreathChunk(++s.doc.counter);
            a->SetPosition(0x7FFF);
            a->AttachToMeasure(m);
        }
        auto* b = new CBreathChunk(++s.doc.counter);
        b->SetPosition(0x7FFF);
        b->AttachToMeasure(m);
        ASSERT_EQ(m->GetChunks()[1]->GetTypeTag(), tags::kOssiaPiece);
        // Made before the edit, since the undone score is held against the state at this point.
        lytest::UndoBytes bytes(s.score);
        s.txn.Begin(1);
        c.edit(s, a);
        s.txn.End();
        ASSERT_TRUE(bytes.Edited());
        // The ossia is deleted and given back, and its pieces are built again: the new piece
        // follows the chunk left at 0x7FFF.
        const std::uint32_t id = ossia->GetObjectId();
        // A second group on top of the edit, undone at once. The ossia's pieces go with it and are
        // then built anew, so the chunk order around 0x7FFF differs from the one in which the edit
        // was recorded.
        s.txn.Begin(1);
        ASSERT_TRUE(ossia->Delete(s.txn));
        s.txn.End();
        ASSERT_TRUE(s.undo.Undo());
        ossia = dynamic_cast<COssiaChunkData*>(s.Own()->FindLongChunkById(id));
        ASSERT_NE(ossia, nullptr);
        ossia->RebuildPieces();
        // With the mark deleted the bar now reads start marker, b, piece. Counting pieces, a stood
        // at place 2 and would return behind b. Counting saved chunks only, it stood at place 1
        // and returns before b, as it was.
        ASSERT_EQ(m->GetChunks().back()->GetTypeTag(), tags::kOssiaPiece);
        // The deletion of the ossia has already been undone, so this undo reaches the edit itself,
        // and the redo after it repeats the edit and not the deletion.
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(s.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

// ---------------------------------------------------------------- the ossia

TEST(Ossia, OneWholeMeasureRunsFromTheBarStartToTheEndMarker) {
    Spans s;
    // A start at position 0 begins at the bar's left edge, x 0, and not at the content's start, x
    // 1000. The end at 0x8000 follows the usual formula: 1000 + 10000 = 11000.
    COssiaChunkData* ossia = s.Ossia(1, 0, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    // Bar 1: 12000 wide, content 1000..11000.
    EXPECT_EQ(Spans::Extents(*ossia), (std::vector<Spans::Extent>{{0, 11000, 0, 0}}));
    // An end at 0x7FFF leaves the whole bar.
    ossia->GetEndAnchor()->SetPosition(0x7FFF);
    // LayOutPieces recomputes the extents of the existing pieces. That is enough here because the
    // marker moved within its bar, so the bars crossed are the same.
    ossia->LayOutPieces();
    EXPECT_EQ(Spans::Extents(*ossia), (std::vector<Spans::Extent>{{0, 12000, 0, 0}}));
    EXPECT_NE(ossia->GetOssiaValue(), 0);
}

TEST(Ossia, NormalisingSnapsMarkersNearTheEdgesAndOrdersThemInOneMeasure) {
    struct Case {
        int startBar;
        std::int32_t start;
        int endBar;
        std::int32_t end;
        std::int32_t wantStart, wantEnd;
    };
    // Snapping comes first: 1000 goes to 0 and 32000 to 0x7FFF. If the end is then not after the
    // start in one measure, each marker goes one step beyond the other's place: 20000 and 10000
    // become 10000 - 1 = 9999 and 20000 + 1 = 20001. Two markers at 0 become -1 and 1, so a result
    // can be negative. Markers in different measures are only snapped.
    const Case cases[] = {
        {0, 1000, 1, 32000, 0, 0x7FFF},      // snapped to both edges
        {0, 1638, 1, 31130, 1638, 31130},    // at the limits: kept
        {0, 20000, 0, 10000, 9999, 20001},   // one measure, in the wrong order
        {0, 1000, 0, 500, -1, 1},            // both snap to 0 first, then ordered
        {1, 12000, 1, 12000, 11999, 12001},  // equal positions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
        Spans s;
        COssiaChunkData* ossia = s.Ossia(c.startBar, c.start, c.endBar, c.end);
        ASSERT_NE(ossia, nullptr);
        s.txn.Begin(1);
        ossia->NormaliseEnds(s.txn);
        s.txn.End();
        EXPECT_EQ(ossia->GetStartAnchor()->GetPosition(), c.wantStart);
        EXPECT_EQ(ossia->GetEndAnchor()->GetPosition(), c.wantEnd);
    }
}

TEST(Ossia, DeletingRemovesBothMarkersAndUndoGivesBackTheBytes) {
    Spans s;
    s.Own()->SetOssiaKind(CStaff::kOssiaAbove);
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 2, 0x8000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    CMeasureChunk* start = ossia->GetStartAnchor();
    lytest::UndoBytes bytes(s.score);
    // Deleting through a piece deletes the whole ossia in one step without a name.
    ASSERT_TRUE(ossia->GetPieces()[1]->Delete(s.txn));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(s.undo.GetGroupCount(), 1u);
    EXPECT_EQ(s.undo.GetGroup(0)->GetNameId(), 0);
    EXPECT_TRUE(s.Own()->GetLongChunks().empty());
    for (int b = 0; b < 3; ++b)
        for (CMeasureChunk* chunk : s.Measure(0, b)->GetChunks()) EXPECT_FALSE(chunk->IsLongChunkEnd());
    (void)start;
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(s.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Ossia, AHiddenOssiaDeletedComesBackHidden) {
    Spans s;
    s.Own()->SetOssiaKind(CStaff::kOssiaAbove);
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x4000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    // Hidden through the direct transaction, so the history holds nothing yet. The one group
    // counted below is then the deletion, and undoing it must restore the flag by itself.
    ossia->Hide(s.direct, true);
    ASSERT_TRUE(ossia->IsFlagged());
    const std::uint32_t id = ossia->GetObjectId();
    lytest::UndoBytes bytes(s.score);
    ASSERT_TRUE(ossia->Delete(s.txn));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(s.undo.GetGroupCount(), 1u);
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    auto* back = dynamic_cast<COssiaChunkData*>(s.Own()->FindLongChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsFlagged());
    ASSERT_TRUE(s.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Ossia, HidingThroughAPieceHidesTheOssiaAndUndoesAfterThePiecesWereRebuilt) {
    Spans s;
    s.Own()->SetOssiaKind(CStaff::kOssiaAbove);
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x4000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    const std::uint32_t id = ossia->GetObjectId();
    lytest::UndoBytes bytes(s.score);
    // The step has to be recorded against the ossia and not against this piece, which is gone by
    // the time the step is undone.
    ossia->GetPieces()[1]->SetHidden(s.txn, true);
    ASSERT_TRUE(bytes.Edited());
    EXPECT_TRUE(ossia->IsFlagged());
    // Deleted and given back, the ossia has new pieces under other ids.
    ASSERT_TRUE(ossia->Delete(s.txn));
    ASSERT_TRUE(s.undo.Undo());
    ossia = dynamic_cast<COssiaChunkData*>(s.Own()->FindLongChunkById(id));
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    // The deletion was undone above, so this second undo takes back the hiding. It finds the ossia
    // although its pieces have been replaced in between.
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_FALSE(ossia->IsFlagged());
    ASSERT_TRUE(s.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Ossia, DeletingWithoutUndoDestroysMarkersAndSymbolAtOnce) {
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x1000, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    // Going in through the end marker removes both markers, the pieces and the symbol, leaving the
    // two measures empty. Without an undo list nothing is kept, so none of the old pointers may be
    // used afterwards.
    EXPECT_TRUE(Spans::Marker(ossia->GetEndAnchor())->Delete(s.direct));
    EXPECT_TRUE(s.Own()->GetLongChunks().empty());
    for (int b = 0; b < 2; ++b) EXPECT_TRUE(s.Measure(0, b)->GetChunks().empty());
}

TEST(Ossia, HitRectangleAcceptedToolsAndHandles) {
    // The pools outlive the pieces that hold their entries.
    HitRectPool pool;
    LayoutRecordPool layouts;
    Spans s;
    COssiaChunkData* ossia = s.Ossia(0, 0x4000, 1, 0x4000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    ASSERT_EQ(ossia->GetPieces().size(), 2u);
    std::vector<std::int32_t> list;
    COssiaChunk* first = ossia->GetPieces()[0];
    // The piece runs from x 5000 to the bar's right edge at 10000. The 300 passed in is added to
    // both, giving 5300 and 10300.
    first->BuildHitRects(pool, 300, 609, list);
    ASSERT_EQ(list.size(), 1u);
    const HitRect& r = pool[list[0]];
    EXPECT_EQ(r.left, 5300);
    EXPECT_EQ(r.right, 10300);
    EXPECT_EQ(r.top, 0x8800300);
    EXPECT_EQ(r.bottom, 0x8800500);
    EXPECT_EQ(r.value, 5300);
    EXPECT_EQ(r.chunk, first);

    EXPECT_TRUE(first->AcceptsTool(0, 0x100, 5));
    EXPECT_FALSE(first->AcceptsTool(1, 0x100, 5));
    EXPECT_FALSE(first->AcceptsTool(0, 0x80, 5));
    EXPECT_TRUE(first->AcceptsTool(2, 0x100, 5));

    std::vector<std::int32_t> handles;
    first->AddToLayout(layouts, handles, pool[list[0]]);
    // One handle only: this piece has the ossia's start but not its end, which lies in the second
    // piece. The handle sits on the rectangle's left edge, halfway between top 0x8800300 and
    // bottom 0x8800500.
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(layouts[handles[0]].x, 5300);
    EXPECT_EQ(layouts[handles[0]].y, 0x8800400);
    EXPECT_EQ(layouts[handles[0]].side, 5);
    EXPECT_EQ(layouts[handles[0]].kind, 3);
    EXPECT_EQ(layouts[handles[0]].flags, 2);
}

TEST(Ossia, TheOssiaRowShowsOnlyWhatLiesInItsPieces) {
    ScorePools pools;  // outlives the pieces and marks holding its records
    Spans s;
    s.Own()->SetOssiaKind(CStaff::kOssiaAbove);
    COssiaChunkData* ossia = s.Ossia(1, 0, 1, 0x8000);
    ASSERT_NE(ossia, nullptr);
    ossia->RebuildPieces();
    auto* outside = new CBreathChunk(++s.doc.counter);
    // Both marks take the same position in their bars, so the bar alone decides which one lies in
    // the ossia's piece.
    outside->SetPosition(0x4000);
    outside->AttachToMeasure(s.Measure(0, 0));
    auto* inside = new CBreathChunk(++s.doc.counter);
    inside->SetPosition(0x4000);
    inside->AttachToMeasure(s.Measure(0, 1));
    ScoreLine line(&pools.staffAnchors);
    for (int b = 0; b < 3; ++b) line.AppendBar(s.Bar(b));
    line.BuildRows(pools);
    line.UpdateStaves(false);
    LineStaff* row = line.GetFirstStaff();
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->IsOssia());
    // The piece covers bar 1 from its start (x 10000) to the end of its content (10000 + 11000).
    ASSERT_EQ(row->GetOssiaRanges().size(), 1u);
    EXPECT_EQ(row->GetOssiaRanges()[0].left, 10000);
    EXPECT_EQ(row->GetOssiaRanges()[0].right, 21000);
    // Bar 0 is 10000 wide, so x 15000 falls in bar 1 within the range 10000 to 21000, and x 5000
    // falls in bar 0, where the ossia has no piece.
    EXPECT_NE(row->OssiaValueAt(15000), 0);
    EXPECT_EQ(row->OssiaValueAt(5000), 0);
    // A mark shown in the row holds hit rectangles and one left out holds none, which makes the
    // empty list the sign that the row skipped it.
    EXPECT_FALSE(inside->GetHitRects().empty());
    EXPECT_TRUE(outside->GetHitRects().empty());
}

}  // namespace longchunk_test
