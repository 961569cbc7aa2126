// Hairpins found by the span stage: crescendo and decrescendo wedges between staves on an engraved
// page, and drawn wedges that are too close to a stave, too short, too narrow, uneven or filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/arche_info.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"
#include "tests/recognition/located_page.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace hairpins_test {

using lytest::SyntheticPage;

std::vector<const CArcheInfo*> Hairpins(CLocContainer& c) {
    std::vector<const CArcheInfo*> out;
    for (const auto& arc : c.Spans().Arcs())
        if (arc->IsHairpin()) out.push_back(arc.get());
    return out;
}

std::string Describe(const std::vector<const CArcheInfo*>& hairpins) {
    std::ostringstream out;
    for (const CArcheInfo* h : hairpins)
        out << (h->kind == kHairpinCrescendo ? "<" : ">") << " stave " << h->stave << " box " << h->apex.left
            << "," << h->apex.top << "," << h->apex.right << "," << h->apex.bottom << " A "
            << h->edgeA.first.x << "," << h->edgeA.first.y << "-" << h->edgeA.second.x << ","
            << h->edgeA.second.y << " B " << h->edgeB.first.x << "," << h->edgeB.first.y << "-"
            << h->edgeB.second.x << "," << h->edgeB.second.y << "; ";
    return out.str();
}

// AREA of the page (reduced REDUCE times) in grey with every hairpin's box outlined and its two
// edges drawn (crescendos red, decrescendos blue), into the test output folder.
void SavePicture(const CRleImage& image, const RECT& area, int reduce,
                 const std::vector<const CArcheInfo*>& hairpins, const std::string& name) {
    const int w = (area.right - area.left) / reduce, h = (area.bottom - area.top) / reduce;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    auto plot = [&](int x, int y, std::uint32_t colour) {
        x = (x - area.left) / reduce;
        y = (y - area.top) / reduce;
        if (x >= 0 && x < w && y >= 0 && y < h) pixels[static_cast<std::size_t>(y) * w + x] = colour;
    };
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right;) {
            int start = x, end = x;
            const int gap = image.FindRowRun(&start, &end, y);
            if (end <= x) break;
            if (gap == 0)
                for (int i = std::max<int>(start, area.left); i < std::min<int>(end, area.right); ++i)
                    plot(i, y, 0xFF8C8C8Cu);
            x = end;
        }
    auto line = [&](POINT a, POINT b, std::uint32_t colour) {
        const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1;
        for (int i = 0; i < n; ++i) plot(a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n, colour);
    };
    for (const CArcheInfo* hp : hairpins) {
        const std::uint32_t colour = hp->kind == kHairpinCrescendo ? 0xFFE00000u : 0xFF0040FFu;
        const RECT& r = hp->apex;
        line({r.left, r.top - 3}, {r.right, r.top - 3}, 0xFF00B000u);
        line({r.left, r.bottom + 3}, {r.right, r.bottom + 3}, 0xFF00B000u);
        line({r.left, r.top - 3}, {r.left, r.bottom + 3}, 0xFF00B000u);
        line({r.right, r.top - 3}, {r.right, r.bottom + 3}, 0xFF00B000u);
        line(hp->edgeA.first, hp->edgeA.second, colour);
        line(hp->edgeB.first, hp->edgeB.second, colour);
    }
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

// ---------------------------------------------------------------- an engraved page

