// Old score files: what each record of a staff row becomes, driven through the reader's state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "score/barline.h"
#include "score/measure.h"
#include "score/nativefile.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/old_score_reader.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/text_chunk.h"
#include "symbols/tuplet.h"

namespace {

using ly::OldRecord;

// Packs the four characters big-endian, so "dyns" becomes 0x64796E73. It serves tags that arrive
// as run-time strings, which Rec cannot take because its parameter is a five-char array. Each char
// passes through uint8_t first, since a signed char above 0x7F would otherwise spread its sign bit
// over the higher bytes.
std::uint32_t TagOf(const std::string& t) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
}

// A line of three bars 1000, 2000 and 1500 wide on one staff, with a barline between bars and at
// both ends; the row's staff space is 256, so that an offset y is 2y placement units.
struct Mapping : ::testing::Test {
    // Sets up by hand the state that MapRecord and Locate work from: the line with its grid,
    // widths and barlines, and the row with its staff. No references are joined here; the objects
    // merely stand in the list with their ids, and the linking test adds the joins itself.
    Mapping() {
        reader.list = &list;
        reader.version = 290;
        staff = reader.Make<CStaff>(0u);
        auto& line = reader.line;
        line.grid.resize(1);
        line.headerWidths.assign(1, std::vector<std::int32_t>(3, 0));
        // Laid end to end, the bars begin at 0, 1000 and 3000 and the line ends at 4500. The x
        // values in the tests are chosen against these edges.
        for (std::int32_t width : {1000, 2000, 1500}) {
            line.bars.push_back(reader.Make<CSystem>(0u));
            line.widths.push_back(width);
        }
        for (int b = 0; b < 3; ++b) line.grid[0].push_back(reader.Make<CMeasure>(0u));
        for (int i = 0; i < 4; ++i) barlines.push_back(reader.Make<CBarlineChunk>(0u));
        // Neighbouring bars share a barline: barlines[b + 1] ends bar b and starts bar b + 1,
        // which is why three bars take four barlines.
        for (int b = 0; b < 3; ++b) {
            line.startBarlines.push_back(barlines[std::size_t(b)]);
            line.endBarlines.push_back(barlines[std::size_t(b) + 1]);
        }
        reader.row.staffIndex = 0;
        reader.row.staff = staff;
        reader.row.space = 256;
    }
    // Ownership depends on how far the test went. Before the references are resolved, the list is
    // the one place that holds the objects and frees them. Afterwards the bars free what hangs on
    // them, so going through the list as well would delete those objects twice.
    ~Mapping() override {
        if (linked) {
            // The staff lets go of its measures before the bars free them with their chunks and
            // their barlines.
            delete staff;
            for (CSystem* bar : reader.line.bars) delete bar;
            delete part;
        } else {
            DeleteObjects(list);
        }
    }

