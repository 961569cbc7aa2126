// The NIFF import of files written byte by byte: the layout (page scale, margins, spaces, staves),
// the limits, parts, fonts and score information, barlines and staff symbols, the voice pass and
// the symbols joined over several chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/barline_drawing.h"
#include "interchange/niff/chord_text.h"
#include "interchange/niff/niff_import.h"
#include "layout/page_flow.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "score/textstyle.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"
#include "tests/interchange/niff_builder.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace niff_import_test {

using namespace niffbuild;

// The staff of the files below: 1800 wide at 300 units to the inch, so every file unit is 30
// layout units along its line.
constexpr int kUnit = 30;

// One page of one system of one staff holding OBJECTS.
Niff OneStaff(std::vector<Bytes> objects) {
    // Part() is called on the same Niff that gets the pages, because names go into that file's
    // string table and the chunks refer to them by offset. "Piano" is the first string added, so
    // it stands at offset 0; the font and lyric tests use that offset as ready-made text.
    Niff n;
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    // The staff's left edge, top, width and height come first, in file units, then its objects and
    // the staff id 0. At 300 units to the inch the page is 8.5 by 11 inches.
    n.pages.push_back(Page(2550, 3300, {System({Staff(300, 300, 1800, 80, std::move(objects), 0)})}));
    return n;
}

// A measure start at 0 and an event slice at X.
std::vector<Bytes> At(int x, std::vector<Bytes> objects) {
    // Both slices go in front, the measure start first, so the objects that follow belong to the
    // event slice at X.
    objects.insert(objects.begin(), {Slice(1, 0, 80), Slice(2, x, 80)});
    return objects;
}