TEST(Hairpins, EngravedHairpinsBetweenStavesAndUnderAStave) {
    // a piano system whose upper staff has a crescendo and then a decrescendo under it, then a
    // single staff with a decrescendo and then a crescendo under it
    lytest::LocatedPage located("hairpins");
    ASSERT_TRUE(located.ready());
    CLocContainer& c = located.container();
    ASSERT_EQ(located.staff().count(), 3) << located.staff().Describe();
    c.RecognizeSlursTupletsEndings();
    const std::vector<const CArcheInfo*> found = Hairpins(c);
    const std::string text = Describe(found);

    struct Expected {
        int stave;
        std::int32_t first, second;  // the kinds from the left
    };
    for (const Expected& e : {Expected{0, kHairpinCrescendo, kHairpinDecrescendo},
                              Expected{2, kHairpinDecrescendo, kHairpinCrescendo}}) {
        std::vector<const CArcheInfo*> on;
        for (const CArcheInfo* h : found)
            if (h->stave == e.stave) on.push_back(h);
        ASSERT_EQ(on.size(), 2u) << "stave " << e.stave << ": " << text;
        std::sort(on.begin(), on.end(), [](auto a, auto b) { return a->apex.left < b->apex.left; });
        EXPECT_EQ(on[0]->kind, e.first) << text;
        EXPECT_EQ(on[1]->kind, e.second) << text;
        const StaveRecord& stave = located.staff().stave(e.stave);
        for (const CArcheInfo* h : on) {
            // under its stave, clear of the next, a few spaces long and about a space open
            const int bottom = c.Spans().StaveBottomLineAt(e.stave, h->apex.left);
            EXPECT_GT(h->apex.top, bottom) << text;
            if (e.stave + 1 < located.staff().count())
                EXPECT_LT(h->apex.bottom, c.Spans().StaveTopLineAt(e.stave + 1, h->apex.left)) << text;
            EXPECT_GT(h->apex.right - h->apex.left, 4 * stave.spacing) << text;
            EXPECT_GE(h->apex.bottom - h->apex.top, stave.spacing / 2) << text;
            EXPECT_LE(h->apex.bottom - h->apex.top, 2 * stave.spacing) << text;
            // the point lies at the narrow end: edge A starts there
            const int point = h->kind == kHairpinCrescendo ? h->apex.left : h->apex.right;
            EXPECT_EQ(h->edgeA.first.x, point) << text;
            EXPECT_GT(h->edgeA.length, 0) << text;
            EXPECT_GT(h->edgeB.length, 0) << text;
            EXPECT_EQ(h->emitted, 0);
            EXPECT_EQ(h->bowl, 0);
            EXPECT_EQ(h->extent.right, 0);
        }
    }
    EXPECT_EQ(found.size(), 4u) << text;

    const CRleImage& image = *c.Rle();
    const StaveRecord& first = located.staff().stave(0);
    const StaveRecord& last = located.staff().stave(2);
    SavePicture(
        image,
        RECT{first.startX - 20, first.columns[0].y[0] - 150, first.endX + 20, last.columns[0].y[4] + 200}, 2,
        found, "hairpins_engraved.png");
}

// ---------------------------------------------------------------- drawn wedges

// Two staves of SPACING (lines 2 thick), at y 300 and 600, both from x 150 to 1450 with barlines
// at their ends.
struct WedgePage {
    explicit WedgePage(const std::function<void(SyntheticPage&)>& draw, double spacing = 20)
        : sheet(1600, 1000) {
        sheet.AddStave(150, 300, 1450, spacing);
        sheet.AddStave(150, 600, 1450, spacing);
        for (int s : {0, 1})
            for (double x : {150.0, 1447.0}) sheet.AddBarline(s, s, x);
        draw(sheet);
        page = std::make_unique<lytest::StaffPage>(sheet.image());
        CPageRecognizer& r = page->recognizer();
        if (page->result() == 0 || page->count() != 2 || !r.GetBarlines()) return;
        r.SetPageBits(ly::GetImageBits(page->page()));
        for (int s = 0; s < page->count(); ++s) {
            const StaveRecord& record = page->stave(s);
            int a = 0, b = 0;
            CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &a, &b);
            container().SetStaveParams(s, &record, a, b);
            container().SetStave(s, &record);
        }
        ready = true;
    }
    ~WedgePage() { page->recognizer().SetPageBits(nullptr); }

    CLocContainer& container() { return page->recognizer().Container(); }
    const CStaveParams& Params(int s) { return container().StemTableAt(s)->Params(); }

    SyntheticPage sheet;
    std::unique_ptr<lytest::StaffPage> page;
    bool ready = false;
};

// A hairpin with its point at (POINTX, Y + DROP) and its open end at OPENX (left of the point for
// a decrescendo) reaching from Y - OPENING / 2 to Y + OPENING / 2, its strokes THICK high. The lower
// stroke ends LONGER further on past the open end; FILLED fills the wedge.
struct Wedge {
    double pointX, openX, y, opening;
    double thick = 2.5;
    double longer = 0;
    bool filled = false;
    double drop = 0;

    void Draw(SyntheticPage& p) const {
        const double top = y + drop - thick / 2, dir = openX > pointX ? 1 : -1;
        p.AddBeam(pointX, top, openX, y - opening / 2, thick);
        p.AddBeam(pointX, top, openX + dir * longer, y + opening / 2 - thick, thick);
        if (filled)
            for (double k = 0; k < opening - thick; k += 1)
                p.AddBeam(pointX, top, openX, y - opening / 2 + k, thick);
    }
};

// A tie sagging DEPTH under its ends at (LEFT, Y) and (RIGHT, Y): a crescent 1.5 thick at its ends
// and THICK in the middle, drawn in short straight pieces.
void Tie(SyntheticPage& p, double left, double right, double y, double depth, double thick) {
    const int pieces = 60;
    auto at = [&](double t) { return y + depth * 4 * t * (1 - t); };
    for (int i = 0; i < pieces; ++i) {
        const double t0 = double(i) / pieces, t1 = double(i + 1) / pieces;
        const double t = (t0 + t1) / 2, th = 1.5 + (thick - 1.5) * 4 * t * (1 - t);
        p.AddBeam(left + (right - left) * t0, at(t0), left + (right - left) * t1, at(t1), th);
    }
}