    // The array parameter accepts four-character literals and rejects other lengths at compile
    // time. An extra of -1 means that the record names no voice. Tests with a run-time tag pass
    // any literal here and overwrite r.tag afterwards.
    static OldRecord Rec(const char (&tag)[5], std::int32_t x0 = 0, std::int32_t y0 = 0, std::int32_t x1 = 0,
                         std::int32_t y1 = 0) {
        OldRecord r;
        r.tag = MakeTypeTag(tag);
        r.left = x0;
        r.top = y0;
        r.right = x1;
        r.bottom = y1;
        r.extra = -1;
        return r;
    }
    // A chord (S3 = 1) or a rest (S3 = 0) of TYPE in VOICE.
    static OldRecord Stem(std::uint32_t s3, std::uint32_t type, std::int32_t voice, std::int32_t y0 = 0,
                          std::int32_t y1 = 0) {
        // The box has no x of its own, because a stem stands where the current slice stands. A
        // "vrte" or "grcn" record therefore has to be mapped first, or the stem makes nothing.
        OldRecord r = Rec("stem", 0, y0, 0, y1);
        r.s3 = s3;
        r.s1 = type;
        r.extra = voice;
        return r;
    }
    // Returns how many objects the record appended to the list. Zero does not mean that nothing
    // happened: a multi-measure rest or a "tup~" changes existing objects without adding one.
    std::size_t Map(const OldRecord& record) {
        const std::size_t before = list.size();
        reader.MapRecord(record);
        return list.size() - before;
    }
    // Gives null both for an empty list and when the newest object is of another type, so a test
    // has to assert the pointer before using it.
    template <class T>
    T* Last() {
        return list.empty() ? nullptr : dynamic_cast<T*>(list.back());
    }
    CMeasure* Measure(int bar) const { return reader.line.grid[0][std::size_t(bar)]; }
    // Reads the row of ids instead of the resolved pointers, so it works before ResolveReferences
    // has run.
    static const std::vector<std::uint32_t>& Chunks(const CMeasure* m) {
        return m->GetReferences()[CMeasure::kRowChunks];
    }
    static bool Lists(const CMeasure* m, const CScoreObject* o) {
        const auto& ids = Chunks(m);
        return std::find(ids.begin(), ids.end(), o->GetObjectId()) != ids.end();
    }

    ObjectList list;
    // Keeps state from record to record: slice, stem and note are the current ones, and later
    // records attach to them. The order of the Map calls in a test is therefore part of its input.
    ly::OldScoreReader reader;
    CStaff* staff = nullptr;
    // Stays null except in the linking test, which creates the part and leaves it to the
    // destructor's linked branch.
    CPart* part = nullptr;
    std::vector<CBarlineChunk*> barlines;
    // To be set once ResolveReferences has run over the list; it selects which way the destructor
    // frees the objects.
    bool linked = false;
};

// A position is the offset behind the header, scaled so that the rest of the bar is 32768 and
// truncated toward zero: 500 of 1000 gives 16384, and -100 gives -3276 from -3276.8. An x left of
// the line stays in bar 0. One at or past the end stays in the last bar but counts from 4500, so
// 4500 gives 0 and 4800 gives 300 * 32768 / 1500 = 6553.
TEST_F(Mapping, LocateWalksTheBarsAndSkipsTheHeader) {
    // Bar 1 now has 2000 - 400 = 1600 units for music. Its left edge, x = 1000, lies 400 before
    // them and gives -400 * 32768 / 1600 = -8192, while 2200 lies 800 into them and gives 16384.
    reader.line.headerWidths[0][1] = 400;
    struct Case {
        std::int32_t x;
        int bar;
        std::int32_t position;
    };
    for (Case c : {Case{500, 0, 16384}, Case{-100, 0, -3276}, Case{1000, 1, -8192}, Case{2200, 1, 16384},
                   Case{4500, 2, 0}, Case{4800, 2, 6553}}) {
        const auto at = reader.Locate(c.x);
        EXPECT_EQ(at.bar, c.bar) << c.x;
        EXPECT_EQ(at.position, c.position) << c.x;
        EXPECT_EQ(at.measure, Measure(c.bar)) << c.x;
    }
    // A header as wide as the bar leaves no room: position 0.
    reader.line.headerWidths[0][0] = 1000;
    EXPECT_EQ(reader.Locate(500).position, 0);
    // The grid has a single row, so staff index 1 finds no measure and the result carries null.
    reader.row.staffIndex = 1;
    EXPECT_EQ(reader.Locate(500).measure, nullptr);
}

