// Segno and coda signs above a stave: the boxes the search cuts near each bar's start, the picture
// the classifier is shown, the coda's stroke, and how a box meets the signs filed before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "recognition/driver/image.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/symbols/glyph_classifier_tables.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/shell_words.h"

namespace jump_signs_test {

using lytest::StaffPage;
using lytest::SyntheticPage;

// What the stand-in classifier answers, and what it was shown.
struct Shown {
    int calls = 0;
    int width = 0, height = 0;
    std::string corners;  // ink at the top-left, top-right, bottom-left, bottom-right pixel
};
char g_answer = '0';
Shown g_shown;

char StandIn(const CImage& picture) {
    ++g_shown.calls;
    g_shown.width = picture.GetWidth();
    g_shown.height = picture.GetHeight();
    const int r = picture.GetWidth() - 1, b = picture.GetHeight() - 1;
    g_shown.corners.clear();
    for (auto [x, y] : {std::pair{0, 0}, {r, 0}, {0, b}, {r, b}})
        g_shown.corners += picture.GetPixel(x, y) ? '#' : '.';
    return g_answer;
}

// One stave (lines 300 to 380, spacing 20) with barlines at 700 and 1200; the second bar's search
// window reaches from 4 spacings before its start (about 707) to 4 after it, above y 290.
struct JumpPage {
    explicit JumpPage(const std::function<void(SyntheticPage&)>& draw) : sheet(1600, 700) {
        sheet.AddStave(200, 300, 1400);
        for (double x : {200.0, 700.0, 1200.0, 1397.0}) sheet.AddBarline(0, 0, x);
        draw(sheet);
        page = std::make_unique<StaffPage>(sheet.image());
        CPageRecognizer& r = page->recognizer();
        r.GetBarlines();
        r.BarlinesOf(0)->BottomEnds() = 1;
        r.SetPageBits(ly::GetImageBits(page->page()));
        container().SetJumpSignClassifier(&StandIn);
        g_shown = Shown{};
    }
    ~JumpPage() { page->recognizer().SetPageBits(nullptr); }

    CLocContainer& container() { return page->recognizer().Container(); }

    // Every bar of the stave through the search, as the symbol stages run it.
    void Search() {
        CPageRecognizer& r = page->recognizer();
        int lastX = 0;
        for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, 0); ++a)
            EXPECT_EQ(container().ProcessStaveCandidate(0, a, &lastX), 0);
    }

    std::string Items() {
        std::string out;
        CLocMgrJumps& jumps = container().Jumps();
        for (int i = 0; i < jumps.GetCount(); ++i) {
            const auto* item = dynamic_cast<const TLocMgrCharData*>(jumps.GetItem(i));
            out += std::string(1, item->character) + " " + std::to_string(item->rect.left) + "," +
                   std::to_string(item->rect.top) + "," + std::to_string(item->rect.right) + "," +
                   std::to_string(item->rect.bottom) + ";";
        }
        return out;
    }

    SyntheticPage sheet;
    std::unique_ptr<StaffPage> page;
};

// A square ring 40 wide and 50 high at (690, 230), strokes 3 thick, with or without a vertical
// stroke through its middle.
void Ring(SyntheticPage& p, bool stroke) {
    p.FillRect(690, 230, 693, 280);
    p.FillRect(727, 230, 730, 280);
    p.FillRect(690, 230, 730, 233);
    p.FillRect(690, 277, 730, 280);
    if (stroke) p.FillRect(709, 230, 711, 280);
}

