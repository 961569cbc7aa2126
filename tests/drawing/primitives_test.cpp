// Drawing primitives on the recording device (the calls they make) and on pixels where the
// rule is about pixels: glyphs at staff positions, lines and curves, page and editing marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing/chord_diagram.h"
#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/insertion_ghost.h"
#include "score/textstyle.h"
#include "tests/drawing/line_rows.h"

namespace primitives_test {

// An address with no object behind it. The tests use it purely as an identity for the page, so a
// primitive that dereferenced it would crash here.
ScorePage* const kPage = reinterpret_cast<ScorePage*>(0x100);
// Made-up row addresses 16 bytes apart (0x200, 0x210, 0x220), distinct and usable as keys but
// never to be read through.
LineStaff* Row(int i) { return reinterpret_cast<LineStaff*>(static_cast<std::uintptr_t>(0x200 + 16 * i)); }

// Scale 2 and a line distance of 1000: a staff space is 20 pixels, a step 10; the top line of
// the first row lies at y 100 (0x8008) and its bottom line at y 180 (0x8000); px(x) = x / 50.
struct Primitives : ::testing::Test {
    // ctx holds the address of styles, so styles is declared before it: members are built in
    // declaration order and destroyed in reverse, and the manager outlives the context.
    ly::CRecordingDC dc;
    CETextStyleMgr styles;
    CScoreDrawContext ctx{&styles};

    void SetUp() override { Setup(1, 2.0); }

    // Lays out one page holding a single line of the given number of rows, then selects the top
    // row. SetUp runs it before each test, and a test that needs another scale or more rows calls
    // it again. The steps depend on each other: the page comes before its rows, and a row has to
    // be registered before SelectStaff can find it.
    void Setup(int rows, double scale) {
        ctx.SetScale(scale);
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        ctx.AddPage(kPage, 60000, 80000, 0, 0, 0, 0, 0, 0, false);
        std::vector<LineStaff*> lineRows;
        std::vector<drawtest::RowSpaces> spaces;
        for (int i = 0; i < rows; ++i) {
            lineRows.push_back(Row(i));
            // At scale 2 the first row's 5000 units are the 100 pixels above its top line. Later
            // rows have 2000 above and 2000 below, 40 pixels each.
            spaces.push_back({i == 0 ? 5000 : 2000, 2000});
        }
        drawtest::AddLineRows(ctx, lineRows, 1000, spaces);
        ctx.SelectStaff(Row(0));
        ctx.UseRowOrigin();
        // This chunk stays open while the test body runs, which is why a test that counts pens
        // expects a depth of 1 and not 0.
        ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
        // Setting up talks to the device too. Without this the exact lists compared in the tests
        // would start with those calls.
        dc.ClearCalls();
    }

    // Picks the recorded calls that begin with the prefix, in the order they were made. rfind with
    // position 0 matches at the start of the string and nowhere else, so a name inside a text
    // argument does not count.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : dc.Calls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // Spells a call just as the recording device writes it, so that expectations can be compared
    // as whole strings: Text(20, 60, "To Coda") gives TextOut(20,60,"To Coda").
    static std::string Text(int x, int y, const std::string& s) {
        return "TextOut(" + std::to_string(x) + "," + std::to_string(y) + ",\"" + s + "\")";
    }
    // A music glyph is drawn as a one-character text. The code goes through GlyphCode first, so
    // the number passed in is a glyph number and not the character itself.
    static std::string Code(int glyph) { return std::string(1, static_cast<char>(ly::GlyphCode(glyph))); }
    // The text argument of each TextOut.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const std::string& c : Calls("TextOut(")) {
            // Takes what lies between the first and the last quote, so a text that itself contains
            // a quote still comes out whole.
            const auto a = c.find('"'), b = c.rfind('"');
            out.push_back(c.substr(a + 1, b - a - 1));
        }
        return out;
    }
};

// ---------------------------------------------------------------- glyphs

TEST_F(Primitives, NoteHeadsByDurationType) {
    // Half and quarter heads sit at x 20, which is 1000 / 50. Step 0x8004 is the middle line at y
    // 140, and the glyph's baseline falls 11 pixels below it, at 151.
    struct Case {
        int type;
        std::string text;
    };
    // Breve and whole a quarter space left of the stem line, the breve a quarter space lower.
    const Case cases[] = {
        {1, Text(16, 156, "E")}, {2, Text(16, 151, "D")}, {3, Text(20, 151, "O")}, {4, Text(20, 151, "M")}};
    for (const Case& c : cases) {
        dc.ClearCalls();
        ctx.DrawNoteHeadAt(1000, c.type, 0x88004, false, 0);
        EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{c.text}) << c.type;
    }
    dc.ClearCalls();
    // The stem line is one pixel wide, from 20 to 21. Right-aligned at 21, the head ends flush
    // with the stem's right edge instead of leaving a pixel sticking out.
    ctx.DrawNoteHeadAt(1000, 4, 0x88004, true, 3);  // head shape 3, right of the stem line
    EXPECT_EQ(Calls("SetTextAlign").back(), "SetTextAlign(TA_RIGHT|TA_BASELINE)");
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(21, 151, Code(141))});
}