// Every test builds a file in memory with the niffbuild helpers, imports it through Run() into one
// score, and then reads the grid back through the accessors below. What the import puts on a
// measure is found with Of() and Chords(); what spans several chords hangs on the staff and is
// found with Spans().
struct NiffImport : ::testing::Test {
    NiffImport() {
        // The body runs after all members are built, so the document and the score can be pointed
        // at each other here, before the first import.
        doc.score = &score;
        score.SetDocument(&doc);
    }
    int Run(const Niff& n) {
        // Each call uses a new importer, so nothing it remembers from one file reaches the next,
        // while the score carries over between calls. The name "in.nif" turns up again in the text
        // of the error message.
        CNiffImport import(&score);
        return import.Import(txn, "in.nif", n.Build());
    }
    // The last part is the one read, so a test that imports several files in a row looks at the
    // newest result.
    CPart* Part() const { return score.GetPart(score.GetPartCount() - 1); }
    // A CSystem of the grid is one bar, not a printed line: a file system that holds an inner
    // barline yields two of them. A file of two systems without inner barlines has bars 0 and 1.
    CSystem* Bar(int b) const { return Part()->GetGrid()->GetSystem(b); }
    // The staff comes first and the bar second, so M(0, 1) is the top staff in the second bar.
    CMeasure* M(int staff = 0, int bar = 0) const { return Bar(bar)->GetMeasure(staff); }
    template <class T>
    std::vector<T*> Of(const CMeasure* m) const {
        // The cast also accepts classes derived from T, and the result keeps the order of the
        // measure's chunk list.
        std::vector<T*> out;
        for (CMeasureChunk* c : m->GetChunks())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // The chords of measure M in slice order, voices in slot order.
    std::vector<CStemChunk*> Chords(const CMeasure* m) const {
        // Rests and empty slots fail the cast and are left out, so an index into this list counts
        // chords only. Grace chords are included, since their slices are not told apart here.
        std::vector<CStemChunk*> out;
        for (CVerticalEventChunk* v : Of<CVerticalEventChunk>(m))
            for (int s = 0; s < CVerticalEventChunk::kSlots; ++s)
                if (auto* c = dynamic_cast<CStemChunk*>(v->GetVoiceChunk(s))) out.push_back(c);
        return out;
    }
    template <class T>
    std::vector<T*> Spans(int staff = 0) const {
        // These objects belong to the whole staff, so the result covers all its bars, not a single
        // measure.
        std::vector<T*> out;
        for (CScoreObject* o : Part()->GetGrid()->GetStaff(staff)->GetLongChunks())
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }
    std::vector<std::string> Messages() const {
        // The texts come in the order the boxes were shown; an import that reports nothing gives
        // an empty list.
        std::vector<std::string> out;
        for (const ly::Interaction& i : script.Records("MessageBox")) out.push_back(i.text);
        return out;
    }

    // Members are built from top to bottom and destroyed in reverse. The services therefore stand
    // before the document and score and outlast them, the painter precedes the service that holds
    // its address, and the transaction comes last because it points into the document.
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    ly::BarlinePainter painter;
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    ly::ScopedService<ly::ChunkPainterService> chunks{&painter};
    ly::ScriptedInteractions script;
    gridtest::Document doc;
    CScore score;
    CEditTransaction txn{&doc, nullptr, &doc.counter};
};

// ---------------------------------------------------------------- layout

TEST(NiffPageScale, LayoutUnitsPerFileUnit) {
    // The numerator is a whole number cut off, not rounded: 9144 / 300 = 30.48 gives 30 and 9144 /
    // 1200 = 7.62 gives 7. A quotient below one becomes 1, as does a unit count of 0, so a scaled
    // size does not collapse to nothing. Standard 0 gives the same result as standard 1.
    const struct {
        int standard, absolute, numerator;
    } table[] = {{1, 300, 30}, {1, 1200, 7}, {1, 10000, 1}, {2, 118, 30},  {3, 1, 127},
                 {3, 8192, 1}, {1, 0, 1},    {0, 300, 30},  {3, 16384, 1}, {2, 30000, 1}};
    for (const auto& row : table) {
        const CNiffImport::PageScale s = CNiffImport::ComputeScale(row.standard, row.absolute);
        EXPECT_EQ(s.numerator, row.numerator) << row.standard << " " << row.absolute;
        EXPECT_EQ(s.denominator, 1);
    }
    CNiffImport::PageScale s = CNiffImport::ComputeScale(1, 300);
    // All four edges are multiplied, not an origin and a size: 110 * 30 = 3300 and 100 * 30 =
    // 3000.
    EXPECT_EQ(s.Apply(CRect(10, 20, 110, 100)), CRect(300, 600, 3300, 3000));
}

TEST_F(NiffImport, PageMarginsLineIndentsAndStaffSpaces) {
    // At 9144 units to the inch one file unit is one layout unit. System A: left 100, 80 to the
    // page's right edge; system B: left 160, 90 to the right edge.
    Niff n;
    n.absoluteUnits = 9144;
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    // A staff's last unit is its start plus its size less one. For A that is 100 + 9821 - 1 =
    // 9920, which leaves 80 to the page edge; for B it is 160 + 9751 - 1 = 9910, which leaves 90.
    // Downwards the staves end at 1079 and 3079.
    n.pages.push_back(Page(10000, 10000,
                           {System({Staff(100, 1000, 9821, 80, {Slice(1, 0)}, 0)}),
                            System({Staff(160, 3000, 9751, 80, {Slice(1, 0)}, 0)})}));
    ASSERT_EQ(Run(n), 1);
    ASSERT_EQ(Part()->GetPageTemplates().GetPages().size(), 1u);
    const PageTemplate& page = Part()->GetPageTemplates().GetPages()[0];
    EXPECT_EQ(page.name, "Recognized page 1");
    EXPECT_EQ(page.paperWidth, 10000);
    // Both margins have the smallest of the four distances 100, 160, 80 and 90, although no line
    // starts 80 from the left. The rest of each distance becomes an indent of its line.
    EXPECT_EQ(page.leftMargin, 80);
    EXPECT_EQ(page.rightMargin, 80);
    EXPECT_EQ(page.topMargin, 0);
    EXPECT_EQ(Part()->GetPageTemplates().GetLayoutMode(), ly::kLayoutFromRecognition);
    ASSERT_EQ(Part()->GetGrid()->GetSystemCount(), 2);
    // Parameters 1 and 2 are the left and right indents, counted from the margins: 100 - 80 = 20
    // and 80 - 80 = 0 for the first line, 160 - 80 = 80 and 90 - 80 = 10 for the second.
    EXPECT_EQ(Bar(0)->GetParamValue(1), 20);
    EXPECT_EQ(Bar(0)->GetParamValue(2), 0);
    EXPECT_EQ(Bar(1)->GetParamValue(1), 80);
    EXPECT_EQ(Bar(1)->GetParamValue(2), 10);
    // The width runs from the first unit to the last, 9920 - 100, and so is one less than the
    // width in the file.
    EXPECT_EQ(Bar(0)->GetNominalWidth(), 9820);
    // Above the first staff its top; between the two half the gap; below the last one the rest
    // of the page less one; the line spacing a quarter of the staff's height.
    EXPECT_EQ(M(0, 0)->GetParamValue(0), 1000);
    // The gap of 1921 is odd, so each half is 960 and the unit left over is dropped.
    EXPECT_EQ(M(0, 0)->GetParamValue(1), (3000 - 1079) / 2);
    EXPECT_EQ(M(0, 1)->GetParamValue(0), (3000 - 1079) / 2);
    EXPECT_EQ(M(0, 1)->GetParamValue(1), 10000 - 3079 - 1);
    // The height also counts from first to last unit, 79 rather than 80, and the whole-number
    // division gives 19.
    EXPECT_EQ(M(0, 1)->GetParamValue(2), 79 / 4);
}

TEST_F(NiffImport, StaffIdsChooseThePartsStaves) {
    Niff n;
    // The part description says nothing of how many staves there are; the ids in the systems
    // decide that.
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    const std::vector<Bytes> notes = At(600, {Stem(), Note(4, 2)});
    n.pages.push_back(
        Page(2550, 3300,
             {System({Staff(300, 300, 1800, 80, notes, 0), Staff(300, 500, 1800, 80, notes, 2)}),
              System({Staff(300, 900, 1800, 80, notes, 30000), Staff(300, 1100, 1800, 80, notes, 1)})}));
    ASSERT_EQ(Run(n), 1);
    // The highest valid id is 2, which makes three staves. The id 30000 must not count here, or
    // the part would grow to match it.
    ASSERT_EQ(Part()->GetGrid()->GetStaffCount(), 3);
    // The first line shows staves 0 and 2, the second (an id past the staves: its place) 0 and 1.
    EXPECT_TRUE(M(0, 0)->IsShown());
    // A staff that a line does not show still has a measure in that bar, only hidden, so every bar
    // keeps the same number of staves.
    EXPECT_FALSE(M(1, 0)->IsShown());
    EXPECT_TRUE(M(2, 0)->IsShown());
    EXPECT_EQ(Chords(M(2, 0)).size(), 1u);
    EXPECT_TRUE(M(1, 1)->IsShown());
    EXPECT_FALSE(M(2, 1)->IsShown());
    EXPECT_EQ(Chords(M(1, 1)).size(), 1u);
    EXPECT_EQ(Chords(M(0, 1)).size(), 1u);
}

TEST_F(NiffImport, XToFractionAtTheEndsOfABar) {
    // This test needs no file: a bare grid of one staff and one bar is enough to check the
    // conversion.
    gridtest::Grid g(1, 1);
    CSystem* bar = g.Bar(0);
    bar->SetWidth(1000);
    CMeasure* m = bar->GetMeasure(0);
    // The bar's length is divided into 32768 parts, so the result is x * 32768 / width. Values
    // outside the bar are not clamped: -250 of 1000 gives -8192.
    EXPECT_EQ(m->XToFraction(0), 0);
    EXPECT_EQ(m->XToFraction(1000), 32768);
    EXPECT_EQ(m->XToFraction(500), 16384);
    EXPECT_EQ(m->XToFraction(-250), -8192);
    // With an inset of 200 only the remaining 800 units count: (600 - 200) * 32768 / 800 = 16384.
    bar->SetInsets(200, 0);
    EXPECT_EQ(m->XToFraction(200), 0);
    EXPECT_EQ(m->XToFraction(1000), 32768);
    EXPECT_EQ(m->XToFraction(600), 16384);
    // An inset as wide as the bar leaves no length to divide by, and the result is then 0 for an x
    // within it.
    bar->SetInsets(1000, 0);
    EXPECT_EQ(m->XToFraction(900), 0);
}

TEST_F(NiffImport, AClefNearTheBarsStartStandsAtIt) {
    // The places are file units along a staff line of 1800. By plain proportion x 330 would lie
    // near 6000 of 32768, which the import still treats as the start of the bar and sets to 0,
    // while 900 keeps its place.
    ASSERT_EQ(Run(OneStaff({Slice(1, 0), Chunk("clef", Cat({U8(2), U8(6), U8(0)}), {Place(330, 0)}),
                            Chunk("clef", Cat({U8(3), U8(4), U8(0)}), {Place(900, 0)})})),
              1);
    const std::vector<CClefChunk*> clefs = Of<CClefChunk>(M());
    ASSERT_EQ(clefs.size(), 2u);
    EXPECT_EQ(clefs[0]->GetPosition(), 0);
    EXPECT_EQ(clefs[0]->GetKind(), CClefChunk::kBass);
    // Half way along the bar (the bar's content begins a little after its start).
    EXPECT_NEAR(clefs[1]->GetPosition(), 16384, 200);
    EXPECT_EQ(clefs[1]->GetKind(), 4);
}

// ---------------------------------------------------------------- limits, parts, fonts, info

TEST_F(NiffImport, LayoutsBeyondTheLimitsLeaveTheScoreUnchanged) {
    // The refused files go to a score that already holds a part, so that a partial change would
    // show up in it.
    gridtest::Grid g(1, 1);
    // Staves are 4 units high and the systems lie 5 apart, which keeps 101 of them within the page
    // height of 3300: the last top is 100 + 100 * 5 = 600. The refusal thus comes from the count,
    // not from the positions.
    auto systems = [](int n, int staves, std::initializer_list<Bytes> header) {
        std::vector<Bytes> list;
        for (int s = 0; s < n; ++s) {
            std::vector<Bytes> rows;
            for (int f = 0; f < staves; ++f)
                rows.push_back(Staff(100, 100 + s * 5 + f, 1000, 4, {}, -1, header));
            list.push_back(System(rows));
        }
        return list;
    };
    // Each entry breaks one limit alone: 101 systems, 101 staves in a system, and a staff of four
    // lines. The header tags of the last one go to every staff.
    const std::vector<Bytes> pages[] = {
        {Page(2550, 3300, systems(101, 1, {}))},
        {Page(2550, 3300, systems(1, 101, {}))},
        {Page(2550, 3300, systems(1, 1, {Lines(4)}))},
    };
    for (const auto& page : pages) {
        Niff n;
        n.parts.push_back(n.Part(0, "Piano", "Pno."));
        n.pages = page;
        // The score is saved before the import and compared byte by byte afterwards, so a change
        // to any saved field counts, not only one to the parts.
        const lytest::FileBytes before = lytest::SaveScore(g.score);
        CNiffImport import(&g.score);
        // A recorder made anew in each round starts empty, so exactly one message can be expected
        // every time.
        ly::ScriptedInteractions local;
        // Zero means that nothing was imported; the other tests expect 1.
        EXPECT_EQ(import.Import(txn, "in.nif", n.Build()), 0);
        ASSERT_EQ(local.Records("MessageBox").size(), 1u);
        EXPECT_EQ(local.Records("MessageBox")[0].text,
                  "Not supported number of pages/systems/staves/staff lines.");
        EXPECT_EQ(local.Records("MessageBox")[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
        EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(g.score)), "");
    }
    EXPECT_EQ(g.score.GetPartCount(), 1);
}

TEST_F(NiffImport, PartDescriptionsBecomeVoiceTemplates) {
    // The descriptions are written in two layouts, and both must give the same entries.
    for (bool longForm : {false, true}) {
        Niff n = OneStaff({Slice(1, 0)});
        n.longForm = longForm;
        // This drops the "Piano" part that OneStaff() added, so exactly two new voices are
        // expected.
        n.parts.clear();
        n.parts.push_back(n.Part(0, "Violin", "Vl.", -2));
        n.parts.push_back(n.Part(1, std::string(30, 'N'), std::string(15, 'a'), 0));
        // The table keeps the entries of the previous round, so the new ones are addressed from
        // the old count onwards.
        const int before = score.GetVoiceTable().count;
        ASSERT_EQ(Run(n), 1);
        const VoiceTable& voices = score.GetVoiceTable();
        ASSERT_EQ(voices.count, before + 2);
        EXPECT_EQ(voices.GetName(before), "Violin");
        EXPECT_EQ(voices.GetAbbreviation(before), "Vl.");
        EXPECT_EQ(voices.entries[before].transpose, -2);
        // Long texts are cut, not refused: of 30 letters 25 stay in the name, and of 15 letters 11
        // stay in the abbreviation.
        EXPECT_EQ(voices.GetName(before + 1), std::string(25, 'N'));
        EXPECT_EQ(voices.GetAbbreviation(before + 1), std::string(11, 'a'));
    }
}

TEST_F(NiffImport, FontsReuseEqualStylesAndAddOthers) {
    const tagETextStyle& first = score.GetTextStyles()[0];
    const std::string face(first.GetFaceName());
    // The height is stored as a negative number, so its sign is removed here, and the check of the
    // added style expects it back.
    const int points = std::abs(first.font.lfHeight);
    // The file's style bits are 1 for bold, 2 for italic and 4 for underline, put together here
    // from the score's own first style so that the file's first font equals it.
    const int bits = (first.font.lfWeight == 700 ? 1 : 0) | (first.font.lfItalic ? 2 : 0) |
                     (first.font.lfUnderline ? 4 : 0);
    // Only the case of the letters differs from the first style, and that is enough to make
    // another style. The test therefore needs a default face name with at least one capital
    // letter.
    std::string lower = face;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Font ids 0 and 1 name the two fonts added below. Id 7 lies past them, and its text falls
    // back to style 0.
    Niff n = OneStaff(At(100, {Chunk("text", U16(0), {FontId(0)}), Chunk("text", U16(0), {FontId(1)}),
                               Chunk("text", U16(0), {FontId(7)})}));
    // Sizes in the file are twentieths of a point, hence the factor 20.
    n.fonts.push_back(n.Font(face, points * 20, bits));
    n.fonts.push_back(n.Font(lower, points * 20, bits));
    // The texts' string offset 0 is the part's name.
    const int styles = score.GetTextStyles().GetSize();
    ASSERT_EQ(Run(n), 1);
    // Two fonts went in but only one style was added, because the first equals a style already
    // there.
    ASSERT_EQ(score.GetTextStyles().GetSize(), styles + 1);
    const tagETextStyle& added = score.GetTextStyles()[styles];
    EXPECT_EQ(added.GetFaceName(), lower);
    EXPECT_EQ(added.font.lfHeight, -points);
    const std::vector<CTextChunk*> texts = Of<CTextChunk>(M());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->GetTextBlock().styleIndex, 0);
    EXPECT_EQ(texts[1]->GetTextBlock().styleIndex, styles);
    EXPECT_EQ(texts[2]->GetTextBlock().styleIndex, 0);
    EXPECT_EQ(texts[0]->GetTextBlock().lines[0], "Piano");
}