TEST_F(Mapping, MarksTakeThePlainWordLongSymbolsTheStaffBit) {
    // The height comes from the bottom of the box: 256 doubles to 0x200, and 0x800800 - 0x200 is
    // 0x800600. The top, 0, would have given the top line itself.
    ASSERT_EQ(Map(Rec("dyns", 500, 0, 600, 256)), 1u);
    auto* mark = Last<CDynaSymbolChunk>();
    ASSERT_TRUE(mark);
    // Two steps below the top line, fraction 0, no staff bit.
    EXPECT_EQ(mark->GetPlacement(), 0x800600u);
    EXPECT_EQ(mark->GetOwnerRefId(), Measure(0)->GetObjectId());
    EXPECT_EQ(mark->GetPosition(), 16384);
    EXPECT_TRUE(Lists(Measure(0), mark));

    // The symbol crosses a barline on purpose. Its start lies in bar 0, its end 1200 into the 2000
    // of bar 1, which is 19660.8 and truncates to 19660.
    OldRecord hairpin = Rec("dyna", 500, 256, 2200, 256);
    hairpin.kind = 1;
    hairpin.extra = 6;
    // A long symbol yields three objects in a fixed order: the shared data, the start anchor, the
    // end anchor. The indexing from the back of the list depends on that order.
    ASSERT_EQ(Map(hairpin), 3u);
    auto* data = dynamic_cast<CHairpinChunkData*>(list[list.size() - 3]);
    auto* start = dynamic_cast<CLongChunkEnd*>(list[list.size() - 2]);
    auto* end = Last<CLongChunkEnd>();
    ASSERT_TRUE(data && start && end);
    // The same height as the mark above, with 0x08000000 added as the staff bit.
    EXPECT_EQ(data->GetBasePitch(), 0x08800600);
    EXPECT_EQ(data->GetKind(), 1);
    // The voice is extra modulo 4, so 6 becomes 2.
    EXPECT_EQ(data->GetVoice(), 2);
    EXPECT_EQ(start->GetTypeTag(), tags::kHairpinStart);
    EXPECT_EQ(end->GetTypeTag(), tags::kHairpinEnd);
    EXPECT_EQ(start->GetPosition(), 16384);
    EXPECT_EQ(end->GetPosition(), 19660);
    EXPECT_TRUE(Lists(Measure(0), start));
    EXPECT_TRUE(Lists(Measure(1), end));
    // The links run both ways: each anchor names its data, and the data lists its anchors start
    // first. Likewise the data names the staff and the staff lists the data.
    EXPECT_EQ(start->GetDataRefId(), data->GetObjectId());
    EXPECT_EQ(data->GetReferences()[CLongChunkData::kRowAnchors],
              (std::vector<std::uint32_t>{start->GetObjectId(), end->GetObjectId()}));
    EXPECT_EQ(data->GetReferences()[CLongChunkData::kRowStaff][0], staff->GetObjectId());
    EXPECT_EQ(staff->GetReferences()[CStaff::kRowLongChunks].back(), data->GetObjectId());
}

// The bit with value 2 decides: subclass 2 and 3 set the flag and 1 does not. A "vrte" with the
// same bit stays unflagged.
TEST_F(Mapping, DisplayFlagFromSubclassBitOne) {
    struct Case {
        const char* tag;
        std::uint8_t subclass;
        bool flagged;
    };
    for (Case c :
         {Case{"dyns", 2, true}, Case{"dyns", 1, false}, Case{"brth", 3, true}, Case{"vrte", 2, false}}) {
        OldRecord r = Rec("dyns", 500);
        r.tag = TagOf(c.tag);
        r.subclass = c.subclass;
        ASSERT_EQ(Map(r), 1u) << c.tag;
        EXPECT_EQ(dynamic_cast<CChunk*>(list.back())->IsFlagged(), c.flagged) << c.tag;
    }
    OldRecord line = Rec("cres", 500, 0, 600, 0);
    line.subclass = 2;
    ASSERT_EQ(Map(line), 3u);
    // For a long symbol the flag is looked up on the shared data object, the first of the three.
    EXPECT_TRUE(dynamic_cast<CLongChunkData*>(list[list.size() - 3])->IsFlagged());
}