TEST_F(Primitives, AStemDownEighthHangsItsFlagFromTheTip) {
    // Stem lengths are in 1/256 of a step and negative means down: -7 * 256 is seven steps of 10
    // pixels.
    ctx.DrawStem(1000, 5, 0x88004, 0x88004, -7 * 256, false, 0);
    // The tip 3.5 spaces below the middle line: y 140 + 70.
    EXPECT_EQ(Calls("FillRect"), std::vector<std::string>{"FillRect(20,140,21,210,brush(RGB(0,0,0)))"});
    EXPECT_EQ(Calls("SetTextAlign").back(), "SetTextAlign(TA_LEFT|TA_BOTTOM)");
    // The flag is anchored by its bottom edge, 60 pixels below the stem's tip: 210 + 60 = 270. An
    // upward stem uses the same offset from its own tip, 70 + 60 = 130, with another glyph.
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(20, 270, Code(19))});
    dc.ClearCalls();
    // For a chord the length counts from the head nearest the tip, but the stroke covers the whole
    // chord: the tip is at 140 - 70 = 70, and the stroke runs down to the lower head at y 160.
    ctx.DrawStem(1000, 6, 0x88002, 0x88004, 7 * 256, false, 0);  // up from the top head
    EXPECT_EQ(Calls("FillRect"), std::vector<std::string>{"FillRect(20,70,21,160,brush(RGB(0,0,0)))"});
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(20, 130, Code(15))});
    dc.ClearCalls();
    ctx.DrawStem(1000, 2, 0x88004, 0x88004, 7 * 256, false, 0);  // a whole note has no stem
    EXPECT_TRUE(Calls("FillRect").empty());
}

TEST_F(Primitives, KeySignatureGlyphsOneSpaceApartNaturalsFirst) {
    const std::int32_t naturals[2] = {0x88008, 0x88005};
    const std::int32_t flats[3] = {0x88004, 0x88007, 0x88003};
    // Each count stands before its array. The glyphs are centred, so the first lies half a space
    // right of the given x (20 + 10 = 30) and each next one 20 pixels on, with no extra gap
    // between naturals and flats. The heights follow from the steps: 0x8005 is 100 + 3 * 10 = 130.
    ctx.DrawKeySignatureAt(1000, ly::kAccidentalFlat, 2, naturals, 3, flats);
    const std::string natural = Code(ly::kGlyphNatural), flat = Code(ly::kGlyphFlat);
    EXPECT_EQ(Calls("TextOut"),
              (std::vector<std::string>{Text(30, 100, natural), Text(50, 130, natural), Text(70, 140, flat),
                                        Text(90, 110, flat), Text(110, 150, flat)}));
    EXPECT_EQ(Calls("SetTextAlign").back(), "SetTextAlign(TA_CENTER|TA_BASELINE)");
}

TEST_F(Primitives, MetronomeMarkDrawsNoteFlagDotAndNumber) {
    ctx.DrawMetronomeMarkAt(1000, 0x8800C00, 6, 1, 120);
    EXPECT_EQ(Texts(), (std::vector<std::string>{">", "G", "B", " = 120  "}));
    const auto calls = Calls("TextOut");
    // Only the left-to-right order is compared, because the exact places depend on text widths.
    // The ASSERT in the loop stops the test before an unread coordinate could be compared.
    int xs[4], ys[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(std::sscanf(calls[std::size_t(i)].c_str(), "TextOut(%d,%d", &xs[i], &ys[i]), 2);
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[1], xs[2]);
    EXPECT_LT(xs[2], xs[3]);
}

TEST_F(Primitives, AMordentWithASharpAboveIt) {
    // In the block, -1 puts a mark above and 1 below. Entry 13 is different: it holds the kind of
    // accidental that goes with the ornament in entry 5. The mordent does not take the free place
    // 0x8009 itself but lies two steps higher.
    ly::ArticulationBlock block{};
    block[5] = -1;
    block[13] = static_cast<std::int8_t>(ly::kAccidentalSharp);
    ctx.DrawArticulations(1000, 0x88009, 0x87FFE, block, 0);
    // The mordent three steps above the top line (0x8800B), the small sharp three steps higher.
    EXPECT_EQ(Calls("TextOut"), (std::vector<std::string>{Text(20, 70, Code(ly::kGlyphMordent)),
                                                          Text(20, 40, Code(ly::kGlyphSmallSharp))}));
}

TEST_F(Primitives, SforzandoSixStepsAboveAFermata) {
    ly::ArticulationBlock block{};
    // Here 1 chooses the text "sf" and is not a side: it is drawn above although 1 means below for
    // the staccato.
    block[9] = 1;
    // The last argument places a fermata: -1 above, 1 below, 0 none. It needs no entry in the
    // block.
    ctx.DrawArticulations(1000, 0x8800A, 0x87FFE, block, -1);
    const auto calls = Calls("TextOut");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], Text(20, 80, Code(ly::kGlyphFermataAbove)));  // step 0x800A
    EXPECT_EQ(calls[1], Text(20, 20 + 10, "sf"));                     // step 0x8010, half a space lower
}

TEST_F(Primitives, ArticulationsStackFromTheFreePlaces) {
    ly::ArticulationBlock block{};
    block[0] = 1;   // staccato below
    block[4] = 1;   // tenuto below, first
    block[1] = -1;  // accent above
    // Marks below are drawn first, then those above, then the fermata. Below, the tenuto takes the
    // free place 0x7FFF (y 190) and the dot goes two steps further, to 0x7FFD (y 210), so both
    // stay in spaces. The fermata follows four steps beyond the dot, at y 250.
    ctx.DrawArticulations(1000, 0x88009, 0x87FFF, block, 1);
    EXPECT_EQ(Calls("TextOut"),
              (std::vector<std::string>{
                  Text(20, 190, Code(ly::kGlyphTenuto)), Text(20, 210, Code(ly::kGlyphDot)),
                  Text(20, 90, Code(ly::kGlyphAccent)), Text(20, 250, Code(ly::kGlyphFermataBelow))}));
}