TEST_F(NiffImport, TitleAndComposerFromTheInfoList) {
    Niff n = OneStaff({Slice(1, 0)});
    // Two INAM chunks stand in the list, and the later one wins. Each text carries its closing
    // zero byte, which must not end up in the title.
    n.info = {RawChunk("INAM", Text(std::string("First") + '\0')),
              RawChunk("IART", Text(std::string("Bach") + '\0')),
              RawChunk("INAM", Text(std::string("Second") + '\0'))};
    ASSERT_EQ(Run(n), 1);
    EXPECT_EQ(score.GetTitle(), "Second");
    EXPECT_EQ(score.GetComposer(), "Bach");
    // A score with a title of its own keeps it.
    ASSERT_EQ(Run(n), 1);
    // Only a title set apart from the import shows that the file's title does not replace an
    // existing one.
    score.SetTitle("Mine");
    ASSERT_EQ(Run(n), 1);
    EXPECT_EQ(score.GetTitle(), "Mine");
}

// ---------------------------------------------------------------- bars and staff symbols

TEST_F(NiffImport, BarlineGroupsGiveTheirStyles) {
    // The order within a group matters. Codes 1, 2 give a final bar, but with a repeat after them
    // only a single one, whereas 2, 1 and a repeat start a repeat. A repeat in front of the lines
    // ends one, whichever of the two lines comes last.
    const struct {
        std::vector<Bytes> group;
        int style;
    } table[] = {
        {{Barline(1)}, CBarlineChunk::kSingle},
        {{Barline(1), Barline(2)}, CBarlineChunk::kFinal},
        {{Repeat(10), Barline(1), Barline(1)}, CBarlineChunk::kRepeatEnd},
        {{Barline(1), Barline(2), Repeat(10)}, CBarlineChunk::kSingle},
        {{Barline(2), Barline(1), Repeat(10)}, CBarlineChunk::kRepeatStart},
        {{Repeat(10), Barline(1), Barline(2)}, CBarlineChunk::kRepeatEnd},
        {{Barline(1), Barline(1)}, CBarlineChunk::kDouble},
    };
    for (const auto& row : table) {
        // The barline at the very start lies on the edge of the line and must not create a bar of
        // its own. The tested group stands between the event slice and the measure start, both at
        // 900.
        std::vector<Bytes> objects = {Barline(1), Slice(1, 0), Slice(2, 900)};
        objects.insert(objects.end(), row.group.begin(), row.group.end());
        objects.push_back(Slice(1, 900));
        ASSERT_EQ(Run(OneStaff(objects)), 1);
        ASSERT_EQ(Part()->GetGrid()->GetSystemCount(), 2);
        // The bar split at the barline.
        EXPECT_EQ(Bar(0)->GetNominalWidth(), 900 * kUnit);
        // The line is 1799 * 30 = 53970 layout units long, so 26970 remain after the first bar's
        // 27000. The two bars together fill the line exactly.
        EXPECT_EQ(Bar(1)->GetNominalWidth(), 1799 * kUnit - 900 * kUnit);
        // The style belongs to the bar that ends there, not to the one that begins.
        EXPECT_EQ(Bar(0)->GetEndBarline()->GetParam(CBarlineChunk::kParamKind), row.style);
    }
}