// The rest's type, 12, ends up as the count of the bar that holds the current slice. The slice at
// x = 2200 makes that bar 1, and bar 0 has to keep its 0.
TEST_F(Mapping, MultiMeasureRestMakesNoChunk) {
    ASSERT_EQ(Map(Rec("vrte", 2200)), 1u);
    EXPECT_EQ(Map(Stem(0, 12, 0)), 0u);
    EXPECT_EQ(reader.line.bars[1]->GetMultiRestCount(), 12);
    EXPECT_EQ(reader.line.bars[0]->GetMultiRestCount(), 0);
}

// Heights come out in whole steps, with 8 for the top line and 4 for the middle one. An end of 256
// is two steps down and gives 6. 384 would give 5 and 640 would give 3, and both are drawn to 4,
// while 896 keeps its 1. For type 4 the middle of 0 to 1280 is used, again 640 and so 4.
TEST_F(Mapping, RestHeightRoundsNearTheMiddleLine) {
    struct Case {
        std::uint32_t type;
        std::int32_t y0, y1;
        std::int32_t position;
    };
    // y1 (or the middle of the box for types above 3) 2y below the top line's 0x800800, in steps.
    for (Case c : {Case{3, 0, 256, 0x88006}, Case{3, 0, 384, 0x88004}, Case{3, 0, 512, 0x88004},
                   Case{3, 0, 640, 0x88004}, Case{3, 0, 896, 0x88001}, Case{4, 0, 1280, 0x88004}}) {
        // A new slice for each case keeps the slot of voice 1 free; the member row checked below
        // is indexed by voice.
        ASSERT_EQ(Map(Rec("vrte", 500)), 1u);
        ASSERT_EQ(Map(Stem(0, c.type, 1, c.y0, c.y1)), 1u);
        auto* rest = Last<CRestChunk>();
        ASSERT_TRUE(rest);
        EXPECT_EQ(rest->GetRestPosition(), c.position) << c.y1;
        EXPECT_EQ(rest->GetDurationType(), int(c.type));
        EXPECT_EQ(rest->GetVoice(), 1);
        EXPECT_EQ(rest->GetReferences()[0][0], reader.slice->GetObjectId());
        EXPECT_EQ(reader.slice->GetReferences()[CVerticalEventChunk::kRowMembers][1], rest->GetObjectId());
        // A rest leaves no current chord behind, so a following note or tie cannot attach to an
        // older one.
        EXPECT_EQ(reader.stem, nullptr);
    }
}

TEST_F(Mapping, TupletEndFollowsIntoTheLaterSlice) {
    ASSERT_EQ(Map(Rec("vrte", 500)), 1u);
    ASSERT_EQ(Map(Stem(1, 5, 2)), 1u);
    OldRecord tupl = Rec("tupl", 0, 256, 0, 256);
    // wordA is the key that a later "tup~" repeats to find this tuplet again.
    tupl.wordA = 7;
    tupl.valueE = 3;
    tupl.valueF = 2;
    ASSERT_EQ(Map(tupl), 3u);
    auto* tuplet = dynamic_cast<CTupletChunkData*>(list[list.size() - 3]);
    auto* start = dynamic_cast<CLongChunkEnd*>(list[list.size() - 2]);
    auto* end = Last<CLongChunkEnd>();
    ASSERT_TRUE(tuplet && start && end);
    // The record itself names no voice; the 2 comes from the chord mapped just before.
    EXPECT_EQ(tuplet->GetVoice(), 2);
    EXPECT_EQ(tuplet->GetNumber(), 3);
    EXPECT_EQ(tuplet->GetRatio(), 2);
    EXPECT_EQ(tuplet->GetParam(0), 0x08800600);
    // The anchors straddle the slice at 16384, one unit before it and one behind, so a tuplet over
    // a single slice still has its start before its end.
    EXPECT_EQ(start->GetPosition(), 16383);
    EXPECT_EQ(end->GetPosition(), 16385);
    EXPECT_TRUE(Lists(Measure(0), end));

    // The new slice stands at 19660 in bar 1. The "tup~" then moves the existing end anchor to one
    // behind it, 19661, and makes no new object.
    ASSERT_EQ(Map(Rec("vrte", 2200)), 1u);
    OldRecord more = Rec("tup~");
    more.wordA = 7;
    EXPECT_EQ(Map(more), 0u);
    EXPECT_EQ(end->GetOwnerRefId(), Measure(1)->GetObjectId());
    EXPECT_EQ(end->GetPosition(), 19661);
    EXPECT_TRUE(Lists(Measure(1), end));
    // Moving the anchor has to take its id out of the old measure as well, or two measures would
    // list the same chunk.
    EXPECT_FALSE(Lists(Measure(0), end));
    EXPECT_TRUE(Lists(Measure(0), start));
}