TEST_F(Primitives, ClefsAndOctaveClefs) {
    ctx.DrawClefAt(1, 1000, 0x88002, false);
    EXPECT_EQ(Texts(), std::vector<std::string>{Code(ly::kGlyphClefG)});
    dc.ClearCalls();
    ctx.DrawClefAt(7, 1000, 0x88002, false);  // G clef with an 8 below
    // The 8 is placed from the clef's own origin (20, 160), by half a space plus two spaces, 10 +
    // 40 pixels, both to the right and down.
    EXPECT_EQ(Calls("TextOut"), (std::vector<std::string>{Text(20, 160, Code(ly::kGlyphClefG)),
                                                          Text(20 + 10 + 40, 160 + 10 + 40, "8")}));
    dc.ClearCalls();
    ctx.DrawClefAt(10, 1000, 0x88004, true);  // percussion: no small form, one space right
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(40, 140, Code(ly::kGlyphPercussionClef))});
    dc.ClearCalls();
    ctx.DrawClefAt(3, 1000, 0x88004, false);  // no such clef
    EXPECT_TRUE(Calls("TextOut").empty());
}

TEST_F(Primitives, TimeSignaturesAndRests) {
    // No staff position is passed: the baselines are fixed to the staff, the upper number on the
    // middle line (y 140) and the lower on the bottom line (y 180).
    ctx.DrawTimeSignatureAt(1000, 6, 8);
    EXPECT_EQ(Calls("TextOut"), (std::vector<std::string>{Text(20, 140, "6"), Text(20, 180, "8")}));
    dc.ClearCalls();
    // A denominator of 0 asks for a sign instead of two numbers. With 2 above it, that is the cut
    // time glyph, drawn once at y 160.
    ctx.DrawTimeSignatureAt(1000, 2, 0);
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(20, 160, Code(ly::kGlyphCutTime))});
    dc.ClearCalls();
    // Five types but four texts: the glyph number is the type plus 42, so type 10 is the one that
    // draws nothing. The heights differ although the position is the same, since each rest has its
    // own offset from the middle line: the whole rest hangs one space higher, at 120.
    for (int type : {2, 4, 5, 9, 10}) ctx.DrawRestAt(1000, type, 0x88004);
    EXPECT_EQ(Calls("TextOut"), (std::vector<std::string>{Text(20, 120, Code(44)), Text(20, 170, Code(46)),
                                                          Text(20, 160, Code(47)), Text(20, 180, Code(51))}));
}

TEST_F(Primitives, JumpsAndTexts) {
    ctx.DrawJumpAt(1000, 0x8800C00, 9);
    const auto calls = Calls("TextOut");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], Text(20, 60, "To Coda"));
    EXPECT_EQ(calls[1], Text(20, 60, " " + Code(ly::kGlyphCoda)));
    dc.ClearCalls();
    // One past the last jump with a text. Unknown kinds are ignored, not reported, and the list
    // stays empty for the calls that follow.
    ctx.DrawJumpAt(1000, 0x8800C00, 10);
    EXPECT_TRUE(Calls("TextOut").empty());
    ctx.DrawTempoWordAt(1000, 0x8800C00, 7);
    ctx.DrawDynamicsAt(1000, 0x8800C00, 15);
    // Also outside the table: three calls leave two texts.
    ctx.DrawDynamicsAt(1000, 0x8800C00, 16);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Presto", "fp"}));
}

TEST_F(Primitives, NothingWithoutADevice) {
    ctx.DetachDC();  // gives the device back what the chunk pushed
    // Detaching makes calls of its own as it restores the device. They are cleared here so that
    // the empty list at the end speaks for the primitives alone.
    dc.ClearCalls();
    ctx.DrawNoteHeadAt(1000, 4, 0x88004, false, 0);
    ctx.DrawStem(1000, 5, 0x88004, 0x88004, -7 * 256, false, 0);
    ctx.DrawBarline(6, false, false);
    ctx.DrawMeasureFrame(1000, true, true, true, true);
    EXPECT_TRUE(ctx.DrawRowMarker(1000, 0).IsRectEmpty());
    EXPECT_TRUE(dc.Calls().empty());
}

// ---------------------------------------------------------------- lines

TEST_F(Primitives, LedgerLinesOfAWholeNoteAreWiderBelowThanAbove) {
    // The first pair of places belongs to heads left of x and the second to heads right of it. A
    // pair that lies on the staff, such as 0x88000 here, adds no line. Step 0x7FFC needs lines at
    // 0x7FFE and 0x7FFC, y 200 and 220, and 7/4 of 20 pixels is 35, so they start at 20 - 35 =
    // -15.
    ctx.DrawLedgerLines(1000, 0x87FFC, 0x87FFC, 0x88000, 0x88000, 2);
    // Below: 7/4 of a space on the note's side, half a space on the other.
    EXPECT_EQ(Calls("MoveTo"), (std::vector<std::string>{"MoveTo(-15,200)", "MoveTo(-15,220)"}));
    EXPECT_EQ(Calls("LineTo"), (std::vector<std::string>{"LineTo(30,200)", "LineTo(30,220)"}));
    dc.ClearCalls();
    ctx.DrawLedgerLines(1000, 0x88008, 0x8800A, 0x88008, 0x88008, 2);
    EXPECT_EQ(Calls("MoveTo"), std::vector<std::string>{"MoveTo(-10,80)"});  // 6/4 above the staff
    EXPECT_EQ(Calls("LineTo"), std::vector<std::string>{"LineTo(30,80)"});
}

