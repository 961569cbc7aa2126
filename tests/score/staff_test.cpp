/*
 * Checks how a staff is stored, read back, named, linked and taken apart, on grids small enough to
 * follow by hand. The record tests lay out the expected bytes with Out, save a staff through a
 * RecordWriter and read bytes into a fresh CStaff through a BodyReader, so writing and reading are
 * held to the same layout. Reading leaves measures and long symbols as ids, which
 * ResolveReferences and CheckReferences look up in an id map. The editing tests work inside a
 * begun transaction on the document's counter, and small fakes of long symbols record what the
 * staff asks of them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "score/nativefile.h"
#include "tests/score/grid_fixture.h"
#include "tests/score/measure_fakes.h"
#include "tests/support/record_bytes.h"

namespace {

using gridtest::Body;
using gridtest::BodyReader;
using gridtest::Bytes;
using gridtest::Grid;
using gridtest::Out;

// A voice block of an instrument that has only the defaults.
Bytes DefaultVoice() { return Out().u32(0).u8(0).u8(0).u32(100).u8(255).u8(0).u8(0).u8(0).b; }

// A 1x1 grid: part 1, staff 2, its instruments 3 to 6, bar 7, measure 8, barlines 9 and 10.
class StaffRecord : public ::testing::Test {
protected:
    // Gives voice 0 a value other than the default in each field of its block, so a field left out
    // or written in the wrong place shows up in the bytes. The other three voices keep their
    // defaults.
    void SetUp() override {
        staff = g.Staff(0);
        staff->StoreName("Vl");
        staff->StoreAbbreviation("V");
        CMidiInstrument* in = staff->GetVoiceSlot(0);
        in->SetPort(3);
        in->SetChannel(9);
        in->SetLocked(true);
        in->SetTransposition(5);
        in->SetProgramOverride(40);
        in->SetVolume(90);
        in->SetPan(30);
        in->SetMute(true);
        in->SetSolo(true);
    }
    // The grid is declared before the pointer into it and is built anew for each test, so no
    // setting leaks from one test to the next.
    Grid g{1, 1};
    CStaff* staff = nullptr;
};

// Holds the writer to a byte layout spelled out by hand, then reads the same bytes back. A change
// of field order made in both directions at once would survive a plain round trip, but not the
// comparison with the table.
TEST_F(StaffRecord, WritesTheRecordOfTheTable) {
    RecordWriter w;
    staff->SaveRecord(w, false);
    const Bytes expected = Out()
                               .u32(1)     // part
                               .u32(0)     // index
                               .str("Vl")  // name
                               .str("V")   // abbreviation
                               .u32(7)     // bracketing
                               .u32(0)     // template
                               .u8(0)      // ossia kind
                               .u32(3)     // voice 0: port
                               .u8(9)      // channel
                               .u8(1)      // locked
                               .u32(5)     // transposition
                               .u8(40)     // program override
                               .u8(3)      // volume and pan follow
                               .u8(90)     // volume
                               .u8(30)     // pan
                               .u8(1)      // mute
                               .u8(1)      // solo
                               .raw(DefaultVoice())
                               .raw(DefaultVoice())
                               .raw(DefaultVoice())
                               .ids({8})
                               .ids({})
                               .b;
    EXPECT_EQ(Body(w), expected);
    // The 100 bytes are 10 of record head, 24 up to the voices, 16 for voice 0, 3 times 14 for the
    // default voices and 8 for the two id lists, which have a two-byte count each and one
    // four-byte id.
    EXPECT_EQ(lytest::Written(w).size(), 100u);
    // The stored length counts the whole record, its head included, and 100 fits in the low byte.
    EXPECT_EQ(w.GetBuffer()[5], 100);  // record length

    BodyReader r(Body(w));
    CStaff copy(2);
    copy.LoadBody(*r);
    EXPECT_FALSE((*r).HasError());
    EXPECT_EQ(copy.GetOwnName(), "Vl");
    EXPECT_EQ(copy.GetOwnAbbreviation(), "V");
    EXPECT_EQ(copy.GetBracketing(), 7);
    // The measure is counted although its id 8 has not been resolved to an object yet; the count
    // comes from the list that was read.
    EXPECT_EQ(copy.GetMeasureCount(), 1);
    CMidiInstrument* in = copy.GetVoiceSlot(0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetPort(), 3);
    EXPECT_EQ(in->GetChannel(), 9);
    EXPECT_TRUE(in->IsLocked());
    EXPECT_EQ(in->GetStoredTransposition(), 5);
    EXPECT_EQ(in->GetProgramOverride(), 40);
    EXPECT_EQ(in->GetVolume(), 90);
    EXPECT_EQ(in->GetPan(), 30);
    EXPECT_TRUE(in->GetMuteFlag());
    // Volume and pan read back count as set, so the next save keeps them.
    EXPECT_TRUE(in->IsVolumeChanged());
    EXPECT_TRUE(in->IsPanChanged());
    EXPECT_EQ(copy.GetReferences()[CStaff::kRowMeasures], std::vector<std::uint32_t>{8});
}

// Each body ends with the same two id lists. A voice block read with the wrong size for its
// version would shift them, so the measure count of 1 at the end also proves that the blocks
// before it were consumed exactly.
TEST(Staff, OlderVoiceBlocksFollowTheirVersion) {
    const Bytes head = Out().u32(1).u32(0).str("").str("").u32(7).u32(0).u8(0).b;
    const Bytes tail = Out().ids({8}).ids({}).b;
    // Up to version 520 there are no voice blocks.
    {
        BodyReader r(Out().raw(head).raw(tail).b, 520);
        CStaff staff(2);
        staff.LoadBody(*r);
        EXPECT_FALSE((*r).HasError());
        // Without voice blocks in the file the slots stay null, so code that handles staves from
        // such files has to expect a staff without own instruments.
        EXPECT_EQ(staff.GetVoiceSlot(0), nullptr);
        EXPECT_EQ(staff.GetMeasureCount(), 1);
    }
    // Versions 527 to 529 read volume and pan without a flags byte.
    Bytes body = head;
    for (int v = 0; v < 4; ++v) {
        // These blocks take 15 bytes: 10 up to the transposition, one for the program override,
        // then volume 77, pan 11, mute and solo. If the reader took 77 for a flags byte, the later
        // values would be off.
        Bytes block = Out().u32(1).u8(2).u8(0).u32(100).u8(255).u8(77).u8(11).u8(0).u8(0).b;
        body.insert(body.end(), block.begin(), block.end());
    }
    body.insert(body.end(), tail.begin(), tail.end());
    // The first and the last version of the range are tried, because an error in a version
    // comparison shows at its borders.
    for (std::uint16_t version : {527, 529}) {
        BodyReader r(body, version);
        CStaff staff(2);
        staff.LoadBody(*r);
        EXPECT_FALSE((*r).HasError()) << version;
        // Voice 3 is the last block, so its values are right only if the three blocks before it
        // were read at their full size.
        EXPECT_EQ(staff.GetVoiceSlot(3)->GetVolume(), 77) << version;
        EXPECT_EQ(staff.GetVoiceSlot(3)->GetPan(), 11) << version;
        EXPECT_EQ(staff.GetMeasureCount(), 1) << version;
    }
    // Version 526: no levels, mute or solo.
    Bytes v526 = head;
    for (int v = 0; v < 4; ++v) {
        // Four bytes fewer than in version 527, as the block ends after the program override: 11
        // bytes for each voice.
        Bytes block = Out().u32(1).u8(2).u8(0).u32(100).u8(255).b;
        v526.insert(v526.end(), block.begin(), block.end());
    }
    v526.insert(v526.end(), tail.begin(), tail.end());
    BodyReader r(v526, 526);
    CStaff staff(2);
    staff.LoadBody(*r);
    EXPECT_FALSE((*r).HasError());
    EXPECT_EQ(staff.GetVoiceSlot(1)->GetChannel(), 2);
    // A level that was absent from the file must not count as set, or the next save would write it
    // as if the user had chosen it.
    EXPECT_FALSE(staff.GetVoiceSlot(1)->IsVolumeChanged());
    EXPECT_EQ(staff.GetMeasureCount(), 1);
}

TEST_F(StaffRecord, MuteIsWrittenFromTheOwnFlagAndSoloIsRestoredInTheList) {
    // Another instrument solo silences this one, but its own mute flag stays off.
    CMidiInstrument* other = staff->GetVoiceSlot(1);
    // Only one instrument is solo at a time: SetUp made voice 0 the solo one, and this call takes
    // that away, which is why its solo byte is expected to be 0 below.
    other->SetSolo(true);
    staff->GetVoiceSlot(0)->SetMute(false);
    RecordWriter w;
    staff->SaveRecord(w, false);
    const Bytes body = Body(w);
    // Voice 0 starts at byte 24: part and index take 4 each, the names 4 and 3 with their two-byte
    // lengths, bracketing and template 4 each, and the ossia kind 1.
    const std::size_t voice0 = 4 + 4 + 4 + 3 + 4 + 4 + 1;
    EXPECT_EQ(body[voice0 + 14], 0);       // mute
    EXPECT_EQ(body[voice0 + 15], 0);       // solo
    // Voice 0 takes 16 bytes because its volume and pan follow the flags byte. Voice 1 has no
    // levels and takes 14, so its solo byte is its last one: 24 + 16 + 13 = 53.
    EXPECT_EQ(body[voice0 + 16 + 13], 1);  // voice 1 is the solo one

    // Read into a fresh document: the solo instrument is the list's once the staff registers.
    Grid fresh(1, 1);
    BodyReader r(body, kFileVersion, &fresh.doc);
    auto* loaded = new CStaff(50);
    loaded->LoadBody(*r);
    fresh.grid->SetStaffAt(1, loaded);
    // The solo flag was read with the voice, but the document's instrument list learns of it
    // through this registration.
    loaded->RegisterVoiceInstruments();
    EXPECT_EQ(fresh.doc.instruments.GetSoloInstrument(), loaded->GetVoiceSlot(1));
    fresh.grid->RemoveStaff(loaded);
}

// Choosing the program that the template already has stores 255, the mark for no override, yet the
// voice still counts as having its own instrument. With the template at 24, choosing 24 gives 255
// and choosing 30 gives 30.
TEST(Staff, TemplateProgramIsStoredAsNoOverride) {
    Grid g(1, 1);
    g.score.GetVoiceTable().entries[0].program = 24;
    CStaff* staff = g.Staff(0);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    staff->SetVoiceInstrument(t, 1, 24);
    EXPECT_EQ(staff->GetVoiceSlot(1)->GetProgramOverride(), 255);
    EXPECT_TRUE(staff->IsVoiceInstrumentOwn(1));
    staff->SetVoiceInstrument(t, 1, 30);
    EXPECT_EQ(staff->GetVoiceSlot(1)->GetProgramOverride(), 30);
    EXPECT_EQ(staff->GetVoiceProgram(1), 30);
    t.End();
}

// Separates the two ways to ask for an instrument: GetVoiceInstrument gives the one in effect,
// which a percussion clef replaces by the shared drum instrument, while GetVoiceSlot gives the
// voice's own one. Saving has to use the slots, or the shared settings would end up in each staff.
TEST(Staff, PercussionClefGivesEveryVoiceThePercussionInstrument) {
    Grid g(1, 1);
    CStaff* staff = g.Staff(0);
    CMidiInstrument* own = staff->GetVoiceInstrument(0);
    auto* clef = new mfakes::Clef(100);
    clef->kind = ly::IClefChunk::kPercussionClef;
    CMeasure* first = staff->GetFirstMeasure();
    first->InsertChunk(clef);
    staff->RelinkMeasureChain();
    CMidiInstrument* drums = g.doc.instruments.GetPercussionInstrument();
    for (int v = 0; v < 4; ++v) EXPECT_EQ(staff->GetVoiceInstrument(v), drums) << v;
    EXPECT_EQ(staff->GetVoiceSlot(0), own);  // the own slot is untouched

    // The record keeps the voices' own settings, never the shared drum instrument's.
    drums->SetPort(5);
    RecordWriter w;
    staff->SaveRecord(w, false);
    // With both names empty the voices start at byte 21, and the port's low byte is the last of
    // its four, at 24. It would be 5 if the drum instrument had been written.
    EXPECT_EQ(Body(w)[4 + 4 + 2 + 2 + 4 + 4 + 1 + 3], 0);
}

// The grid holds two staves above the main one at index 2 and one below it. Ossia staves do not
// count for the shown index, so the main staff gets 0, and an ossia itself answers -1 both for
// that index and for its own count of ossias.
TEST(Staff, OssiaStaves) {
    Grid g(4, 1);
    g.Staff(0)->SetOssiaKind(CStaff::kOssiaAbove);
    g.Staff(1)->SetOssiaKind(CStaff::kOssiaAbove);
    g.Staff(3)->SetOssiaKind(CStaff::kOssiaBelow);
    CStaff* main = g.Staff(2);
    EXPECT_EQ(main->CountOssiaAbove(), 2);
    EXPECT_EQ(main->CountOssiaBelow(), 1);
    EXPECT_EQ(main->GetOssiaAbove(0), g.Staff(0));  // the topmost
    EXPECT_EQ(main->GetOssiaAbove(1), g.Staff(1));
    EXPECT_EQ(main->GetOssiaAbove(2), nullptr);
    EXPECT_EQ(main->GetOssiaBelow(0), g.Staff(3));
    EXPECT_EQ(main->GetShownIndex(), 0);
    EXPECT_EQ(g.Staff(0)->GetName(), "Ossia (top)");
    EXPECT_EQ(g.Staff(3)->GetName(), "Ossia (bottom)");
    EXPECT_EQ(g.Staff(3)->GetAbbreviation(), "");
    EXPECT_EQ(g.Staff(0)->GetShownIndex(), -1);
    EXPECT_EQ(g.Staff(0)->CountOssiaAbove(), -1);
}

// The number passed is the place of the ossia wanted. With two above already, place 1 returns the
// existing staff, place 2 creates the next one, and place 3 gives null because it would leave a
// gap.
TEST(Staff, InsertingOssiaStaves) {
    Grid g(3, 2);
    g.Staff(0)->SetOssiaKind(CStaff::kOssiaAbove);
    g.Staff(1)->SetOssiaKind(CStaff::kOssiaAbove);
    CStaff* main = g.Staff(2);
    main->GetFirstMeasure()->SetParamValue(0, 1111);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    EXPECT_EQ(main->GetOssiaAbove(2), nullptr);
    EXPECT_EQ(main->InsertOssiaAbove(t, 1, main), g.Staff(1));  // the existing one
    EXPECT_EQ(main->InsertOssiaAbove(t, 3, main), nullptr);
    const std::uint32_t before = g.doc.counter;
    CStaff* third = main->InsertOssiaAbove(t, 2, main);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetObjectId(), before + 1);  // a fresh id
    EXPECT_EQ(g.Staff(2), third);                 // directly above the main staff
    EXPECT_EQ(main->GetOssiaAbove(2), third);
    EXPECT_EQ(third->GetOssiaKind(), CStaff::kOssiaAbove);
    // The new staff takes its measure settings from the staff passed as the last argument; 1111
    // was set on the main staff before the insertion.
    EXPECT_EQ(third->GetMeasureAt(1)->GetParamValue(0), 1111);
    CStaff* below = main->InsertOssiaBelow(t, 0, main);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(main->GetOssiaBelow(0), below);
    EXPECT_EQ(third->InsertOssiaAbove(t, 0, main), nullptr);  // an ossia has none
    t.End();
}

// The kind byte 7 stands for no known kind, and the reader must still end with one that the naming
// and counting code can handle. Version 520 keeps the body short, since it has no voice blocks.
TEST(Staff, AnyOtherOssiaKindReadsAsBelow) {
    BodyReader r(Out().u32(1).u32(0).str("").str("").u32(7).u32(0).u8(7).ids({}).ids({}).b, 520);
    CStaff staff(2);
    staff.LoadBody(*r);
    EXPECT_EQ(staff.GetOssiaKind(), CStaff::kOssiaBelow);
    EXPECT_EQ(staff.GetName(), "Ossia (bottom)");
}

// A name equal to the template's is stored as empty, so the staff goes on following its template:
// after the switch to template 1 it shows that one's name. Only a differing text, here the
// abbreviation, is kept as the staff's own.
TEST(Staff, NamesFollowTheTemplate) {
    Grid g(1, 1);
    CStaff* staff = g.Staff(0);
    const std::string templateName = g.score.GetVoiceTable().GetName(0);
    EXPECT_EQ(staff->GetName(), templateName);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    staff->SetNameAndAbbreviation(t, templateName, "Pno");
    EXPECT_EQ(staff->GetOwnName(), "");  // the template's name is not stored
    EXPECT_EQ(staff->GetOwnAbbreviation(), "Pno");
    staff->SetTemplate(t, 1);
    EXPECT_EQ(staff->GetName(), g.score.GetVoiceTable().GetName(1));
    t.End();
}

// A long symbol whose record has a head and no body, which makes its size a known 10 bytes. It
// remembers the staff it was linked to.
struct FakeLong : CScoreObject, ly::ILongChunkData {
    explicit FakeLong(std::uint32_t id) : CScoreObject(tags::kSlurData, id) {}
    int GetVoice() const override { return -1; }
    void SetStaffLink(CStaff* s) override { staff = s; }
    void SaveRecord(RecordWriter& w, bool) override {
        w.BeginRecord(tags::kSlurData, GetObjectId());
        w.EndRecord();
    }
    CStaff* staff = nullptr;
};

// An id listed twice must give one entry, since two entries would have the staff handle one object
// twice.
TEST(Staff, LongSymbolListedTwiceIsTakenOnce) {
    BodyReader r(Out().u32(1).u32(0).str("").str("").u32(7).u32(0).u8(0).ids({}).ids({40, 40}).b, 520);
    CStaff staff(2);
    staff.LoadBody(*r);
    auto* symbol = new FakeLong(40);
    IdMap map{{40, symbol}};
    staff.ResolveReferences(map);
    ASSERT_EQ(staff.GetLongChunks().size(), 1u);
    EXPECT_EQ(symbol->staff, &staff);
    // Selection mode lists only the marked long symbols and writes only their records.
    RecordWriter all, marked;
    staff.SaveRecord(all, false);
    staff.SaveRecord(marked, true);
    // The symbol is not marked, so selection mode leaves out its four-byte id in the list and its
    // 10-byte record.
    EXPECT_EQ(all.GetLength() - marked.GetLength(), 4 + 10);
}

// Every long symbol is shown again and asked to refresh its MIDI performance.
TEST(Staff, LongSymbolsAreShownAndRefreshTheirMidi) {
    struct Refreshed : FakeLong {
        using FakeLong::FakeLong;
        void RefreshMidi() override { ++count; }
        int count = 0;
    };
    Grid g(1, 1);
    CStaff* staff = g.Staff(0);
    Refreshed* symbols[] = {new Refreshed(40), new Refreshed(41)};
    for (Refreshed* symbol : symbols) {
        staff->AddLongChunk(symbol);
        // Hidden after it was added, so that being visible at the end can come only from
        // ShowLongChunks.
        symbol->Hide();
    }
    staff->ShowLongChunks();
    staff->NotifyLongChunks();
    for (Refreshed* symbol : symbols) {
        EXPECT_FALSE(symbol->IsHidden());
        EXPECT_EQ(symbol->count, 1);
    }
}

// Rebuilding the staff's long symbols flushes its MIDI part's pending changes, once, when the
// staff has a MIDI track.
TEST(Staff, RebuiltLongSymbolsFlushTheStaffsMidi) {
    // Counts the rebuild calls, so the test can show that the symbols are rebuilt in both rounds
    // and that just the flush depends on the track.
    struct Rebuilt : FakeLong {
        using FakeLong::FakeLong;
        void RebuildPieces() override { ++count; }
        int count = 0;
    };
    struct Flushes : gridtest::ColumnBuilder {
        // Notes the measures passed in, in order, instead of doing any MIDI work; the scoped
        // service below puts this builder in place for one round.
        void FlushMeasureUpdates(CMidiSyncObject* measure) override { flushed.push_back(measure); }
        std::vector<CMidiSyncObject*> flushed;
    };
    for (bool withTrack : {true, false}) {
        Grid g(1, 2);
        CStaff* staff = g.Staff(0);
        Flushes builder;
        ly::ScopedService<ly::ScoreMidiBuilderService> scope{&builder};
        CMidiSyncObject track, midiMeasure;
        if (withTrack) staff->SetPeer(&track);
        staff->GetMeasureAt(1)->SetPeer(&midiMeasure);
        Rebuilt* symbols[] = {new Rebuilt(40), new Rebuilt(41)};
        for (Rebuilt* symbol : symbols) staff->AddLongChunk(symbol);
        staff->RefreshLongChunks();
        for (Rebuilt* symbol : symbols) EXPECT_EQ(symbol->count, 1) << withTrack;
        // Two symbols were rebuilt, but one flush is expected: it belongs to the staff and not to
        // each symbol.
        EXPECT_EQ(builder.flushed,
                  withTrack ? std::vector<CMidiSyncObject*>{&midiMeasure} : std::vector<CMidiSyncObject*>{})
            << withTrack;
        // The peers are locals declared after the grid and so are destroyed before it. Unlinking
        // them here keeps the staff and its measure from holding pointers to dead objects while
        // the grid is torn down.
        staff->GetMeasureAt(1)->UnlinkMidiPeer();
        if (withTrack) staff->UnlinkMidiPeer();
    }
}

// Clef chaining switched back on links the chain at once.
TEST(Staff, ChainingSwitchedOnLinksTheClefs) {
    Grid g(1, 3);
    CStaff* staff = g.Staff(0);
    auto* clef = new mfakes::Clef(100);
    staff->GetFirstMeasure()->InsertChunk(clef);
    staff->SetClefChaining(false);
    staff->RelinkMeasureChain();
    // The loop starts at bar 1 because the clef itself stands in bar 0; with chaining off, the
    // relink hands nothing on to the later bars.
    for (int b = 1; b < 3; ++b) EXPECT_EQ(g.Bar(b)->GetMeasure(0)->GetStartClef(), nullptr) << b;
    staff->EnableMeasureChain();
    EXPECT_TRUE(staff->IsClefChaining());
    for (int b = 1; b < 3; ++b) EXPECT_EQ(g.Bar(b)->GetMeasure(0)->GetStartClef(), clef) << b;
}

// A clef and a long symbol do not make a staff count as filled, while a text does. The full staff
// must come through untouched, and the empty one must leave the grid together with its measure,
// chunks and symbol.
TEST(Staff, DetachAllIfEmptyTakesOnlyAStaffWithoutContent) {
    struct CountedLong : FakeLong {
        CountedLong(std::uint32_t id, int& gone) : FakeLong(id), gone_(gone) {}
        ~CountedLong() override { ++gone_; }
        int& gone_;
    };
    Grid g(2, 1);
    CStaff* full = g.Staff(0);
    CStaff* empty = g.Staff(1);
    // The counter is shared by all fake chunks and the grid may hold some already, so the test
    // compares with this start value and not with zero.
    const int chunksBefore = mfakes::Chunk::alive;
    full->GetFirstMeasure()->InsertChunk(new mfakes::Chunk(tags::kText, 100));
    auto* clef = new mfakes::Clef(101);
    CMeasure* measure = empty->GetFirstMeasure();
    measure->InsertChunk(clef);
    int gone = 0;
    auto* symbol = new CountedLong(102, gone);
    empty->AddLongChunk(symbol);
    EXPECT_FALSE(full->IsEmpty());
    EXPECT_TRUE(empty->IsEmpty());

    ObjectList removed;
    EXPECT_FALSE(full->DetachAllIfEmpty(&removed));
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(empty->DetachAllIfEmpty(&removed));

    const auto listed = [&](const void* object) {
        // Compares addresses and reads nothing through them, because the list also names objects
        // that have already been destroyed, such as the clef and the long symbol.
        return std::find(removed.begin(), removed.end(), object) != removed.end();
    };
    EXPECT_TRUE(listed(clef));
    EXPECT_TRUE(listed(measure));
    EXPECT_TRUE(listed(symbol));
    // The staff comes last, after the things it held.
    EXPECT_EQ(removed.back(), static_cast<CScoreObject*>(empty));
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(mfakes::Chunk::alive, chunksBefore + 1);  // only the full staff's chunk is left
    EXPECT_EQ(g.grid->IndexOfStaff(empty), CSystemManager::kNotFound);
    const auto& measures = g.grid->GetSystem(0)->GetMeasures();
    // The system keeps its own list of measures, which would be left with a stale pointer if only
    // the staff let go of the measure.
    EXPECT_EQ(std::find(measures.begin(), measures.end(), measure), measures.end());
    EXPECT_EQ(g.grid->IndexOfStaff(full), 0);
}

// Id 5 exists but belongs to a staff, and id 6 belongs to no object in the list. The check has to
// refuse such ids before they are resolved, because a staff used as a measure would be read as the
// wrong type.
TEST(Staff, WrongKindsFailTheLinkCheck) {
    BodyReader r(Out().u32(1).u32(0).str("").str("").u32(7).u32(0).u8(0).ids({5}).ids({6}).b, 520);
    auto* staff = new CStaff(2);
    staff->LoadBody(*r);
    auto* wrong = new CStaff(5);  // a staff where a measure belongs
    ObjectList list{staff, wrong};
    IdMap map;
    BuildIdMap(list, map);
    EXPECT_FALSE(CheckReferences(list, map));
    DeleteObjects(list);
}

}  // namespace