TEST_F(Mapping, RepeatMarksGoToTheMeasureOrItsBarlines) {
    OldRecord last = Rec("repe", 2200, 0, 2200, 0);
    last.kind = 10;
    // Kind 10 becomes a property of the measure under x, hence no new object.
    EXPECT_EQ(Map(last), 0u);
    EXPECT_TRUE(Measure(1)->IsRepeatLast());
    EXPECT_FALSE(Measure(0)->IsRepeatLast());

    struct Case {
        std::int32_t x;
        CBarlineChunk* barline;
    };
    // Bar 1: 1100 stands at position 1638, 2900 at 31129.
    for (Case c : {Case{1100, barlines[1]}, Case{2900, barlines[2]}}) {
        OldRecord jump = Rec("repe", c.x, 0, c.x, 0);
        jump.kind = 3;
        ASSERT_EQ(Map(jump), 1u) << c.x;
        auto* made = Last<CJumpChunk>();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetKind(), 3);
        // The jump goes to the nearer side of its bar: 1638 is close to the left edge and picks
        // barlines[1], the start of bar 1, while 31129 is close to the right edge and picks
        // barlines[2].
        EXPECT_EQ(made->GetBarlineRef(), c.barline->GetObjectId()) << c.x;
    }
}

TEST_F(Mapping, TextEntriesAndTheirStyles) {
    // k = 0, style 2, two bytes, then the text at offset 6.
    reader.row.textBlock = {0, 0, 2, 0, 0, 0, 'H', 0xE9, 0};
    struct Case {
        std::uint16_t version;
        int style;
    };
    for (Case c : {Case{297, 5}, Case{298, 2}}) {
        reader.version = c.version;
        OldRecord text = Rec("text", 500, 256, 900, 600);
        // textRef counts back from the end of the block. The block has nine bytes, so 9 leads to
        // offset 0, the k of the note above.
        text.textRef = 9;
        ASSERT_EQ(Map(text), 1u);
        auto* made = Last<CTextChunk>();
        ASSERT_TRUE(made);
        // The stored byte 0xE9 is a single-byte é and comes out as the two UTF-8 bytes C3 A9.
        EXPECT_EQ(made->GetTextBlock().lines, std::vector<std::string>{"H\xC3\xA9"});
        // With version 297 the stored style 2 turns into 5, while with 298 it is taken as it
        // stands.
        EXPECT_EQ(made->GetTextBlock().styleIndex, c.style) << c.version;
        EXPECT_EQ(made->GetPlacement(), 0x800600u);
        EXPECT_EQ(made->GetPosition(), 16384);
    }
    OldRecord outside = Rec("text", 500);
    // Counting 20 back from the end of a nine-byte block lands before its start, so no text is
    // made.
    outside.textRef = 20;
    EXPECT_EQ(Map(outside), 0u);
}