// Place and thickness of one barline stroke. The vertical extent is checked separately, being the
// same for all strokes on a single row.
struct Stroke {
    int left, width;
    bool operator==(const Stroke& o) const { return left == o.left && width == o.width; }
};

TEST_F(Primitives, BarlineKindsAtLineStartAndEnd) {
    ctx.SetOriginX(5000);  // X = 100; G = 3, w = 1, W = 5, hW = 3, hG = 2
    // The strokes are listed in drawing order, the thick one first where there is one. In kind 5
    // the thick stroke covers 97 to 102 and the thin one 93 to 94, which leaves the gap of 3
    // between them, with the dots further left at 87.
    struct Case {
        int kind;
        bool atEnd;
        std::vector<Stroke> strokes;
        std::vector<int> dots;
    };
    const std::vector<Case> cases = {
        {1, false, {{100, 1}}, {}},
        {2, false, {{97, 1}, {101, 1}}, {}},
        {3, false, {{97, 5}, {93, 1}}, {}},
        {4, false, {{97, 5}, {106, 1}}, {113}},
        {5, false, {{97, 5}, {93, 1}}, {87}},
        {6, false, {{97, 5}, {106, 1}, {93, 1}}, {113, 87}},
        {6, true, {{97, 5}, {93, 1}}, {87}},     // a double repeat ends the line as an end repeat
        {8, true, {{97, 5}, {93, 1}}, {}},       // final barline at the line end
        {8, false, {{97, 5}, {106, 1}}, {113}},  // a start repeat at the next line's start
        {7, true, {{97, 1}, {101, 1}}, {}},      // double barline at the line end
        {4, true, {{100, 1}}, {}},               // a start repeat closing a line is plain
    };
    for (const Case& c : cases) {
        dc.ClearCalls();
        ctx.DrawBarline(c.kind, false, c.atEnd);
        std::vector<Stroke> strokes;
        for (const std::string& call : Calls("FillRect")) {
            int l, t, r, b;
            ASSERT_EQ(std::sscanf(call.c_str(), "FillRect(%d,%d,%d,%d", &l, &t, &r, &b), 4);
            // FillRect records edges, so the width has to be worked out: 97 to 102 is a thick
            // stroke of 5.
            strokes.push_back({l, r - l});
            EXPECT_EQ(t, 100);
            EXPECT_EQ(b, 180);
        }
        EXPECT_EQ(strokes, c.strokes) << c.kind << (c.atEnd ? " at the end" : "");
        std::vector<int> dots;
        for (const std::string& call : Calls("TextOut")) {
            int x, y;
            ASSERT_EQ(std::sscanf(call.c_str(), "TextOut(%d,%d", &x, &y), 2);
            // A repeat sign has two dots above each other at the same x, so each x is kept once.
            if (std::find(dots.begin(), dots.end(), x) == dots.end()) dots.push_back(x);
        }
        EXPECT_EQ(dots, c.dots) << c.kind;
    }
    // Repeat dots sit in the second and third spaces.
    dc.ClearCalls();
    // Steps 0x8005 and 0x8003 are y 130 and 150. The extra 6 pixels lower the baseline so that the
    // dot's ink is centred in its space.
    ctx.DrawRepeatDots(50);
    EXPECT_EQ(Calls("TextOut"), (std::vector<std::string>{Text(50, 130 + 6, Code(ly::kGlyphDot)),
                                                          Text(50, 150 + 6, Code(ly::kGlyphDot))}));
}

struct Rows : Primitives {
    // Each row is 80 pixels high with 40 below it and 40 above the next: 180 + 40 + 40 = 260.
    void SetUp() override { Setup(3, 2.0); }  // tops 100, 260, 420
    std::vector<std::string> Strokes() const { return Calls("FillRect"); }
};

TEST_F(Rows, BarlineStrokesFollowTheGroups) {
    // One barline group over three rows: each row reaches up to the one above.
    ctx.DrawBarlineStroke(100, 1, false);
    EXPECT_EQ(Strokes(), (std::vector<std::string>{"FillRect(100,100,101,180,brush(RGB(0,0,0)))",
                                                   "FillRect(100,100,101,340,brush(RGB(0,0,0)))",
                                                   "FillRect(100,260,101,500,brush(RGB(0,0,0)))"}));
}

TEST_F(Rows, AHiddenRowBreaksTheStrokeWhichReachesThroughItWithinTheGroup) {
    ctx.SelectStaff(Row(1));
    // The record is reached through a const view, so the test casts that away to edit it in place.
    // The change cannot leak into other tests, as each one gets a new fixture.
    ly::StaffRecord& middle = const_cast<ly::StaffRecord&>(*ctx.GetCurrentStaffRecord());
    middle.partlyVisible = true;  // shown only from 9000 on: hidden at the barline
    middle.visibleRanges = {{9000, 12000}};
    ctx.SelectStaff(Row(0));
    // The barline's place decides visibility: 5000 lies before the range that starts at 9000, so
    // the middle row counts as hidden.
    ctx.SetOriginX(5000);
    ctx.DrawBarlineStroke(100, 1, false);
    EXPECT_EQ(Strokes(), (std::vector<std::string>{"FillRect(100,100,101,180,brush(RGB(0,0,0)))",
                                                   "FillRect(100,100,101,500,brush(RGB(0,0,0)))"}));
    // When the top row ends its group, the row below the hidden one stands alone.
    const_cast<ly::StaffRecord&>(ctx.GetPages()[0].staves[0]).flags &= ~ly::kRowNotGroupEnd;
    dc.ClearCalls();
    ctx.DrawBarlineStroke(100, 1, false);
    EXPECT_EQ(Strokes(), (std::vector<std::string>{"FillRect(100,100,101,180,brush(RGB(0,0,0)))",
                                                   "FillRect(100,420,101,500,brush(RGB(0,0,0)))"}));
    // A plain barline connects across the groups.
    dc.ClearCalls();
    // Kind 3 alone would give strokes at 97 and 93. With the second argument true a single thin
    // stroke at 100 is drawn instead, and it reaches from 100 to 500 even though the top row ended
    // its group above.
    ctx.DrawBarline(3, true, true);
    EXPECT_EQ(Strokes(), (std::vector<std::string>{"FillRect(100,100,101,180,brush(RGB(0,0,0)))",
                                                   "FillRect(100,100,101,500,brush(RGB(0,0,0)))"}));
}