TEST(JumpSigns, BoxesAreClassifiedAndACodaNeedsItsStroke) {
    struct Case {
        const char* name;
        std::function<void(SyntheticPage&)> draw;
        char answer;
        int calls;
        std::string items;
    };
    const std::vector<Case> cases = {
        {"segno", [](SyntheticPage& p) { Ring(p, false); }, 'S', 2, "S 690,230,730,280;"},
        {"coda with its stroke", [](SyntheticPage& p) { Ring(p, true); }, 'C', 3, "C 690,230,730,280;"},
        {"coda without a stroke", [](SyntheticPage& p) { Ring(p, false); }, 'C', 2, ""},
        {"nothing", [](SyntheticPage& p) { Ring(p, true); }, '0', 3, ""},
        // under 1.5 spacings high
        {"low block", [](SyntheticPage& p) { p.FillRect(690, 250, 730, 279); }, 'S', 0, ""},
        // under a spacing wide once traced
        {"thin stroke", [](SyntheticPage& p) { p.FillRect(690, 230, 694, 280); }, 'S', 0, ""},
        // beyond 4 spacings from the bar's start
        {"far from the barline", [](SyntheticPage& p) { p.FillRect(820, 230, 860, 280); }, 'S', 0, ""},
    };
    for (const Case& c : cases) {
        JumpPage page(c.draw);
        ASSERT_EQ(page.page->count(), 1) << c.name;
        g_answer = c.answer;
        page.Search();
        EXPECT_EQ(g_shown.calls, c.calls) << c.name;
        EXPECT_EQ(page.Items(), c.items) << c.name;
    }
}

TEST(JumpSigns, TheClassifierSeesTheTracedBoxWithItsInkSet) {
    // An L upside down: a stroke down the left side and one along the top.
    JumpPage page([](SyntheticPage& p) {
        p.FillRect(690, 230, 694, 280);
        p.FillRect(690, 230, 730, 234);
    });
    g_answer = 'S';
    page.Search();
    EXPECT_EQ(g_shown.calls, 1);
    EXPECT_EQ(g_shown.width, 40);
    EXPECT_EQ(g_shown.height, 50);
    EXPECT_EQ(g_shown.corners, "###.");
    EXPECT_EQ(page.Items(), "S 690,230,730,280;");
}

TEST(JumpSigns, ALargerBoxReplacesTheSignsItMeetsOnlyOnceItIsFiled) {
    struct Case {
        const char* name;
        RECT filed;
        char answer;
        std::string items;
    };
    const std::vector<Case> cases = {
        {"smaller sign replaced", {700, 240, 720, 260}, 'S', "S 690,230,730,280;"},
        {"smaller sign kept when the box is nothing", {700, 240, 720, 260}, '0', "C 700,240,720,260;"},
        {"larger sign keeps its place", {600, 200, 760, 289}, 'S', "C 600,200,760,289;"},
        {"sign not met stays beside", {900, 240, 920, 260}, 'S', "C 900,240,920,260;S 690,230,730,280;"},
    };
    for (const Case& c : cases) {
        JumpPage page([](SyntheticPage& p) { Ring(p, false); });
        page.container().Jumps().AddCharItem(0, c.filed, 'C');
        g_answer = c.answer;
        page.Search();
        EXPECT_EQ(page.Items(), c.items) << c.name;
    }
}

TEST(JumpSigns, EachWindowStartsWhereTheLastLookEnded) {
    // The bar that starts after the barline at 700, looked at alone.
    auto secondBar = [](JumpPage& page) {
        CPageRecognizer& r = page.page->recognizer();
        for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, 0); ++a)
            if (r.SymbolWindow().above.left > 700 && r.SymbolWindow().above.left < 720) return a;
        return -1;
    };
    JumpPage page([](SyntheticPage&) {});
    const int a = secondBar(page);
    ASSERT_GT(a, 0);
    const int start = page.page->recognizer().SymbolWindow().above.left;
    int lastX = 0;
    page.container().ProcessStaveCandidate(0, a, &lastX);
    EXPECT_EQ(lastX, start + 80);
    // A traced box moves it to the box's right edge.
    JumpPage ring([](SyntheticPage& p) { Ring(p, false); });
    ASSERT_EQ(secondBar(ring), a);
    lastX = 0;
    g_answer = '0';
    ring.container().ProcessStaveCandidate(0, a, &lastX);
    EXPECT_EQ(lastX, 730);
    // A window never reaches back over the last look.
    ring.container().SetJumpSignClassifier(&StandIn);
    g_shown = Shown{};
    lastX = 700;
    ring.container().ProcessStaveCandidate(0, a, &lastX);
    EXPECT_EQ(g_shown.calls, 1);  // the right side of the ring only
}

// ---------------------------------------------------------------- engraved signs