TEST_F(Mapping, LyricSyllablesFillTheVerses) {
    // k = 0: the first code at offset 5, its characters from 6; a 4 brings the next code.
    reader.row.textBlock = {0, 0,    0,   0,   0, 12,   'H', 'a', 'l', 4,  15,
                            4, 0x1E, 'l', 'o', 4, 0x03, 's', 'o', 4,   12, 0};
    // The block walks through five verses. Code 12 with "Hal" ends in a hyphen, 15 without
    // characters becomes an extender "_", 0x1E with "lo" ends in a hyphen again and 3 with "so"
    // closes the word with a space. The last 12 has no characters and leaves a lone "-". The verse
    // number counts the codes from 0.
    OldRecord slice = Rec("vrte", 500);
    slice.textRef = std::uint32_t(reader.row.textBlock.size());
    ASSERT_EQ(Map(slice), 1u);
    const std::vector<LyricSyllable> expected = {LyricSyllable("Hal", '-', 0), LyricSyllable("_", '_', 1),
                                                 LyricSyllable("lo", '-', 2), LyricSyllable("so", ' ', 3),
                                                 LyricSyllable("-", '-', 4)};
    EXPECT_EQ(reader.slice->GetLyrics(), expected);
}

TEST_F(Mapping, RecordsWithoutWhatTheyNeedMakeNothing) {
    for (const char* tag : {"stem", "not~", "bea~", "tieb", "tie-", "tupl", "tup~", "arpg", "ped^", "zzzz"}) {
        OldRecord r = Rec("zzzz", 500, 0, 600, 0);
        r.tag = TagOf(tag);
        // These fields make the "stem" a chord of type 4, so what stops it is the lack of a
        // current slice and not an empty record.
        r.s3 = 1;
        r.s1 = 4;
        r.kind = 16;
        EXPECT_EQ(Map(r), 0u) << tag;
    }
    // A slice without a chord: no head, no beam member, no tie.
    ASSERT_EQ(Map(Rec("vrte", 500)), 1u);
    OldRecord beam = Rec("beam");
    EXPECT_EQ(Map(beam), 1u);  // the beam alone
    for (const char* tag : {"not~", "bea~", "tieb"}) {
        OldRecord r = Rec("zzzz");
        r.tag = TagOf(tag);
        EXPECT_EQ(Map(r), 0u) << tag;
    }
    // Five voices in one slice: the fifth finds no slot.
    for (int v = 0; v < 4; ++v) ASSERT_EQ(Map(Stem(0, 4, v)), 1u);
    EXPECT_EQ(Map(Stem(0, 4, 0)), 0u);
}

