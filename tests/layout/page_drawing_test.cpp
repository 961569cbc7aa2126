// Pages, lines and rows drawing themselves: page numbers, titles, staff names, brackets and
// braces, and plain black output without an editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "layout/page_output.h"
#include "tests/layout/layout_fixture.h"

namespace {

using layouttest::LaidOut;
using layouttest::SetPreference;

// A text drawn, with the alignment in force.
struct Text {
    int x = 0, y = 0;
    std::string text;
    std::string align;
};

// The alignment is carried from call to call: a SetTextAlign stays in force for each TextOut after
// it until the next one replaces it. A text drawn before the first SetTextAlign gets an empty
// alignment.
std::vector<Text> TextsOf(const std::vector<std::string>& calls) {
    std::vector<Text> texts;
    std::string align;
    for (const std::string& c : calls) {
        if (c.rfind("SetTextAlign(", 0) == 0) align = c;
        if (c.rfind("TextOut(", 0) != 0) continue;
        Text t;
        // The text runs from the first quote to the last, so a quote inside the drawn text is
        // kept.
        const std::size_t quote = c.find('"');
        std::sscanf(c.c_str(), "TextOut(%d,%d,", &t.x, &t.y);
        t.text = c.substr(quote + 1, c.rfind('"') - quote - 1);
        t.align = align;
        texts.push_back(t);
    }
    return texts;
}

bool Has(const std::vector<Text>& texts, const std::string& text) {
    for (const Text& t : texts)
        if (t.text == text) return true;
    return false;
}

// Returns the first match as a pointer into the given vector, or null when there is none. Callers
// must keep that vector in a named variable while they use the result; passing DrawPage's result
// directly would leave the pointer dangling.
const Text* Find(const std::vector<Text>& texts, const std::string& text) {
    for (const Text& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

// Draws page INDEX of PART as printed onto a recording device; the texts drawn.
std::vector<Text> DrawPage(LaidOut& part, int index) {
    // A null editor means the page is drawn as for print. The recorded calls are read only after
    // the context has been detached, so they cover the whole drawing.
    ly::CRecordingDC dc(2000, 2000, 96, true);
    CScoreDrawContext ctx(&part.score.GetTextStyles());
    ctx.SetScale(1.0);
    ctx.BeginDraw(&dc, true);
    ly::RegisterPages(ctx, *part.part, 4);
    part.Page(index)->Draw(ctx, nullptr, nullptr);
    ctx.DetachDC();
    return TextsOf(dc.Calls());
}

// Two pages of one staff, without bar numbers.
struct TwoPages : LaidOut {
    // The mark on bar 2 puts bars 0 to 2 on the first page and 3 to 5 on the second. Bar numbers
    // are off so that a lone "1" or "2" among the texts can only be a page number.
    TwoPages() : LaidOut(1, 6) {
        SetBreakMark(2, CBarlineChunk::kPageBreak);
        SetPreference(*this, 8243, 0);
        Layout();
    }
};

TEST(PageDrawing, PageNumbersWithoutTheFirstPage) {
    TwoPages part;
    ASSERT_EQ(part.part->GetPageCount(), 2);
    // Setting 1 leaves the number off the first page, 0 shows it there too, and 2 hides it on the
    // second page as well. DrawPage picks up each change without a new layout.
    SetPreference(part, 8244, 1);
    EXPECT_FALSE(Has(DrawPage(part, 0), "1"));
    EXPECT_TRUE(Has(DrawPage(part, 1), "2"));
    SetPreference(part, 8244, 0);
    EXPECT_TRUE(Has(DrawPage(part, 0), "1"));
    SetPreference(part, 8244, 2);
    EXPECT_FALSE(Has(DrawPage(part, 1), "2"));
}

TEST(PageDrawing, InsidePageNumbersFollowTheFacingPages) {
    TwoPages part;
    part.part->GetPageTemplates().SetLayoutMode(ly::kLayoutFacing);  // left-hand page first
    part.Layout();
    SetPreference(part, 8244, 0);
    SetPreference(part, 8245, 3);
    // The inner edge of a left-hand page is its right one, so "1" is right-aligned there and "2"
    // on the facing page is not.
    const std::vector<Text> left = DrawPage(part, 0), right = DrawPage(part, 1);
    ASSERT_TRUE(Find(left, "1") && Find(right, "2"));
    EXPECT_NE(Find(left, "1")->align.find("TA_RIGHT"), std::string::npos);
    EXPECT_EQ(Find(right, "2")->align.find("TA_RIGHT"), std::string::npos);
    SetPreference(part, 8245, 4);  // outside: the other way round
    const std::vector<Text> outside = DrawPage(part, 0);
    ASSERT_TRUE(Find(outside, "1"));
    EXPECT_EQ(Find(outside, "1")->align.find("TA_RIGHT"), std::string::npos);
}

TEST(PageDrawing, TheTitleNamesThePartOnlyInScoresOfSeveralParts) {
    LaidOut part(1, 2);
    part.score.SetTitle("Serenade");
    part.score.SetComposer("Anon.");
    part.part->StoreName("Flute");
    part.part->SetParamValue(CPart::kParamTitleShown, 1);
    part.part->SetParamValue(CPart::kParamCreditsShown, 1);
    part.Layout();
    std::vector<Text> texts = DrawPage(part, 0);
    EXPECT_TRUE(Has(texts, "Serenade"));
    EXPECT_TRUE(Has(texts, "Anon."));
    // The second part is added after the layout and the page is drawn again without another one:
    // the part name joins the title at drawing time, as soon as the score holds two parts.
    auto* second = new CPart(++part.doc.counter);
    part.score.AddPart(second);
    second->InitEmpty(&part.score);
    texts = DrawPage(part, 0);
    EXPECT_TRUE(Has(texts, "Serenade - Flute"));
    // Without title room nothing is drawn.
    part.part->SetParamValue(CPart::kParamTitleShown, 0);
    // Title room is reserved by the layout, so the cleared parameter needs a new layout before the
    // drawing.
    part.Layout();
    EXPECT_FALSE(Has(DrawPage(part, 0), "Serenade - Flute"));
}

TEST(PageDrawing, StaffNamesByTheNameSetting) {
    LaidOut part(2, 8);  // three lines
    part.Staff(0)->StoreName("Flute");
    part.Staff(0)->StoreAbbreviation("Fl.");
    part.Staff(1)->StoreName("Oboe");
    part.Staff(1)->StoreAbbreviation("Ob.");
    SetPreference(part, 8243, 0);
    part.Layout();
    ASSERT_EQ(part.Page(0)->GetLines().size(), 3u);
    // Returns every text of the page in drawing order, so the lists below also check that nothing
    // else is written. That is why bar numbers are switched off above.
    auto names = [&](int setting) {
        SetPreference(part, 8240, setting);
        std::vector<std::string> out;
        for (const Text& t : DrawPage(part, 0)) out.push_back(t.text);
        return out;
    };
    using Names = std::vector<std::string>;
    // Two staves on three lines give six names, line by line and upper staff first. Setting 0
    // abbreviates after the first line, 1 names the first line only, 2 numbers the staves on later
    // lines, and 3 writes none.
    EXPECT_EQ(names(0), (Names{"Flute", "Oboe", "Fl.", "Ob.", "Fl.", "Ob."}));
    EXPECT_EQ(names(1), (Names{"Flute", "Oboe"}));
    EXPECT_EQ(names(2), (Names{"Flute", "Oboe", "1.", "2.", "1.", "2."}));
    EXPECT_EQ(names(3), Names{});
}

TEST(PageDrawing, ABraceInsideABracketStandsFurtherLeft) {
    LaidOut part(2, 1);
    const std::uint32_t grand = ly::kGroupBarlineMember | ly::kGroupGrandMember;
    // Both staves are members of both groups; the upper one opens them and the lower one closes
    // them. These flags alone already draw a "{", whose position is the reference for the second
    // drawing.
    part.Staff(0)->SetBracketingValue(grand | ly::kGroupBarlineStart | ly::kGroupGrandStart);
    part.Staff(1)->SetBracketingValue(grand | ly::kGroupBarlineEnd | ly::kGroupGrandEnd);
    SetPreference(part, 8240, 3);
    SetPreference(part, 8243, 0);
    part.Layout();
    const std::vector<Text> first = DrawPage(part, 0);
    const Text* alone = Find(first, "{");
    ASSERT_TRUE(alone);
    // The new flags are added to the old ones, so the first grouping stays and only the additional
    // one can shift the "{".
    part.Staff(0)->SetBracketingValue(part.Staff(0)->GetBracketing() | ly::kGroupBraceMember |
                                      ly::kGroupBraceStart);
    part.Staff(1)->SetBracketingValue(part.Staff(1)->GetBracketing() | ly::kGroupBraceMember |
                                      ly::kGroupBraceEnd);
    part.Layout();
    const std::vector<Text> second = DrawPage(part, 0);
    const Text* inside = Find(second, "{");
    ASSERT_TRUE(inside);
    // Four thick lines (2.74 at scale 1: 2 pixels each).
    EXPECT_EQ(alone->x - inside->x, 8);
}

// Pixels of page 0 drawn with EDITOR (null: printed) that are neither black, white nor grey.
int ColouredPixels(LaidOut& part, const ly::IScoreEditorState* editor) {
    CDC dc;
    EXPECT_TRUE(ly::CreateMemoryDC(dc, 500, 700));
    CScoreDrawContext ctx(&part.score.GetTextStyles());
    ctx.SetScale(0.6);
    ctx.BeginDraw(&dc, false);
    ly::RegisterPages(ctx, *part.part, 4);
    part.Page(0)->Draw(ctx, editor, nullptr);
    ctx.DetachDC();
    int coloured = 0;
    // Every second pixel in each direction is sampled, 250 by 350 points, so a coloured line one
    // pixel wide could fall between them. Equal red, green and blue count as uncoloured, which
    // lets smoothed grey edges pass.
    for (int y = 0; y < 700; y += 2)
        for (int x = 0; x < 500; x += 2) {
            const COLORREF c = dc.GetPixel(x, y);
            if (GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c)) ++coloured;
        }
    return coloured;
}

TEST(PageDrawing, PrintingIsPlainBlack) {
    LaidOut part(2, 6);
    part.Bar(3)->GetStartBarline()->SetKind(CBarlineChunk::kRepeatEnd);
    // The rhythm error and the selection sit on different measures and are tinted only for an
    // editor. Drawing the same page with one afterwards proves that the zero for print does not
    // come from a page without anything to tint.
    part.Bar(1)->GetMeasure(0)->SetRhythmError(true);
    part.Bar(2)->GetMeasure(1)->SetWholeSelected();
    part.Layout();
    EXPECT_EQ(ColouredPixels(part, nullptr), 0);
    layouttest::ShowingEditor editor;
    EXPECT_GT(ColouredPixels(part, &editor), 0);  // the error and selection tints
}

}  // namespace