// The LilyPond fixture: on each system a segno sign and, further right, a coda sign, each centred
// over the barline its bar starts at.
struct EngravedJumps {
    EngravedJumps() {
        namespace fs = std::filesystem;
        const fs::path tif =
            fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" / "jumps.tif";
        int code = 0;
        pages.reset(ly::OpenImageFileBilevel(tif.string(), false, &code));
        if (!pages) return;
        page = std::make_unique<StaffPage>(ly::GetImageAt(pages.get(), 0));
        CPageRecognizer& r = page->recognizer();
        r.GetBarlines();
        r.SetPageBits(ly::GetImageBits(page->page()));
        r.Container().SetJumpSignClassifier(&StandIn);
    }
    ~EngravedJumps() {
        if (page) page->recognizer().SetPageBits(nullptr);
    }

    // Every stave's bars through the search; per stave, the signs filed left to right, each with
    // "|" when it stands over a barline inside the stave (within a spacing), "?" when not.
    std::string Search(char answer) {
        CPageRecognizer& r = page->recognizer();
        CLocContainer& c = r.Container();
        c.Jumps().Clear();
        g_answer = answer;
        for (int s = 0; s < page->count(); ++s) {
            r.BarlinesOf(s)->BottomEnds() = 1;
            int lastX = 0;
            for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
                c.ProcessStaveCandidate(s, a, &lastX);
        }
        c.Jumps().Sort();
        std::string out;
        for (int s = 0; s < page->count(); ++s) {
            const StaveRecord& stave = page->stave(s);
            std::vector<int> inside;
            const BarlineList& list = *r.BarlinesOf(s);
            for (int i = 1; i < list.Count(); ++i) {
                const int x = (list[i].left + list[i].right) / 2;
                if (x > stave.startX + 2 * stave.spacing && x < stave.endX - stave.spacing)
                    inside.push_back(x);
            }
            out += std::to_string(s) + ":";
            for (int i = c.Jumps().GetCount() - 1; i >= 0; --i) {
                const auto* item = dynamic_cast<const TLocMgrCharData*>(c.Jumps().GetItem(i));
                if (item->key != s) continue;
                const int x = (item->rect.left + item->rect.right) / 2;
                bool over = false;
                for (int barline : inside) over = over || std::abs(barline - x) <= stave.spacing;
                out += std::string(" ") + item->character + (over ? "|" : "?");
            }
            out += ";";
        }
        return out;
    }

    imgtest::ListPtr pages;
    std::unique_ptr<StaffPage> page;
};

TEST(JumpSigns, EngravedSegnoAndCodaSignsAreTheBoxesFoundAndOnlyTheCodasHaveTheStroke) {
    EngravedJumps engraved;
    ASSERT_TRUE(engraved.page);
    ASSERT_EQ(engraved.page->count(), 2) << engraved.page->Describe();
    // Every sign is a box shown to the classifier; a segno's stroke is slanted, so taken for a coda
    // it is not filed.
    EXPECT_EQ(engraved.Search('S'), "0: S| S|;1: S| S|;");
    EXPECT_EQ(engraved.Search('C'), "0: C|;1: C|;");
    EXPECT_EQ(engraved.Search('0'), "0:;1:;");
}

// File > Recognize and Save As on the fixture, a process of its own, with the program's own
// trained classifier.
TEST(JumpSigns, EngravedSegnoAndCodaSignsReachTheSavedMusicXml) {
    namespace fs = std::filesystem;
    const GlyphClassifierTable& table = DefaultGlyphClassifierTables().jump;
    if (std::all_of(table.weights.begin(), table.weights.end(), [](double w) { return w == 0.0; }))
        GTEST_SKIP() << "the jump-sign classifier has no trained table";
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const fs::path work = fs::path(testing::TempDir()) / "jumps-xml";
    fs::remove_all(work, ec);
    fs::create_directories(work);
    const fs::path tif =
        fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" / "jumps.tif";
    lytest::RunShell(
        lytest::ShellQuoted(program.string()) + " " + lytest::ShellQuoted((work / "out.mid").string()) + " " +
        lytest::ShellQuoted(tif.string()) + " > " + lytest::ShellQuoted((work / "log").string()) + " 2>&1");
    const std::string xml = lytest::ReadTextFile(work / "out.xml");
    ASSERT_FALSE(xml.empty()) << lytest::ReadTextFile(work / "log");
    auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<segno/>"), 2);
    EXPECT_EQ(count("<coda/>"), 2);
}

}  // namespace jump_signs_test