TEST_F(Mapping, ObjectsLinkThroughTheirRows) {
    // The grid as the file walk joins it: a part listing the staff and the bars.
    part = reader.Make<CPart>(0u);
    // Staff, measures, bars, part and barlines name each other by id from both sides.
    // CheckReferences runs over the whole list below, so the joins have to be complete before it.
    staff->SetPartRef(part->GetObjectId());
    part->AddStaffReference(staff->GetObjectId());
    for (int b = 0; b < 3; ++b) {
        CMeasure* m = Measure(b);
        m->SetBarAndStaffIds(staff->GetObjectId(), reader.line.bars[std::size_t(b)]->GetObjectId());
        staff->AddMeasureRef(m->GetObjectId());
        reader.line.bars[std::size_t(b)]->AddMeasureRef(m->GetObjectId());
        reader.line.bars[std::size_t(b)]->SetPartRef(part->GetObjectId());
        reader.line.bars[std::size_t(b)]->SetStartBarlineRef(barlines[std::size_t(b)]->GetObjectId());
        reader.line.bars[std::size_t(b)]->SetEndBarlineRef(barlines[std::size_t(b) + 1]->GetObjectId());
        part->AddSystemReference(reader.line.bars[std::size_t(b)]->GetObjectId());
    }
    for (std::size_t i = 0; i < barlines.size(); ++i)
        barlines[i]->SetBarRefs(i > 0 ? reader.line.bars[i - 1]->GetObjectId() : 0,
                                i < 3 ? reader.line.bars[i]->GetObjectId() : 0);
    OldRecord note = Rec("not~");
    // The sum is 0x8008, and shifted it gives 0x800800, the placement of the top line. The head's
    // step below is the same 0x8008 with 0x80000 set.
    note.step = (0x88 + 0x7F80) << 8;
    OldRecord tie = Rec("tieb");
    // The ties and the beam are matched by wordA: 1 joins "tieb" with "tie-", and 2 joins "beam"
    // with "bea~".
    tie.wordA = 1;
    tie.p0.y = 20;
    tie.p1.y = 10;
    OldRecord beam = Rec("beam");
    beam.wordA = 2;

    Map(Rec("vrte", 500));
    // Copied at once, because the next slice, stem or note record replaces the reader's current
    // one.
    CVerticalEventChunk* first = reader.slice;
    Map(Stem(1, 4, 0, 0, 256));
    CStemChunk* chord1 = reader.stem;
    Map(note);
    CNoteChunk* head1 = reader.note;
    Map(tie);
    auto* tieData = Last<CTieChunkData>();
    Map(beam);
    auto* beamData = Last<CBeamChunkData>();

    // The grace slice lies in bar 1, so both the tie and the beam run across a barline.
    Map(Rec("grcn", 2200));
    CVerticalEventChunk* grace = reader.slice;
    OldRecord graceStem = Stem(8, 5, 0);
    Map(graceStem);
    CStemChunk* graceChord = reader.stem;
    beam.tag = MakeTypeTag("bea~");
    // Adds the current chord to the beam with the same key, so it has to come after the grace
    // stem. Likewise "tie-" ends at the current note and has to come after the second head.
    Map(beam);
    Map(note);
    CNoteChunk* head2 = reader.note;
    tie.tag = MakeTypeTag("tie-");
    Map(tie);
    ASSERT_TRUE(first && chord1 && head1 && tieData && beamData && grace && graceChord && head2);

    IdMap map;
    BuildIdMap(list, map);
    ASSERT_TRUE(CheckReferences(list, map));
    for (CScoreObject* object : list) object->ResolveReferences(map);
    // These steps were queued while mapping and run after the whole list is resolved, because they
    // may need pointers in place of ids.
    for (auto& step : reader.afterLink) step();
    linked = true;

    EXPECT_EQ(Measure(0)->GetChunks(), ChunkList{first});
    EXPECT_EQ(first->GetVoiceChunk(0), chord1);
    EXPECT_EQ(chord1->GetSlice(), first);
    EXPECT_EQ(chord1->GetNotes(), std::vector<CNoteChunk*>{head1});
    EXPECT_EQ(head1->GetStep(), 0x80000 | (0x88 + 0x7F80));
    EXPECT_TRUE(grace->IsGrace());
    EXPECT_EQ(grace->GetVoiceChunk(0), graceChord);
    // Not flagged 8: the stem turns down; a flagged grace chord keeps 3/4 of its length.
    EXPECT_EQ(chord1->GetOwnStemLength(), -CStemChunk::kDefaultStemLength);
    EXPECT_EQ(graceChord->GetOwnStemLength(), CStemChunk::kDefaultStemLength * 3 / 4);
    EXPECT_EQ(tieData->GetFirstNote(), head1);
    EXPECT_EQ(tieData->GetSecondNote(), head2);
    EXPECT_EQ(head1->GetTieOut(), tieData);
    EXPECT_FALSE(tieData->IsBelow());  // the curve rises from its start
    // y grows downward, so going from 20 at p0 to 10 at p1 means that the curve leaves upward.
    EXPECT_EQ(beamData->GetStems(), (std::vector<CStemChunk*>{chord1, graceChord}));
    EXPECT_EQ(chord1->GetBeam(), beamData);
    // The first chord's bottom (not flagged 8) gives the start height, the grace chord's top the end.
    EXPECT_EQ(beamData->GetStartHeight(), 0x08800600);
    EXPECT_EQ(beamData->GetEndHeight(), 0x08800800);
    const auto& held = staff->GetLongChunks();
    // Guards against listing a long symbol twice, once when it is made and once more when it is
    // linked.
    EXPECT_EQ(std::count(held.begin(), held.end(), tieData), 1);
    EXPECT_EQ(std::count(held.begin(), held.end(), beamData), 1);
}

}  // namespace
