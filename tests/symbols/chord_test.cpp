// Chords: heads on the two sides of the stem, widths, extents, stems set by beams and the record.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Above;
using symtest::Below;
using symtest::Own;

// "L" or "R" for each head in step order.
std::string Sides(const CStemChunk& chord) {
    // The letters follow the order of GetNotes, lowest head first, so "LRL" reads from the bottom
    // of the chord upwards.
    std::string sides;
    for (const CNoteChunk* head : chord.GetNotes()) sides += head->IsLeftOfStem() ? 'L' : 'R';
    return sides;
}

TEST(ChordHeads, SecondsGoToTheOtherSideOfTheStem) {
    struct Case {
        // With the stem up the lowest head takes the left side and seconds alternate from there:
        // -2 L, -1 R, 0 L. With the stem down the count starts at the top head on the right: 0 R,
        // -1 L, -2 R.
        int type;
        std::int32_t stemLength;
        std::vector<std::int32_t> steps;
        const char* sides;
        bool seconds;
    };
    // C D E on a treble staff are the steps -2, -1, 0.
    const Case cases[] = {
        {4, 1792, {Own(-2), Own(-1), Own(0)}, "LRL", true},
        {4, -1792, {Own(-2), Own(-1), Own(0)}, "RLR", true},
        {4, 1792, {Own(-2), Own(-1), Own(0), Own(1)}, "LRLR", true},
        {4, 1792, {Own(0), Own(2), Own(4)}, "LLL", false},
        {4, -1792, {Own(0), Own(2), Own(4)}, "RRR", false},
        // A whole note has no stem: the stem-down rule.
        {2, 0, {Own(3), Own(4)}, "LR", true},
        // The same line on two staves is not a second.
        {4, 1792, {Below(8), Own(0), Own(1)}, "LLR", true},
        {4, 1792, {Own(8), Above(0)}, "LL", false},
    };
    for (const Case& c : cases) {
        symtest::Score s(2);
        CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
        auto* chord = new CStemChunk(++s.doc.counter, c.type, 0);
        chord->AttachToSlice(slice);
        // The stem length is set before the heads exist. The sides are read straight after the
        // last CreateNote, so adding heads must keep them up to date without a further call.
        chord->SetStemLength(c.stemLength);
        for (std::int32_t step : c.steps) chord->CreateNote(++s.doc.counter, step);
        EXPECT_EQ(Sides(*chord), c.sides) << c.type << " " << c.stemLength << " " << c.steps.size();
        EXPECT_EQ(chord->HasSecondHeads(), c.seconds);
    }
}

TEST(ChordHeads, WidthsInQuartersOfAHead) {
    symtest::Score s;
    // One chord per slice: chords of one slice are placed in columns beside each other.
    CStemChunk* quarter = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x1000), 4, {Own(2)});
    // One head is four quarters wide. A second adds another head's width beside the stem, and the
    // eighth's flag takes the same room, so both of those reach 8.
    EXPECT_EQ(quarter->GetWidth(), 4);
    CStemChunk* second = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x2000), 4, {Own(4), Own(5)});
    EXPECT_EQ(second->GetWidth(), 8);
    CStemChunk* eighth = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x3000), 5, {Own(6)});
    EXPECT_EQ(eighth->GetWidth(), 8);
    // The column shifts the chord and counts towards its width: 4 + 3 = 7.
    quarter->SetColumn(3);
    EXPECT_EQ(quarter->GetWidth(), 7);
}

TEST(ChordHeads, ExtentsAndFlagsFollowTheStem) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* up = s.AddChord(slice, 6, {Own(0), Own(2)});
    // Heights are steps times 256. The stem is measured from the head nearest its tip, so with the
    // stem up the lowest head alone sets the bottom.
    EXPECT_EQ(up->GetBottomY(), Own(0) * 256);
    EXPECT_EQ(up->GetTopY(), Own(2) * 256 + 1792);
    EXPECT_EQ(up->GetFlagTop(), up->GetTopY());
    // The flags of type 6 take 7 * 256 = 1792, which is the full default stem here, so they end at
    // the height of the top head. Type 5 below takes 6 * 256.
    EXPECT_EQ(up->GetFlagBottom(), up->GetTopY() - 7 * 256);
    EXPECT_EQ(up->GetStemTipY(), Own(2) * 256 + 1792);
    CStemChunk* down = s.AddChord(slice, 5, {Own(6)});
    down->SetStemLength(-1792);
    EXPECT_EQ(down->GetTopY(), Own(6) * 256);
    EXPECT_EQ(down->GetBottomY(), Own(6) * 256 - 1792);
    // With the stem down the flags start at the lower tip and grow upwards, so the tip is now
    // their bottom.
    EXPECT_EQ(down->GetFlagTop(), down->GetBottomY() + 6 * 256);
    CStemChunk* whole = s.AddChord(slice, 2, {Own(1), Own(3)});
    // Type 2 has no stem, so the extents are those of the heads and the flag height is 0.
    EXPECT_EQ(whole->GetStemLength(), 0);
    EXPECT_EQ(whole->GetTopY(), Own(3) * 256);
    EXPECT_EQ(whole->GetBottomY(), Own(1) * 256);
    EXPECT_EQ(whole->GetFlagTop(), 0);
}