TEST_F(Primitives, EndingText) {
    // The third argument is a bit mask of ending numbers: 0x5 has bits 0 and 2 set, which gives 1
    // and 3.
    ctx.DrawEnding(false, false, 0x5, false);
    EXPECT_EQ(Texts(), std::vector<std::string>{" 1. 3."});
    // The bracket: a hook up from just above the staff and a stroke two spaces long.
    EXPECT_EQ(Calls("FillRect"), (std::vector<std::string>{"FillRect(0,55,1,97,brush(RGB(0,0,0)))",
                                                           "FillRect(0,55,40,56,brush(RGB(0,0,0)))"}));
    dc.ClearCalls();
    // The mask is still 0x5, but no numbers appear at the closing end. The hook lies at -3, just
    // before the barline at x 0, and the stroke runs left from it.
    ctx.DrawEnding(false, true, 0x5, true);  // only the end hook, left of the barline
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Calls("FillRect"), (std::vector<std::string>{"FillRect(-3,55,-2,97,brush(RGB(0,0,0)))",
                                                           "FillRect(-43,55,-2,56,brush(RGB(0,0,0)))"}));
}

TEST_F(Primitives, MeasureFrameStaffLines) {
    // The background has to come first or it would cover the staff lines. The frame is 5000 / 50 =
    // 100 pixels wide, but each line ends at 101, one pixel into the next bar, so that the lines
    // of adjoining bars meet.
    ctx.DrawMeasureFrame(5000, false, true, false, false);
    const auto fills = Calls("FillRect");
    ASSERT_EQ(fills.size(), 6u);
    EXPECT_EQ(fills[0], "FillRect(0,100,100,180,brush(RGB(215,237,249)))");  // the selected background
    EXPECT_EQ(fills[1], "FillRect(0,100,101,101,brush(RGB(0,0,0)))");
    EXPECT_EQ(fills[5], "FillRect(0,180,101,181,brush(RGB(0,0,0)))");
    EXPECT_EQ(ctx.PenDepth(), 1u);  // only the test's own chunk
}

TEST_F(Primitives, BeamsAndTremoloStrokes) {
    // Two beams 100 pixels long that rise by 256, one step, so the right end is 10 pixels higher.
    // The start is at step 0x800A, y 80. The second beam lies 15 pixels lower, three quarters of a
    // space.
    ctx.DrawBeams(2, 5000, 256, 1000, 0, 10000, 0x8800A00, false, false);
    const auto polys = Calls("Polygon");
    ASSERT_EQ(polys.size(), 2u);
    // The first beam from the given position down 187 units; its thinner end gets a pixel more.
    EXPECT_EQ(polys[0], "Polygon((20,80),(120,70),(120,78),(20,88))");
    EXPECT_EQ(polys[1], "Polygon((20,95),(120,85),(120,92),(20,102))");
    dc.ClearCalls();
    ctx.DrawBeams(1, 0, 0, 1000, 0, 10000, 0x8800A00, false, false);    // no length: nothing
    ctx.DrawBeams(1, 100, 0, 1000, 500, 500, 0x8800A00, false, false);  // empty clip: nothing
    EXPECT_TRUE(Calls("Polygon").empty());
}

TEST_F(Primitives, CurvesFromFourPoints) {
    const POINT closed[4] = {{10, 10}, {20, 0}, {30, 0}, {10, 10}};
    // DrawCurve is static and takes device pixels, so neither the scale nor the selected staff has
    // a part in it.
    CScoreDrawContext::DrawCurve(&dc, closed, 3);
    EXPECT_TRUE(dc.Calls().empty());  // first and last points coincide
    const POINT arc[4] = {{10, 50}, {40, 20}, {80, 20}, {110, 50}};
    CScoreDrawContext::DrawCurve(&dc, arc, 1);
    EXPECT_EQ(dc.Calls(), std::vector<std::string>{"PolyBezier((10,50),(40,20),(80,20),(110,50))"});
    dc.ClearCalls();
    // At thickness 1 a single Bezier is enough. A thicker curve is built from filled four-cornered
    // pieces along the arc, and the last one has two equal corners at the end point, which tapers
    // it to nothing.
    CScoreDrawContext::DrawCurve(&dc, arc, 4);
    const auto quads = Calls("Polygon");
    ASSERT_GT(quads.size(), 5u);
    EXPECT_TRUE(Calls("PolyBezier").empty());
    EXPECT_NE(quads.back().find("(110,50),(110,50))"), std::string::npos);  // ends in a point
}

TEST_F(Primitives, ATrillLineShorterThanTwoSpacesIsOnlyItsSign) {
    // The line would be 2000 units long, exactly two spaces, and that still leaves no room for a
    // wave.
    ctx.DrawTrillLine(true, 1000, 0, 10000, 1000 + 2000, 0x8800C00, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{Code(ly::kGlyphTrill)});
    dc.ClearCalls();
    ctx.DrawTrillLine(true, 1000, 0, 10000, 1000 + 6000, 0x8800C00, 128);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], Code(71));
    // The wave is one text made of a repeated glyph. How many fit depends on the glyph's width, so
    // the count is left open.
    EXPECT_EQ(texts[1].find_first_not_of(Code(ly::kGlyphTrillWave)), std::string::npos);
}