TEST_F(NiffImport, BarlinesAtTheEdgesReuseTheBarlinesThere) {
    ASSERT_EQ(
        Run(OneStaff({Barline(1), Slice(1, 0), Slice(2, 1799), Barline(1), Barline(2), Slice(1, 1799)})), 1);
    // The group stands at 1799, the last unit of the line, so there is nothing to split off. The
    // existing end barline takes on the style instead of an empty bar being added.
    EXPECT_EQ(Part()->GetGrid()->GetSystemCount(), 1);
    EXPECT_EQ(Bar(0)->GetEndBarline()->GetParam(CBarlineChunk::kParamKind), CBarlineChunk::kFinal);
}

TEST_F(NiffImport, AFirstStaffSliceWithoutPlacementEndsTheImport) {
    // The slice of the second system is written by hand, because Slice() would give it a place.
    // Without one the import has no x for the notes that follow.
    Niff n;
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    n.pages.push_back(
        Page(2550, 3300,
             {System({Staff(300, 300, 1800, 80, At(100, {Stem(), Note(4, 0)}), 0)}),
              System({Staff(300, 900, 1800, 80,
                            {Chunk("tmsl", Cat({U8(2), U16(0), U16(1)})), Stem(), Note(4, 0)}, 0)})}));
    // The result is still 1: the import stops early but keeps what it has already read, and the
    // message alone tells of the stop.
    EXPECT_EQ(Run(n), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"File \"\"in.nif\"\" has not enough graphical data ."});
    EXPECT_EQ(Chords(M(0, 0)).size(), 1u);
    // The second bar exists, since M() can reach it, but it received no chord.
    EXPECT_EQ(Chords(M(0, 1)).size(), 0u);
}