TEST(Hairpins, DrawnWedgesAreKeptOnlyWhenLongOpenEvenHollowAndClearOfTheStaves) {
    // spacing 20: W 25 (the hollow head width such a stave starts with), B 9, L 11 (five lines 2
    // thick), so 0.6 L is 6.6 and the stave lines' closeness and 0.1 S are both 2 pixels
    struct Case {
        const char* name;
        Wedge wedge;
        int count;
        std::int32_t kind;
        int stave;
        double spacing = 20;
    };
    const Case cases[] = {
        {"crescendo under the first stave", {500, 800, 420, 24}, 1, kHairpinCrescendo, 0},
        {"decrescendo under the first stave", {800, 500, 420, 24}, 1, kHairpinDecrescendo, 0},
        {"crescendo over the second stave, nearer it", {500, 800, 550, 24}, 1, kHairpinCrescendo, 1},
        {"decrescendo over the first stave", {900, 600, 250, 24}, 1, kHairpinDecrescendo, 0},
        {"crescendo under the last stave", {300, 700, 740, 24}, 1, kHairpinCrescendo, 1},
        {"short crescendo of 1.7 W", {500, 542, 420, 10}, 0, 0, 0},
        {"crescendo of 2.4 W", {500, 560, 420, 10}, 1, kHairpinCrescendo, 0},
        {"thin crescendo opening 4", {500, 800, 420, 4, 1.5}, 0, 0, 0},
        {"crescendo opening 9", {500, 800, 420, 9, 1.5}, 1, kHairpinCrescendo, 0},
        {"crescendo whose lower edge runs on 150", {500, 700, 420, 24, 2.5, 150}, 0, 0, 0},
        {"crescendo whose lower edge runs on 40", {500, 700, 420, 24, 2.5, 40}, 1, kHairpinCrescendo, 0},
        {"decrescendo whose lower edge runs on 150", {700, 500, 420, 24, 2.5, 150}, 0, 0, 0},
        {"filled crescendo", {500, 800, 420, 24, 2.5, 0, true}, 0, 0, 0},
        {"tie", {450, 1250, 410, 0}, 0, 0, 0},
        {"filled decrescendo", {800, 500, 420, 24, 2.5, 0, true}, 0, 0, 0},
        // spacing 30 (0.1 S is 3): a wedge whose lower edge runs level, its lowest row 3 or 4 above
        // the second stave's top line (found at 601), with a row of paper between
        {"decrescendo 0.1 S over the second stave", {1100, 500, 587, 24, 2.5, 0, false, 10.75}, 0, 0, 0, 30},
        {"decrescendo just clear of the second stave",
         {1100, 500, 586, 24, 2.5, 0, false, 10.75},
         1,
         kHairpinDecrescendo,
         1,
         30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WedgePage page(
            [&](SyntheticPage& p) {
                if (k.wedge.opening > 0)
                    k.wedge.Draw(p);
                else  // a long tie under the first stave, whose two outlines meet at its ends
                    Tie(p, k.wedge.pointX, k.wedge.openX, k.wedge.y, 13, 5);
            },
            k.spacing);
        ASSERT_TRUE(page.ready);
        CLocContainer& c = page.container();
        if (k.spacing == 30) ASSERT_EQ(c.Spans().StaveTopLineAt(1, 650), 601);
        c.Spans().Recognize(c.Staves());
        const std::vector<const CArcheInfo*> found = Hairpins(c);
        const std::string text = Describe(found) + " W " + std::to_string(page.Params(0).HollowWidth()) +
                                 " B " + std::to_string(page.Params(0).BeamThickness()) + " L " +
                                 std::to_string(page.page->stave(0).columnThreshold) + " top1 " +
                                 std::to_string(c.Spans().StaveTopLineAt(1, 650));
        ASSERT_EQ(static_cast<int>(found.size()), k.count) << text;
        if (k.count == 0) continue;
        EXPECT_EQ(found[0]->kind, k.kind) << text;
        EXPECT_EQ(found[0]->stave, k.stave) << text;
        // the box reaches from the point to the open end (within a few pixels) and over the opening
        const double left = std::min(k.wedge.pointX, k.wedge.openX),
                     right = std::max(k.wedge.pointX, k.wedge.openX);
        EXPECT_NEAR(found[0]->apex.left, left, 4) << text;
        EXPECT_NEAR(found[0]->apex.right, right, 4) << text;
        EXPECT_NEAR(found[0]->apex.top, k.wedge.y - k.wedge.opening / 2, 3) << text;
        EXPECT_NEAR(found[0]->apex.bottom, k.wedge.y + k.wedge.opening / 2, 3) << text;
        if (std::string(k.name) == "crescendo under the first stave" ||
            std::string(k.name) == "decrescendo under the first stave")
            SavePicture(*c.Rle(), RECT{400, 280, 900, 480}, 1, found,
                        std::string("hairpins_drawn_") +
                            (k.wedge.openX > k.wedge.pointX ? "crescendo" : "decrescendo") + ".png");
    }
}

// ---------------------------------------------------------------- stave assignment

TEST(Hairpins, AStaveIsAssignedOnlyToAHairpinClearOfTheLinesAroundIt) {
    WedgePage page([](SyntheticPage&) {});
    ASSERT_TRUE(page.ready);
    CLocContainer& c = page.container();
    CSpanRecognizer& spans = c.Spans();
    spans.SelectStave(c.Staves(), 0);
    const int bottom0 = spans.StaveBottomLineAt(0, 600), top1 = spans.StaveTopLineAt(1, 600);
    const int top0 = spans.StaveTopLineAt(0, 600), bottom1 = spans.StaveBottomLineAt(1, 600);
    ASSERT_EQ(page.page->stave(0).spacing, 20);  // 0.1 S is 2 pixels
    struct Case {
        const char* name;
        int scanned;  // the stave whose region held it
        int top, bottom;
        bool kept;
        int stave;
    };
    const Case cases[] = {
        {"3 under the first stave", 0, bottom0 + 3, bottom0 + 30, true, 0},
        {"2 under the first stave", 0, bottom0 + 2, bottom0 + 30, false, 0},
        {"across the first stave's bottom line", 0, bottom0 - 5, bottom0 + 20, false, 0},
        {"under the first stave, nearer the second", 0, top1 - 60, top1 - 30, true, 1},
        {"under the first stave, 2 over the second", 0, top1 - 30, top1 - 2, false, 0},
        {"over the second stave, nearer it", 1, top1 - 40, top1 - 3, true, 1},
        {"over the second stave, nearer the first", 1, bottom0 + 10, bottom0 + 40, true, 0},
        {"over the second stave, 2 under the first", 1, bottom0 + 2, bottom0 + 40, false, 0},
        {"over the first stave", 0, top0 - 60, top0 - 3, true, 0},
        {"2 over the first stave", 0, top0 - 40, top0 - 2, false, 0},
        {"under the last stave", 1, bottom1 + 3, bottom1 + 30, true, 1},
        {"inside the first stave", 0, top0 + 10, top0 + 30, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        spans.SelectStave(c.Staves(), k.scanned);
        CArcheInfo hairpin(c.Rle(), &c);
        hairpin.kind = kHairpinCrescendo;
        hairpin.stave = k.scanned;
        hairpin.apex = RECT{500, k.top, 700, k.bottom};
        EXPECT_EQ(hairpin.AssignHairpinStave(spans.Params(), k.scanned, 2), k.kept);
        if (k.kept) EXPECT_EQ(hairpin.stave, k.stave);
    }
}

// ---------------------------------------------------------------- into the score

TEST(Hairpins, RecognisedHairpinsReachTheSavedMusicXml) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const fs::path work = fs::path(testing::TempDir()) / "hairpin-exports";
    fs::create_directories(work);
    const fs::path midi = work / "hairpins.mid";
    lytest::RunShell(
        lytest::ShellQuoted(program.string()) + " " + lytest::ShellQuoted(midi.string()) + " " +
        lytest::ShellQuoted(
            (fs::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily/hairpins.tif").string()) +
        " > " + lytest::ShellQuoted((work / "hairpins.log").string()) + " 2>&1");
    const std::string xml = lytest::ReadTextFile(fs::path(midi).replace_extension(".xml"));
    // every wedge with the bar it starts or stops in
    std::vector<std::string> wedges;
    const std::regex mark("<measure number=\"(\\d+)\"|<wedge type=\"(\\w+)\"");
    std::string bar;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), mark); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].matched)
            bar = (*it)[1];
        else
            wedges.push_back((*it)[2].str() + " " + bar);
    }
    // the piano system's crescendo in bar 1 and decrescendo in bar 3, then the single staff's
    // decrescendo in bar 5 and crescendo in bar 7, each closed in its bar
    EXPECT_EQ(wedges, (std::vector<std::string>{"crescendo 1", "stop 1", "diminuendo 3", "stop 3",
                                                "diminuendo 5", "stop 5", "crescendo 7", "stop 7"}));
}

}  // namespace hairpins_test