TEST_F(Primitives, HairpinOpensAtItsEnd) {
    // The two positions are the upper and lower ends of the open side: steps 0x7FFC and 0x7FFA, y
    // 220 and 240. The closed tip lies halfway, at (220 + 240) / 2 = 230. It is drawn as one line
    // through three points.
    ctx.DrawHairpin(1000, 0, 10000, 6000, true, 0x87FFC00, 0x87FFA00);
    EXPECT_EQ(Calls("MoveTo"), std::vector<std::string>{"MoveTo(120,240)"});
    EXPECT_EQ(Calls("LineTo"), (std::vector<std::string>{"LineTo(20,230)", "LineTo(120,220)"}));
}

TEST_F(Primitives, DashesAlongTheLongerAxis) {
    // Dash and gap are both 10, counted along x because 50 is more than 10. The other coordinate
    // follows the slope: at x 20 it is 20 * 10 / 50 = 4. The last dash ends exactly at the end
    // point.
    ctx.DrawDashes(0, 0, 50, 10, 10);
    EXPECT_EQ(Calls("MoveTo"), (std::vector<std::string>{"MoveTo(0,0)", "MoveTo(20,4)", "MoveTo(40,8)"}));
    EXPECT_EQ(Calls("LineTo"), (std::vector<std::string>{"LineTo(10,2)", "LineTo(30,6)", "LineTo(50,10)"}));
}

TEST_F(Primitives, TupletBracketCurveAndNumber) {
    ctx.DrawTuplet(1000, 0x8800C00, 0, 10000, 5000, 0x8800C00, "3", 0);
    // Above the staff the hooks point down two steps; at scale 2 the bracket is one pixel thin.
    EXPECT_EQ(Calls("Polygon"),
              std::vector<std::string>{
                  "Polygon((20,80),(20,60),(100,60),(100,80),(100,80),(100,60),(20,60),(20,80))"});
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(60, 50, "3")});
    dc.ClearCalls();
    // The last argument selects the form: 0 gave the bracket above, 3 leaves the number alone. Its
    // x is the middle of the span, (20 + 100) / 2 = 60.
    ctx.DrawTuplet(1000, 0x87FFC00, 0, 10000, 5000, 0x87FFC00, "5", 3);  // below: the number only
    EXPECT_TRUE(Calls("Polygon").empty());
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(60, 220 + 40, "5")});
}

TEST_F(Primitives, LyricsInTheLyricStyleColourOnScreenBlackWhenPrinting) {
    ctx.DrawLyric(1000, 0x87FF800, 0, 0, "la");
    EXPECT_EQ(Texts(), std::vector<std::string>{"la"});
    EXPECT_NE(std::find(dc.Calls().begin(), dc.Calls().end(), "SetTextColor(RGB(0,0,255))"),
              dc.Calls().end());
    // Starts drawing again with the printing flag set, which replaces the style's screen colour by
    // black. The calls are cleared afterwards so that the first SetTextColor found belongs to the
    // lyric line.
    ctx.BeginDraw(&dc, true);
    dc.ClearCalls();
    ctx.DrawLyricLine(0, 5000, 0x87FF800, 1, 0, "_", false);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The extender is the given character repeated until it fills the 100 pixels, so its length is
    // checked loosely.
    EXPECT_GT(texts[0].size(), 3u);
    EXPECT_EQ(texts[0].find_first_not_of('_'), std::string::npos);
    EXPECT_EQ(Calls("SetTextColor")[0], "SetTextColor(RGB(0,0,0))");
}

TEST_F(Primitives, PedalLineWithAChange) {
    // The line lies at step 0x7FF8 (y 260) and its hooks rise to 0x7FFA (y 240). The change at
    // 2000 is x 40: the notch starts one space before it, peaks at (40, 250) and ends one space
    // after, at 60. Here it starts at 40 - 20 = 20, which is also the line's start, hence the
    // repeated point (20, 260).
    ctx.DrawPedalLine(1000, 0, 10000, 6000, 0x87FF800, 0x87FFA00, {2000});
    EXPECT_EQ(Calls("MoveTo"), std::vector<std::string>{"MoveTo(20,240)"});
    EXPECT_EQ(Calls("LineTo"),
              (std::vector<std::string>{"LineTo(20,260)", "LineTo(20,260)", "LineTo(40,250)",
                                        "LineTo(60,260)", "LineTo(120,260)", "LineTo(120,240)"}));
}

TEST_F(Primitives, OctaveLineWithItsTextAndAHookTowardTheStaff) {
    // Step 0x800E is y 40, where the line runs. The text's baseline lies half a space lower, and
    // the hook goes down by the same 10 pixels, to 50.
    ctx.DrawOctaveLine(true, 1000, 0, 10000, 6000, true, 0x8800E00);
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(20, 50, "8va")});
    EXPECT_EQ(Calls("MoveTo"), std::vector<std::string>{"MoveTo(100,40)"});  // after four spaces
    EXPECT_EQ(Calls("LineTo"), (std::vector<std::string>{"LineTo(120,40)", "LineTo(120,50)"}));
}