TEST_F(NiffImport, SignaturesByTheirCodes) {
    // Key code 10 arrives as three flats. The time 255 over 255 is a code, not a pair of numbers,
    // and becomes 4 over 0, so a denominator of 0 is a value that readers of a time signature must
    // expect.
    ASSERT_EQ(Run(OneStaff({Slice(1, 0), Chunk("keys", U8(10), {Place(100, 0)}),
                            Chunk("time", Cat({U8(255), U8(255)}), {Place(200, 0)})})),
              1);
    auto* key = dynamic_cast<CKeySignatureChunk*>(M()->GetKeySignatureChunk());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKind(), CKeySignatureChunk::kFlats);
    EXPECT_EQ(key->GetCount(), 3);
    auto* time = dynamic_cast<CTimeSignatureChunk*>(Bar(0)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 4);
    EXPECT_EQ(time->GetDenominator(), 0);
    // Code 0 still creates a key signature, one with a count of 0, rather than none. The accessors
    // now read the part added by this second import.
    ASSERT_EQ(Run(OneStaff({Slice(1, 0), Chunk("keys", U8(0), {Place(100, 0)}),
                            Chunk("time", Cat({U8(254), U8(255)}), {Place(200, 0)})})),
              1);
    key = dynamic_cast<CKeySignatureChunk*>(M()->GetKeySignatureChunk());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 0);
    time = dynamic_cast<CTimeSignatureChunk*>(Bar(0)->GetTimeSignatureChunk());
    EXPECT_EQ(time->GetNumerator(), 2);
}

TEST_F(NiffImport, TempoTextsAndMetronomeMarks) {
    // The file has to exist before its objects, because the tempo chunks hold offsets into its
    // string table.
    Niff n = OneStaff({});
    // A text index of -1 stands for no text, and the mark is then described by the note value and
    // the beats alone.
    auto tempo = [&](int text, int num, int den, int bpm) {
        return Chunk("tmpo", Cat({n.Offset(text), U16(num), U16(den), U16(bpm)}), {Place(0, -40)});
    };
    const int allegro = n.strings.Add(" allegro "), accel = n.strings.Add("Accelerando"),
              odd = n.strings.Add("Vivace");
    // Only the pages are taken from the second OneStaff() call; its own string table is thrown
    // away, and the offsets keep pointing into the table of n.
    n.pages = OneStaff(At(100, {tempo(allegro, 0, 0, 0), tempo(accel, 0, 0, 0), tempo(odd, 0, 0, 0),
                                tempo(-1, 3, 8, 60), tempo(-1, 1, 4, 250), tempo(-1, 1, 2, 90)}))
                  .pages;
    ASSERT_EQ(Run(n), 1);
    const auto words = Of<CTempoSymbolChunk>(M());
    // " allegro " is recognized in spite of its blanks and small letter. "Accelerando" becomes a
    // line on the staff instead of a symbol, and "Vivace" gives no tempo symbol.
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->GetKind(), 5);
    const auto lines = Spans<CAccelerandoChunkData>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetKind(), CAccelerandoChunkData::kAccelerando);
    const auto marks = Of<CTempoMarkChunk>(M());
    // Three marks were written, but the one with 250 beats is left out. The two that remain are
    // 3/8 at 60 and 1/2 at 90.
    ASSERT_EQ(marks.size(), 2u);
    std::int32_t unit = 0, dots = 0, bpm = 0;
    marks[0]->GetTempo(unit, dots, bpm);
    // The two numbers are packed into one, so 410 means unit 4 with one dot: 3/8 is a quarter plus
    // half of it.
    EXPECT_EQ(unit * 100 + dots * 10, 410);
    EXPECT_EQ(bpm, 60);
    marks[1]->GetTempo(unit, dots, bpm);
    EXPECT_EQ(unit, 3);
    EXPECT_EQ(bpm, 90);
}

TEST(NiffChordText, Parse) {
    // Letters count from C = 1 to B = 7, with 0x40 added for a sharp and 0x80 for a flat, which
    // may be written "b" or "@". Bass 0 means none. Thus "AbMI9/E#" has root 6 | 0x80 and bass 3 |
    // 0x40. Outer blanks are dropped, and a text without a root goes whole into the alterations,
    // as "xyz" does.
    const struct {
        const char* text;
        int root, bass;
        const char *quality, *extension, *alterations;
    } table[] = {
        {"B@maj7/D", 7 | 0x80, 2, "maj", "7", ""},
        {" C#m7b5 ", 1 | 0x40, 0, "m", "7", "b5"},
        {"Fsus4", 4, 0, "", "sus", "4"},
        {"Gdim", 5, 0, "dim", "", ""},
        {"xyz", 0, 0, "", "", "xyz"},
        {"AbMI9/E#", 6 | 0x80, 3 | 0x40, "MI", "9", ""},
    };
    for (const auto& row : table) {
        const ChordText c = ChordText::Parse(row.text);
        EXPECT_EQ(c.root, row.root) << row.text;
        EXPECT_EQ(c.bass, row.bass) << row.text;
        EXPECT_EQ(c.quality, row.quality) << row.text;
        EXPECT_EQ(c.extension, row.extension) << row.text;
        EXPECT_EQ(c.alterations, row.alterations) << row.text;
    }
}