TEST(ChordHeads, ExtentsOfStepsFromADamagedFileStopAtTheIntegerRange) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    // Times 256 this step no longer fits in 32 bits; cut to its low half it would turn into
    // -65536. The result has to stop at the limit instead.
    CStemChunk* high = s.AddChord(slice, 4, {0x7FFFFF00});
    EXPECT_EQ(high->GetTopY(), INT32_MAX);
    EXPECT_EQ(high->GetBottomY(), INT32_MAX);
    CStemChunk* low = s.AddChord(slice, 4, {-0x7FFFFF00});
    EXPECT_EQ(low->GetBottomY(), INT32_MIN);
    // The tip lies 1792 above the head, yet exactly INT32_MIN is expected. The limit must
    // therefore be applied after the stem is added, as clamping first would give INT32_MIN + 1792.
    EXPECT_EQ(low->GetStemTipY(), INT32_MIN);
}

TEST(ChordHeads, ARestFromADamagedFileStopsAtTheIntegerRange) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CRestChunk* high = s.AddRest(slice, 4);
    // Times 256 this is 0x800800700, whose low 32 bits, 0x00800700, would pass for an ordinary
    // height. A check for a negative result would not notice it.
    high->SetBasePitch(0x8008007);
    EXPECT_EQ(high->GetTopY(0), INT32_MAX);
    EXPECT_EQ(high->GetBottomY(0), INT32_MAX);
    high->SetBasePitch(-0x7FFFFF00);
    EXPECT_EQ(high->GetBottomY(0), INT32_MIN);
}

TEST(ChordHeads, AccidentalExtentIsTheWidestReach) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* chord = s.AddChord(slice, 4, {Own(0), Own(4)});
    EXPECT_EQ(chord->GetAccidentalExtent(), 0);
    chord->GetNotes()[0]->SetParam(CNoteChunk::kParamAccidental, ly::kDoubleFlat);
    chord->GetNotes()[1]->SetParam(CNoteChunk::kParamAccidental, ly::kSharp | ly::kParenthesised);
    // The columns are read after both accidentals are set, because the second one may move the
    // first. A smaller column lies farther out, so the head with the smaller one decides the
    // extent.
    const std::int32_t column0 = chord->GetNotes()[0]->GetAccidentalColumn();
    const std::int32_t column1 = chord->GetNotes()[1]->GetAccidentalColumn();
    EXPECT_EQ(chord->GetAccidentalExtent(), std::max(6 - column0, 6 - column1));
}

TEST(ChordHeads, TiedChordsAreFoundThroughEveryTie) {
    symtest::Score s;
    CStemChunk* a = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x1000), 4, {Own(0), Own(2)});
    CStemChunk* b = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x3000), 4, {Own(0), Own(2)});
    CStemChunk* c = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x5000), 4, {Own(2)});
    // Argument 1 follows the ties that leave the chord and 0 those that arrive, so the same tie is
    // found from both ends.
    symtest::FakeTie t1(a->GetNotes()[0], b->GetNotes()[0]);
    EXPECT_EQ(a->GetTiedChord(1), b);
    EXPECT_EQ(b->GetTiedChord(0), a);
    symtest::FakeTie t2(a->GetNotes()[1], c->GetNotes()[0]);
    // Two ties to different chords: no single tied chord.
    EXPECT_EQ(a->GetTiedChord(1), nullptr);
    // The last chord has a tie arriving but none leaving, which also gives null.
    EXPECT_EQ(c->GetTiedChord(1), nullptr);
}