TEST_F(Primitives, ArpeggioWavesBetweenTwoPlaces) {
    // Each end names its own row, so an arpeggio can span staves. Whatever rows it visits, the row
    // selected before the call has to be selected after it.
    ctx.DrawArpeggio(1000, Row(0), 0x8800800, Row(0), 0x8800000, true);
    const auto texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    for (const std::string& t : texts) EXPECT_EQ(t, Code(ly::kGlyphArpeggioWave));
    EXPECT_EQ(Calls("Polygon").size(), 1u);  // the arrow head
    EXPECT_EQ(ctx.GetCurrentRow(), Row(0));
}

// ---------------------------------------------------------------- page marks

TEST_F(Primitives, AtScaleOneTheShadowIsFivePixels) {
    Setup(1, 1.0);
    ctx.DrawPageSheet(kPage, false);
    const auto rects = Calls("Rectangle");
    ASSERT_EQ(rects.size(), 3u);
    // At scale 1 a pixel is 100 units, so the sheet is 600 by 800. The shadow is two strips, below
    // and to the right, both shifted by 5 pixels so that they look cast from the upper left.
    EXPECT_EQ(rects[0], "Rectangle(0,0,600,800)");
    EXPECT_EQ(rects[1], "Rectangle(5,800,605,805)");
    EXPECT_EQ(rects[2], "Rectangle(600,5,605,805)");
}

TEST_F(Primitives, ABraceMovesLeftWithItsBracket) {
    Setup(2, 2.0);
    ctx.DrawBrace(Row(0), Row(1), false);
    ctx.DrawBrace(Row(0), Row(1), true);
    const auto texts = Calls("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    int x0, y0, x1, y1;
    ASSERT_EQ(std::sscanf(texts[0].c_str(), "TextOut(%d,%d", &x0, &y0), 2);
    ASSERT_EQ(std::sscanf(texts[1].c_str(), "TextOut(%d,%d", &x1, &y1), 2);
    EXPECT_EQ(x0, 0);
    // The third argument makes room for a bracket. The thick line is 5 pixels wide at this scale,
    // so the brace moves 20 pixels to the left.
    EXPECT_EQ(x0 - x1, 4 * 5);  // four thick-line widths
    EXPECT_EQ(y0, y1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"{", "{"}));
}

TEST_F(Primitives, BracketBarAndEnds) {
    Setup(2, 2.0);
    ctx.DrawBracket(Row(0), Row(1));
    // One bar covers both rows: the second row's top line is at 260 and its bottom line at 260 +
    // 80 = 340. The end glyphs use the bar's left edge and its two ends.
    EXPECT_EQ(Calls("FillRect"), std::vector<std::string>{"FillRect(-15,100,-10,340,brush(RGB(0,0,0)))"});
    EXPECT_EQ(Calls("TextOut"), (std::vector<std::string>{Text(-15, 100, Code(ly::kGlyphBracketTop)),
                                                          Text(-15, 340, Code(ly::kGlyphBracketBottom))}));
}

TEST_F(Primitives, PageNumberTitleAndComposer) {
    // The 1 before the number puts it on the right: x is 1200 - 3000 / 50 = 1140, and y is 1600 -
    // 1000 / 50 = 1580. The 2000 has no effect on this side.
    ctx.DrawPageNumber(kPage, false, 1000, 2000, 3000, 1, 7);
    EXPECT_EQ(Calls("TextOut"), std::vector<std::string>{Text(1140, 1580, "7")});
    dc.ClearCalls();
    ctx.DrawTitle(4572, "Title");
    ctx.DrawComposer(4572, "Composer");
    const auto texts = Calls("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    int x, y;
    ASSERT_EQ(std::sscanf(texts[0].c_str(), "TextOut(%d,%d", &x, &y), 2);
    // The x depends on the width of the text, hence the wide tolerance. The y does not and is
    // exact: 4572 / 50 is 91 after the fraction is dropped.
    EXPECT_NEAR(x, 600 - 40, 30);  // centred on the page
    EXPECT_EQ(y, 91);              // the block's bottom 4572 units below the top margin
}

TEST_F(Primitives, LayoutHandlesRememberWhereTheyWereDrawn) {
    LayoutRecordPool pool;
    // The reference a stays in use after the second Take, so the pool must not move its records
    // when it hands out another.
    LayoutRecord& a = pool[pool.Take()];
    LayoutRecord& b = pool[pool.Take()];
    a.x = 1000;
    a.y = 0x8800400;
    b.x = 3000;
    b.y = 0x8800800;
    // Drawing stores the handle's pixel position in the record, 1000 / 50 = 20 and step 0x8004 =
    // 140. The mark is a square of 5 pixels centred there, as the right and bottom edges are
    // exclusive.
    ctx.DrawLayoutHandle(a);
    EXPECT_EQ(a.screenX, 20);
    EXPECT_EQ(a.screenY, 140);
    EXPECT_EQ(Calls("Rectangle"), std::vector<std::string>{"Rectangle(18,138,23,143)"});
    dc.ClearCalls();
    ctx.DrawLayoutLink(a);  // no partner: nothing
    EXPECT_TRUE(Calls("LineTo").empty());
    // Partners are linked by pool index, not by pointer. The handle of b was never drawn, so the
    // line's end (60, 100) has to come from its x and y and not from a remembered screen position.
    a.LinkPartner(b.index);
    ctx.DrawLayoutLink(a);
    EXPECT_EQ(Calls("LineTo"), std::vector<std::string>{"LineTo(60,100)"});
}

TEST_F(Primitives, RowMarker) {
    // The marker is a triangle pointing right, with its tip at (17, 150), 3 pixels short of x 20.
    // The returned rectangle is its bounding box.
    const CRect r = ctx.DrawRowMarker(1000, 500);  // the middle line (y 140) moved down 10 pixels
    EXPECT_EQ(r, CRect(10, 143, 17, 157));
    EXPECT_EQ(Calls("Polygon"), std::vector<std::string>{"Polygon((10,143),(17,150),(10,157))"});
}

// An exclusive-or ghost drawn twice leaves the pixels as they were.
TEST(InsertionGhost, DrawnTwiceLeavesIdenticalPixels) {
    // A recording device has no pixels to compare, so this test draws into a real bitmap. The page
    // of 10000 by 15000 units at scale 2 fills its 200 by 300 pixels exactly.
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 200, 300));
    CETextStyleMgr styles;
    CScoreDrawContext ctx(&styles);
    ctx.SetScale(2.0);
    ctx.BeginDraw(&dc, false);
    ctx.Reset(4);
    ctx.AddPage(kPage, 10000, 15000, 0, 0, 0, 0, 0, 0, false);
    ly::StaffRowArgs a;
    a.row = Row(0);
    a.spaceAbove = 5000;
    a.lineDistance = 1000;
    a.firstOfLine = a.lastOfLine = true;
    ctx.AddStaffRow(a);
    ctx.SelectStaff(Row(0));
    ctx.UseRowOrigin();
    ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
    ctx.DrawMeasureFrame(8000, false, false, false, false);
    ctx.EndChunk(1);
    auto pixels = [&] {
        std::vector<COLORREF> all;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x) all.push_back(dc.GetPixel(x, y));
        return all;
    };
    const auto before = pixels();
    InsertionGhost ghost;
    ghost.context = &ctx;
    ghost.Reset();
    // Reset arms skipFirst, so the test has to clear it, and set enabled, before DrawFirst leaves
    // a mark.
    EXPECT_EQ(ghost.skipFirst, 1);
    ghost.enabled = true;
    ghost.skipFirst = 0;
    // The two coordinates have different units: firstX is in page units (4000 is pixel 80), while
    // firstY is already a pixel row.
    ghost.firstX = 4000;
    ghost.firstY = 230;  // five steps below the bottom line: two ledger lines
    ghost.DrawFirst(&dc, 0, Row(0));
    const auto ghosted = pixels();
    // Shows that the first call really drew something. Otherwise the comparison after the second
    // call would pass even if the ghost never appeared.
    EXPECT_NE(ghosted, before);
    ghost.DrawFirst(&dc, 0, Row(0));
    EXPECT_EQ(pixels(), before);
    // Twelve steps below the bottom line is too far: nothing is drawn.
    ghost.firstY = 180 + 12 * 10;
    ghost.DrawFirst(&dc, 0, Row(0));
    EXPECT_EQ(pixels(), before);
}