TEST_F(NiffImport, DynamicsByTheirShapes) {
    // Of these five codes three come back as symbols in file order and one as a crescendo line on
    // the staff. The remaining one yields neither of the two.
    ASSERT_EQ(Run(OneStaff(At(100, {Chunk("dynm", U8(16)), Chunk("dynm", U8(13)), Chunk("dynm", U8(20)),
                                    Chunk("dynm", U8(11)), Chunk("dynm", U8(5))}))),
              1);
    std::vector<int> kinds;
    for (CDynaSymbolChunk* d : Of<CDynaSymbolChunk>(M())) kinds.push_back(d->GetKind());
    EXPECT_EQ(kinds, (std::vector<int>{12, 15, 6}));
    const auto lines = Spans<CCrescendoChunkData>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetKind(), CDynamicsChunkData::kCrescendo);
}

// ---------------------------------------------------------------- the voice pass

TEST_F(NiffImport, DurationsFromHeadsFlagsAndBeams) {
    // The type is the head's value plus the flags or beams: head 4 with 2 flags gives 6. Of the
    // beam counts 2 and 1 the larger one is used, which gives 6 again. Head 4 with 6 flags would
    // be 10 and is held at 9, and a bare head 2 stays 2.
    ASSERT_EQ(Run(OneStaff({Slice(1, 0), Slice(2, 100), Stem({Flags(2)}), Note(4, 0), Slice(2, 300), Stem(),
                            Chunk("beam", Cat({U8(2), U8(1)})), Note(4, 0), Slice(2, 500), Stem({Flags(6)}),
                            Note(4, 0), Slice(2, 700), Stem(), Note(2, 0)})),
              1);
    std::vector<int> types;
    for (CStemChunk* c : Chords(M())) types.push_back(c->GetDurationType());
    EXPECT_EQ(types, (std::vector<int>{6, 6, 9, 2}));
}

TEST_F(NiffImport, TheSecondStemOfASliceTurnsOver) {
    // The second stem shares the slice at 100 with the first and must turn the other way to leave
    // it room. The lone stem at 300 has no such neighbour and turns only because its placement tag
    // asks for it.
    ASSERT_EQ(Run(OneStaff(At(100, {Stem({Voice(0)}), Note(4, 0), Stem({Voice(1)}), Note(4, -2),
                                    Slice(2, 300), Stem({LogPlace(2)}), Note(4, 0)}))),
              1);
    const std::vector<CStemChunk*> c = Chords(M());
    ASSERT_EQ(c.size(), 3u);
    // The sign of the length carries the direction, so opposite signs mean opposite stems.
    EXPECT_GT(c[0]->GetOwnStemLength(), 0);
    EXPECT_LT(c[1]->GetOwnStemLength(), 0);
    EXPECT_EQ(c[1]->GetSlice(), c[0]->GetSlice());
    EXPECT_LT(c[2]->GetOwnStemLength(), 0);
}

TEST_F(NiffImport, ArticulationsFermatasAndAccidentals) {
    // An articulation after a stem belongs to the chord even though no note has been read yet,
    // while accidentals go to the note before them. The last articulation follows a rest and so
    // belongs to the rest.
    ASSERT_EQ(Run(OneStaff(At(100, {Stem(), Chunk("artc", U16(4), {LogPlace(2)}), Note(4, 0),
                                    Chunk("acdl", U8(4)), Chunk("pren", U8(7)), Note(4, 2),
                                    Chunk("acdl", U8(2)), Slice(2, 400), Rest(4), Chunk("artc", U16(8))}))),
              1);
    const std::vector<CStemChunk*> c = Chords(M());
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->GetArticulations().bytes[StemArticulations::kStaccato], 1);
    ASSERT_EQ(c[0]->GetNotes().size(), 2u);
    std::vector<int> accidentals;
    for (CNoteChunk* head : c[0]->GetNotes()) accidentals.push_back(head->GetAccidental());
    // The order of the heads within a chord is not part of this test, so the values are sorted.
    // Code 2 gives 0x20, as for the trill below, which leaves 0x84 for code 4 with the pren chunk
    // after it.
    std::sort(accidentals.begin(), accidentals.end());
    EXPECT_EQ(accidentals, (std::vector<int>{0x20, 0x84}));
    const auto slices = Of<CVerticalEventChunk>(M());
    ASSERT_EQ(slices.size(), 2u);
    auto* rest = dynamic_cast<CRestChunk*>(slices[1]->GetVoiceChunk(0));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetFermata(), -1);
}

TEST_F(NiffImport, DotsCountOnceForAChord) {
    // Each of the three heads carries its own dot, which is still one dot for the chord, not
    // three. The rest has no heads, and its two dot chunks add up to a double dot.
    ASSERT_EQ(Run(OneStaff(At(
                  100, {Stem(), Note(3, 0), Chunk("augd", {}), Note(3, 2), Chunk("augd", {}), Note(3, 4),
                        Chunk("augd", {}), Slice(2, 500), Rest(4), Chunk("augd", {}), Chunk("augd", {})}))),
              1);
    const auto slices = Of<CVerticalEventChunk>(M());
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0]->GetVoiceChunk(0)->GetDots(), 1);
    EXPECT_EQ(slices[1]->GetVoiceChunk(0)->GetDots(), 2);
}

TEST_F(NiffImport, BeamsJoinChordByChord) {
    // The two numbers count the beams to the left and right of the stem: 0, 1 opens a group, 1, 1
    // continues it and 1, 0 closes it.
    auto eighth = [](int x, int left, int right) {
        return std::vector<Bytes>{Slice(2, x), Stem({Voice(0)}), Chunk("beam", Cat({U8(left), U8(right)})),
                                  Note(4, 0)};
    };
    std::vector<Bytes> objects = {Slice(1, 0)};
    // The chord at 400 has no beam chunk and is a plain quarter. The eighth at 500 claims a beam
    // to its left, where only that quarter stands.
    for (const auto& part :
         {eighth(100, 0, 1), eighth(200, 1, 1), eighth(300, 1, 0),
          std::vector<Bytes>{Slice(2, 400), Stem({Voice(0)}), Note(4, 0)}, eighth(500, 1, 0)})
        objects.insert(objects.end(), part.begin(), part.end());
    ASSERT_EQ(Run(OneStaff(objects)), 1);
    const std::vector<CStemChunk*> c = Chords(M());
    ASSERT_EQ(c.size(), 5u);
    ASSERT_NE(c[0]->GetBeam(), nullptr);
    EXPECT_EQ(c[1]->GetBeam(), c[0]->GetBeam());
    EXPECT_EQ(c[2]->GetBeam(), c[0]->GetBeam());
    EXPECT_EQ(c[3]->GetBeam(), nullptr);
    // A quarter ends the chain: the last eighth finds no eighth to join.
    EXPECT_EQ(c[4]->GetBeam(), nullptr);
}