// A recognised arc's end finds the nearest recognised head of its measure or of a later bar; the
// walk ends at a measure whose image starts farther right than the nearest head so far.
TEST(ChordRecognition, TheNearestHeadFromAMeasureOn) {
    symtest::Score s(1, 3);
    // The image of a head is a box of 10 by 10, so its centre lies 5 right of and 5 below the
    // corner passed in.
    auto head = [&](int bar, std::int32_t left, std::int32_t top) {
        CStemChunk* chord = s.AddChord(s.AddSlice(s.Measure(0, bar), 0x1000), 4, {Own(4)});
        ImageRegion r;
        r.Set(0, left, top, left + 10, top + 10);
        chord->GetNotes()[0]->SetImageRegion(r);
        return chord->GetNotes()[0];
    };
    ImageRegion bar;
    for (int b = 0; b < 3; ++b) {
        // The bars touch each other: 100 to 400, 400 to 700 and 700 to 1000.
        bar.Set(0, 100 + 300 * b, 100, 400 + 300 * b, 140);
        s.Measure(0, b)->SetImageRegion(bar);
    }
    CNoteChunk* first = head(0, 200, 100);   // centre (205, 105)
    CNoteChunk* second = head(1, 410, 110);  // centre (415, 115)
    CNoteChunk* far = head(2, 710, 100);     // centre (715, 105)
    // An unrecognised head is never found.
    s.AddChord(s.AddSlice(s.Measure(0, 0), 0x2000), 4, {Own(4)});
    // The first head is 5 away while the next bar starts 190 to the right, so the walk can stop
    // there. From x = 395 the first head is 190 away and the next bar only 5, so the walk goes on
    // and finds the second head at a distance of 20.
    EXPECT_EQ(s.Measure(0, 0)->FindNearestInNextBar(210, 105), first);
    EXPECT_EQ(s.Measure(0, 0)->FindNearestInNextBar(395, 110), second);
    EXPECT_EQ(s.Measure(0, 0)->FindNearestInNextBar(800, 100), far);
    // The walk never goes back: from the second bar the first head is left out, although it is
    // nearer to the point.
    EXPECT_EQ(s.Measure(0, 1)->FindNearestInNextBar(100, 100), second);
    EXPECT_EQ(s.Measure(0, 2)->FindNearestInNextBar(100, 100), far);
    symtest::Score empty;
    EXPECT_EQ(empty.Measure(0, 0)->FindNearestInNextBar(100, 100), nullptr);
}

// Recognised symbols find their head: within three head widths beside it and from a head height
// above to half of one below (a symbol above), the distance doubled on the far side.
TEST(ChordRecognition, TheNearestRecognisedHead) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* chord = s.AddChord(slice, 4, {Own(0), Own(4), Own(8)});
    CStemChunk* other = s.AddChord(slice, 4, {Own(2)});
    ImageRegion a, b, c;
    a.Set(0, 100, 200, 120, 216);  // centre (110, 208)
    b.Set(0, 100, 230, 120, 246);  // centre (110, 238)
    c.Set(0, 100, 205, 120, 221);  // centre (110, 213)
    chord->GetNotes()[2]->SetImageRegion(a);
    chord->GetNotes()[1]->SetImageRegion(b);
    other->GetNotes()[0]->SetImageRegion(c);
    struct Case {
        POINT point;
        std::int64_t best;
        std::int64_t expected;  // -1: none
    };
    // A head image is 20 wide and 16 high, so the reach beside it is 60. For (150, 212) the
    // offsets from (110, 208) are 40 and 4, or 1616. For (150, 204) the 4 is doubled to 8, or
    // 1664. At x = 190 the offset of 80 is out of reach.
    const Case cases[] = {
        {{150, 212}, INT64_MAX, 40 * 40 + 4 * 4},  // below the centre: plain distance
        {{150, 204}, INT64_MAX, 40 * 40 + 8 * 8},  // above it: doubled
        {{190, 208}, INT64_MAX, -1},               // beyond three widths
        {{150, 212}, 1000, -1},                    // not nearer than the best so far
    };
    for (const Case& t : cases) {
        // The best distance goes in as a limit and comes out as the result. It must stay untouched
        // when no head is nearer, so that a caller can carry it from chord to chord.
        std::int64_t best = t.best;
        CNoteChunk* head = chord->FindNearestRecognisedHead(t.point, false, false, best);
        if (t.expected < 0) {
            EXPECT_EQ(head, nullptr) << t.point.x << "," << t.point.y;
            EXPECT_EQ(best, t.best);
        } else {
            EXPECT_EQ(head, chord->GetNotes()[2]);
            EXPECT_EQ(best, t.expected);
        }
    }
    // A symbol looked for below the heads reaches a head height under them.
    std::int64_t best = INT64_MAX;
    // The lower edge of this head is 246 and its height 16, so the reach ends at 262 and 260 is
    // just inside. The offset of 22 is doubled before squaring.
    EXPECT_EQ(chord->FindNearestRecognisedHead({150, 260}, false, true, best), chord->GetNotes()[1]);
    EXPECT_EQ(best, 40 * 40 + 22 * 22 * 4);
    // Across the voices of the slice the nearest wins.
    std::int64_t distance = 0;
    // The other voice's head has its centre at (110, 213), 1 below the point; doubled that gives
    // 1604, which beats 1616. The distance goes in as 0 and does not act as a limit here.
    EXPECT_EQ(slice->FindNearestStemHit({150, 212}, false, false, distance), other->GetNotes()[0]);
    EXPECT_EQ(distance, 40 * 40 + 2 * 2);
    std::int64_t widths = 0;
    int count = 0;
    slice->SumHeadImageWidths(widths, count);
    // Of the four heads three have an image, each 20 wide. The head without one must not be
    // counted, or it would pull down the average width.
    EXPECT_EQ(widths, 60);
    EXPECT_EQ(count, 3);
}