// ---------------------------------------------------------------- chord diagrams

TEST(ChordDiagram, BarreArcHeight) {
    ly::CRecordingDC dc;
    CGuitarChordChunkDrawer d;
    d.dc = &dc;
    d.scale = 10.0;
    d.size = 100;
    // String spacing trunc(0.18 x 100 x 0.1) = 1, fret spacing 2: a two-string barre spans 2.
    d.DrawBarre(0, 2, 0);
    auto curves = [&] {
        std::vector<std::string> out;
        for (const std::string& c : dc.Calls())
            if (c.rfind("PolyBezier", 0) == 0) out.push_back(c);
        return out;
    };
    ASSERT_EQ(curves().size(), 3u);  // an arc height under 4 stacks three curves
    EXPECT_EQ(curves()[0], "PolyBezier((0,-1),(0,-2),(2,-2),(2,-1))");
    dc.ClearCalls();
    d.scale = 400.0;  // spacing 72 and 80: a barre over five strings is wider than 96
    // The arc starts half a fret spacing above the line of the given fret: (1 - 0.5) * 80 = 40. It
    // spans 5 * 72 = 360 with its control points at the thirds, 120 and 240, and rises by 90 to
    // -50.
    d.DrawBarre(0, 5, 1);
    ASSERT_EQ(curves().size(), 5u);
    EXPECT_EQ(curves()[0], "PolyBezier((0,40),(120,-50),(240,-50),(360,40))");  // o = 360 / 4
    dc.ClearCalls();
    // From a string to itself the barre has no width, so nothing is drawn.
    d.DrawBarre(3, 3, 1);
    EXPECT_TRUE(curves().empty());
}

TEST(ChordDiagram, UnitsAndGrid) {
    CGuitarChordChunkDrawer d;
    d.scale = 100.0;
    // Half a pixel rounds up to 1 and not down to 0.
    EXPECT_EQ(d.ToPixels(0.5), 1);
    d.unitMode = 1;
    EXPECT_EQ(d.ToPixels(1.0), 29);
    d.unitMode = 2;
    EXPECT_EQ(d.ToPixels(1.0), 0);
    ly::CRecordingDC dc;
    d.dc = &dc;
    // Mode 2 turned a length of 1 into 0 above, so the test goes back to mode 0 before it draws.
    d.unitMode = 0;
    d.scale = 10.0;
    d.size = 100;
    d.strings = 6;
    d.rows = 5;
    d.x0 = 100;
    d.y0 = 50;
    std::vector<std::int32_t> xs, ys;
    // Returns the positions of the lines as well as drawing them. The spacings are 1 and 2 as in
    // the barre test, so six strings from 100 end at 105. The five rows give five y values, from
    // 50 to 58, not six.
    d.DrawGrid(&xs, &ys);
    EXPECT_EQ(xs, (std::vector<std::int32_t>{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(ys, (std::vector<std::int32_t>{50, 52, 54, 56, 58}));
}

}  // namespace primitives_test