TEST_F(NiffImport, GraceStemsComeInASecondPass) {
    ASSERT_EQ(Run(OneStaff(At(100, {Stem()}))), 1);  // a stem without notes makes nothing
    // The grace chord is written first but shares its x with the main one. Two slices must come
    // out, for a slice is either a grace slice or an ordinary one.
    ASSERT_EQ(Run(OneStaff(At(100, {Stem({Grace(), Flags(1)}), Note(4, 2), Stem(), Note(4, 0)}))), 1);
    const auto slices = Of<CVerticalEventChunk>(M());
    ASSERT_EQ(slices.size(), 2u);
    // The test does not rely on which slice comes first. If neither were a grace slice, the check
    // of the flag below would fail.
    const CVerticalEventChunk* grace = slices[0]->IsGrace() ? slices[0] : slices[1];
    const CVerticalEventChunk* main = slices[0]->IsGrace() ? slices[1] : slices[0];
    EXPECT_TRUE(grace->IsGrace());
    EXPECT_FALSE(main->IsGrace());
    auto* g = dynamic_cast<CStemChunk*>(grace->GetVoiceChunk(0));
    ASSERT_NE(g, nullptr);
    // Head 4 with one flag gives 5, by the same sum as for ordinary stems.
    EXPECT_EQ(g->GetDurationType(), 5);
    // A newly made stem supplies the normal length, so the check holds if that default changes.
    EXPECT_EQ(g->GetOwnStemLength(), CStemChunk(0, 4, 0).GetOwnStemLength() / 2);
}

TEST_F(NiffImport, ARestWhileAStemWaitsLeavesTheStemWaiting) {
    // The note comes after the rest but belongs to the stem before it. Had the rest taken the
    // stem's place as the open chord, voice 0 would have stayed empty.
    ASSERT_EQ(Run(OneStaff(At(100, {Chunk("lyrc", Cat({U16(0), U8(1)})), Stem({Voice(0)}),
                                    Rest(4, 4, {Voice(1)}), Note(4, 0)}))),
              1);
    const auto slices = Of<CVerticalEventChunk>(M());
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_NE(dynamic_cast<CRestChunk*>(slices[0]->GetVoiceChunk(1)), nullptr);
    EXPECT_NE(dynamic_cast<CStemChunk*>(slices[0]->GetVoiceChunk(0)), nullptr);
    // The lyric before the slice's first chord or rest is the slice's.
    EXPECT_EQ(slices[0]->GetLyric(0).text, "Piano");
}

TEST_F(NiffImport, VoicesOutsideZeroToThree) {
    ASSERT_EQ(Run(OneStaff(At(100, {Stem({Voice(-2)}), Note(4, 0), Stem({Voice(6)}), Note(4, 2)}))), 1);
    const auto slices = Of<CVerticalEventChunk>(M());
    ASSERT_EQ(slices.size(), 1u);
    // -2 is no voice (the first free slot), 6 is voice 2.
    EXPECT_NE(slices[0]->GetVoiceChunk(0), nullptr);
    // The voice number wraps at four slots: 6 - 4 = 2.
    EXPECT_NE(slices[0]->GetVoiceChunk(2), nullptr);
}

// ---------------------------------------------------------------- symbols over several chunks

TEST_F(NiffImport, ATieReachesIntoTheNextSystem) {
    Niff n;
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    // Only the first chord has a tie chunk; the second system holds no partner with the same id.
    // The import has to find the other end itself, in the next note on the same staff step.
    n.pages.push_back(Page(
        2550, 3300,
        {System(
             {Staff(300, 300, 1800, 80,
                    At(1500, {Stem(), Note(3, 2), Chunk("tie ", {}, {IdTag(1), Nodes(4), TieDir(1)})}), 0)}),
         System({Staff(300, 900, 1800, 80, At(100, {Stem(), Note(3, 2)}), 0)})}));
    ASSERT_EQ(Run(n), 1);
    const std::vector<CStemChunk*> first = Chords(M(0, 0)), second = Chords(M(0, 1));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The tie links the two heads directly, across the bars made from the two systems.
    EXPECT_EQ(first[0]->GetNotes()[0]->GetTiedToNote(), second[0]->GetNotes()[0]);
}

TEST_F(NiffImport, SlursJoinTheirNodesWithinAStaff) {
    Niff n;
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    // The slur chunk stands between stem and note, so it arrives while the chord is still open.
    auto chord = [](int x, Bytes slur) { return std::vector<Bytes>{Slice(2, x), Stem(), slur, Note(4, 0)}; };
    std::vector<Bytes> first = {Slice(1, 0)};
    // Slur 7 announces three nodes and finds them all on this line. Slur 8 announces two, but its
    // second node lies in the next system.
    for (const auto& c :
         {chord(100, Chunk("slur", {}, {IdTag(7), Nodes(3), TieDir(2)})),
          chord(300, Chunk("slur", {}, {IdTag(7)})), chord(500, Chunk("slur", {}, {IdTag(7)})),
          chord(700, Chunk("slur", {}, {IdTag(8), Nodes(2)}))})
        first.insert(first.end(), c.begin(), c.end());
    n.pages.push_back(Page(
        2550, 3300,
        {System({Staff(300, 300, 1800, 80, first, 0)}),
         System(
             {Staff(300, 900, 1800, 80, At(100, {Stem(), Chunk("slur", {}, {IdTag(8)}), Note(4, 0)}), 0)})}));
    ASSERT_EQ(Run(n), 1);
    const auto slurs = Spans<CSlurChunkData>();
    // Only slur 7 is made; the one that would cross into the next system is left out instead of
    // being drawn to a wrong chord.
    ASSERT_EQ(slurs.size(), 1u);
    const std::vector<CStemChunk*> c = Chords(M(0, 0));
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(slurs[0]->GetMembers().front(), c[0]);
    EXPECT_EQ(slurs[0]->GetMembers().back(), c[2]);
}