TEST(ChordRecord, BodyFromTheTable) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* chord = s.AddChord(slice, 5, {Own(2), Own(0)}, 1, 0);
    StemArticulations marks = chord->GetArticulations();
    // The values of bytes 9 to 14 all differ, so a wrong order in the record would show: byte 12
    // (35) is written before bytes 10 and 11 (60 and 20).
    marks.bytes = {0xFF, 1, 0, 0, 0xFF, 0, 0, 2, 0xFE, 1, 60, 20, 35, 128, 32};
    chord->SetArticulations(marks);
    chord->SetParam(CStemChunk::kParamBeamletRight, 0);
    // The heads were given as 2, then 0, but they are kept in step order, so index 0 is the lower
    // one and its id is written first.
    const std::uint32_t low = chord->GetNotes()[0]->GetObjectId(), high = chord->GetNotes()[1]->GetObjectId();
    gridtest::Out expected;
    expected.u32(slice->GetObjectId()).u8(0).u8(0xFF).u16(5).u8(1).u8(1).u8(0).u8(50).u8(0).u16(0xFFFF);
    expected.u8(0xFF).u8(1).u8(0).u8(0).u8(0xFF).u8(0).u8(0).u8(2).u8(0xFE);  // bytes 0-8
    expected.u8(1).u8(35).u8(60).u8(20).u8(128).u8(32);                       // 9, 12, 10, 11, 13, 14
    expected.u32(1792).u8(0).ids({low, high}).ids({});
    EXPECT_EQ(symtest::RecordBody(*chord), expected.b);
}

TEST(ChordRecord, VersionGatesGiveTheDefaults) {
    struct Case {
        std::uint16_t version;
        std::uint8_t sforzato, ornament, beamlet;
    };
    // The cases stand on both sides of each gate: the sforzato byte comes after 512, the two
    // ornament accidentals from 517 and the beamlet byte after 518. An older record must leave 0,
    // 0 and 1 in their place.
    const Case cases[] = {{512, 0, 0, 1}, {513, 2, 0, 1}, {516, 2, 0, 1},
                          {517, 2, 9, 1}, {518, 2, 9, 1}, {519, 2, 9, 0}};
    for (const Case& c : cases) {
        gridtest::Out body;
        body.u32(3).u8(0).u8(0xFF).u16(4).u8(0).u8(1).u8(0).u8(50).u8(0).u16(0xFFFF);
        for (int i = 0; i < 9; ++i) body.u8(0);
        if (c.version > 512) body.u8(2);
        body.u8(25).u8(50).u8(30);
        if (c.version >= 517) body.u8(9).u8(9);
        // This is -1792 in two's complement, a default stem pointing down.
        body.u32(0xFFFFF900);
        if (c.version > 518) body.u8(0);
        body.ids({11, 12}).ids({});
        gridtest::BodyReader reader(body.b, c.version);
        CStemChunk chord(1, 4, 0);
        chord.LoadBody(*reader);
        EXPECT_FALSE((*reader).HasError()) << c.version;
        // Nothing may be left over: a gate that is off by one version would read a byte too many
        // or too few and shift the fields behind it.
        EXPECT_EQ((*reader).Remaining(), 0) << c.version;
        const auto& a = chord.GetArticulations().bytes;
        EXPECT_EQ(a[StemArticulations::kSforzato], c.sforzato) << c.version;
        EXPECT_EQ(a[StemArticulations::kOrnamentAccidental1], c.ornament) << c.version;
        EXPECT_EQ(a[StemArticulations::kAccentPercent], 25) << c.version;
        EXPECT_EQ(chord.GetParam(CStemChunk::kParamBeamletRight), c.beamlet) << c.version;
        EXPECT_EQ(chord.GetOwnStemLength(), -1792) << c.version;
        // The chord is loaded on its own, so the heads remain as ids in the reference row and are
        // not turned into note objects.
        EXPECT_EQ(chord.GetReferences()[CStemChunk::kRowHeads], (std::vector<std::uint32_t>{11, 12}));
    }
}

}  // namespace