TEST_F(NiffImport, TupletsGrowOverTheirMembers) {
    // The tuplet chunk comes before the stem, so it must wait for the chord that follows it.
    auto chord = [](int x, Bytes tuplet) {
        return std::vector<Bytes>{Slice(2, x), tuplet, Stem(), Note(5, 0)};
    };
    std::vector<Bytes> objects = {Slice(1, 0)};
    // Four chunks share the id 5, but the first announces three nodes, so the fourth chord stays
    // outside. The last tuplet has neither an id nor a node count.
    for (const auto& c :
         {chord(100, Chunk("tupl", {}, {IdTag(5), Nodes(3), TupletDes(3, 1, 2, 1)})),
          chord(200, Chunk("tupl", {}, {IdTag(5)})), chord(300, Chunk("tupl", {}, {IdTag(5)})),
          chord(400, Chunk("tupl", {}, {IdTag(5)})), chord(600, Chunk("tupl", {}, {TupletDes(5, 1, 4, 1)}))})
        objects.insert(objects.end(), c.begin(), c.end());
    ASSERT_EQ(Run(OneStaff(objects)), 1);
    const auto tuplets = Spans<CTupletChunkData>();
    ASSERT_EQ(tuplets.size(), 2u);
    const std::vector<CStemChunk*> c = Chords(M());
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(tuplets[0]->GetNumber(), 3);
    // The ratio is the third number of the description, so 3, 1, 2, 1 reads as three in the time
    // of two.
    EXPECT_EQ(tuplets[0]->GetRatio(), 2);
    ASSERT_EQ(tuplets[0]->GetMembers().size(), 3u);
    EXPECT_EQ(tuplets[0]->GetMembers().back(), c[2]);
    EXPECT_EQ(tuplets[1]->GetNumber(), 5);
    // Without a node count the tuplet covers just the chord it stands before.
    ASSERT_EQ(tuplets[1]->GetMembers().size(), 1u);
    EXPECT_EQ(tuplets[1]->GetMembers()[0], c[4]);
}

TEST_F(NiffImport, TrillsWithAndWithoutALine) {
    // The accidental is anchored to the ornament and therefore goes to the trill, although a note
    // follows it. The width of 300 from the slice at 100 ends the line at 400, between the chords
    // at 300 and 600.
    ASSERT_EQ(Run(OneStaff(At(100, {Stem(), Chunk("ornm", U16(10), {Nodes(2), Width(300)}),
                                    Chunk("acdl", U8(2), {Anchor("ornm")}), Note(4, 0), Slice(2, 300), Stem(),
                                    Note(4, 0), Slice(2, 600), Stem(), Note(4, 0)}))),
              1);
    const auto trills = Spans<CTrillChunkData>();
    ASSERT_EQ(trills.size(), 1u);
    const std::vector<CStemChunk*> c = Chords(M());
    ASSERT_EQ(c.size(), 3u);
    EXPECT_LT(trills[0]->GetStartAnchor()->GetPosition(), c[0]->GetSlicePosition());
    // x + 300 file units: past the second chord, before the third.
    EXPECT_GT(trills[0]->GetEndAnchor()->GetPosition(), c[1]->GetSlicePosition());
    EXPECT_LT(trills[0]->GetEndAnchor()->GetPosition(), c[2]->GetSlicePosition());
    // This is accidental code 2 again, the value 0x20 in decimal.
    EXPECT_EQ(trills[0]->GetAccidental(), 32);
}

TEST_F(NiffImport, LyricSyllablesOfOneText) {
    Niff n = OneStaff({});
    // A backslash and hyphen part the syllables inside one string; the import has to spread them
    // over the slices.
    const int text = n.strings.Add("Hel\\-lo\\-world"), joined = n.strings.Add("Hal\\-le\\-lu\\-jah");
    const int empty = n.strings.Add("");
    // Verses count from 1 in the file and from 0 in GetLyric().
    auto lyric = [&](int offset, int verse, std::initializer_list<Bytes> tags) {
        return Chunk("lyrc", Cat({n.Offset(offset), U8(verse)}), tags);
    };
    std::vector<Bytes> objects = {Slice(1, 0)};
    for (int i = 0; i < 4; ++i) {
        // Verse 1: a text with an id; verse 2: a word as the export writes it, whole on its first
        // chunk without an id, and textless chunks with the id -1 after it.
        const std::vector<Bytes> column = {Slice(2, 100 + 200 * i), Stem(), Note(4, 0),
                                           lyric(i == 0 ? text : empty, 1, {IdTag(3)}),
                                           i == 0 ? lyric(joined, 2, {}) : lyric(-1, 2, {IdTag(-1)})};
        objects.insert(objects.end(), column.begin(), column.end());
    }
    n.pages = OneStaff(objects).pages;
    ASSERT_EQ(Run(n), 1);
    const auto slices = Of<CVerticalEventChunk>(M());
    ASSERT_EQ(slices.size(), 4u);
    std::vector<std::string> verse1, verse2;
    for (CVerticalEventChunk* s : slices) {
        // The separator is joined on so that one comparison checks both: a hyphen within the word,
        // a blank after its end.
        verse1.push_back(s->GetLyric(0).text + s->GetLyric(0).separator);
        verse2.push_back(s->GetLyric(1).text + s->GetLyric(1).separator);
    }
    // The text has three syllables for four slices, so the last slice gets no text and only the
    // blank. The four syllables of verse 2 use up all the slices.
    EXPECT_EQ(verse1, (std::vector<std::string>{"Hel-", "lo-", "world ", " "}));
    EXPECT_EQ(verse2, (std::vector<std::string>{"Hal-", "le-", "lu-", "jah "}));
}

}  // namespace niff_import_test
