// The symbol matcher: the threshold and the order of the kinds, the tried list, the pedal marks
// only with their setting, a p widened into a mark of two letters; and the dynamics and pedal
// kinds on marks engraved by LilyPond.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "operations/properties.h"
#include "platform/services.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/sign_recognizer.h"
#include "recognition/locate/symbol_matcher.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/recording_builder.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace symbol_matcher_test {

namespace fs = std::filesystem;
using lytest::StaffPage;
using lytest::SyntheticPage;

// Kind indexes in the order the matcher asks them.
enum Kind { kPPPP, kPPP, kPP, kP, kMP, kFP, kMF, kF, kFF, kFFF, kFFFF, kSF, kSFZ, kPed, kStar };

// A kind whose cost a test gives, counting the candidates it was asked about.
class FakeKind : public CSymbol {
public:
    FakeKind() : CSymbol(nullptr) {}
    int ScoreCandidate(const RECT& rect, int, const CSymbolMatcher&) override {
        ++calls;
        return cost ? cost(rect) : -1;
    }
    std::function<int(const RECT&)> cost;
    int calls = 0;
};

// A matcher asking fifteen fake kinds instead of the container's.
class FakeMatcher : public CSymbolMatcher {
public:
    FakeMatcher(StaffPage& page)
        : CSymbolMatcher(page.recognizer().Rle(), page.recognizer(), page.recognizer().Container()) {}
    std::array<CSymbol*, kKinds> Kinds() const override {
        std::array<CSymbol*, kKinds> out{};
        for (int i = 0; i < kKinds; ++i) out[std::size_t(i)] = const_cast<FakeKind*>(&fakes[std::size_t(i)]);
        return out;
    }
    std::array<FakeKind, kKinds> fakes;
};

// The pedal setting on or off for the scope.
struct PedalSetting {
    explicit PedalSetting(bool on) {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddBoolItem(kPedalsSetting, false, on);
    }
    IPropertiesOwner settings;
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
};

// One stave (lines 20 apart, the bottom one near y 381) and two blobs below it, 10 columns apart,
// each 30 x 30.
struct BlobPage {
    BlobPage() : sheet(1200, 700) {
        sheet.AddStave(100, 300, 1100);
        sheet.FillRect(400, 420, 430, 450);
        sheet.FillRect(440, 420, 470, 450);
        page = std::make_unique<StaffPage>(sheet.image());
    }
    SyntheticPage sheet;
    std::unique_ptr<StaffPage> page;
};

const RECT kRight{442, 422, 468, 448};

TEST(SymbolMatcher, TheCheapestKindBelowEightyWinsAndTiesKeepTheFirstAsked) {
    BlobPage blobs;
    ASSERT_EQ(blobs.page->count(), 1);
    struct Case {
        std::map<int, int> costs;
        int winner;  // -1: nothing filed
    };
    const Case cases[] = {
        {{{kMF, 80}}, -1},
        {{{kMF, 79}}, kMF},
        {{{kMP, 30}, {kF, 30}}, kMP},
        {{{kF, 29}, {kMP, 30}}, kF},
        {{{kSFZ, 0}, {kPed, 0}}, kSFZ},
        {{{kPed, 10}, {kStar, 5}}, kStar},
        {{{kFF, -1}}, -1},
    };
    PedalSetting pedals(true);
    for (const Case& c : cases) {
        FakeMatcher matcher(*blobs.page);
        for (const auto& [kind, cost] : c.costs)
            matcher.fakes[std::size_t(kind)].cost = [cost = cost](const RECT&) { return cost; };
        EXPECT_EQ(matcher.Match(kRight, 0), c.winner >= 0);
        for (int k = 0; k < CSymbolMatcher::kKinds; ++k) {
            EXPECT_EQ(matcher.fakes[std::size_t(k)].GetCount(), k == c.winner ? 1 : 0) << k;
            EXPECT_EQ(matcher.fakes[std::size_t(k)].calls, 1) << k;  // every kind was asked
        }
        if (c.winner >= 0) {
            // filed with the rectangle fitted to the blob: the last inked column and row are its edges
            const RECT& r = matcher.fakes[std::size_t(c.winner)].GetItem(0)->rect;
            EXPECT_EQ(r.left, 440);
            EXPECT_EQ(r.top, 420);
            EXPECT_EQ(r.right, 469);
            EXPECT_EQ(r.bottom, 449);
        }
    }
}

TEST(SymbolMatcher, ACandidateTriedOnItsStaveIsRefusedUnscored) {
    BlobPage blobs;
    FakeMatcher matcher(*blobs.page);
    EXPECT_FALSE(matcher.Match(kRight, 0));
    EXPECT_EQ(matcher.fakes[kP].calls, 1);
    // the same rectangle and one inside it: refused before any kind is asked
    EXPECT_FALSE(matcher.Match(kRight, 0));
    EXPECT_FALSE(matcher.Match(RECT{445, 425, 460, 440}, 0));
    EXPECT_EQ(matcher.fakes[kP].calls, 1);
    EXPECT_EQ(matcher.Tries(), 3);
    EXPECT_EQ(matcher.Repeats(), 2);
    // a candidate that meets a mark already filed is refused too, without counting a repeat
    matcher.fakes[kF].AddSymbolItem(0, RECT{395, 415, 435, 455});
    EXPECT_FALSE(matcher.Match(RECT{402, 422, 428, 448}, 0));
    EXPECT_EQ(matcher.fakes[kP].calls, 1);
    EXPECT_EQ(matcher.Repeats(), 2);
}

TEST(SymbolMatcher, PedalMarksAreFiledOnlyWithTheirSetting) {
    BlobPage blobs;
    for (const bool on : {false, true}) {
        PedalSetting pedals(on);
        FakeMatcher matcher(*blobs.page);
        matcher.fakes[kPed].cost = [](const RECT&) { return 10; };
        EXPECT_EQ(matcher.Match(kRight, 0), on);
        EXPECT_EQ(matcher.fakes[kPed].calls, on ? 1 : 0);
        EXPECT_EQ(matcher.fakes[kPed].GetCount(), on ? 1 : 0);
    }
}

TEST(SymbolMatcher, APWhoseLeftNeighbourMakesATwoLetterMarkIsFiledWidened) {
    BlobPage blobs;
    auto narrow = [](const RECT& r) { return r.right - r.left < 40; };
    for (const int wide : {kPP, kMP, kFP}) {
        FakeMatcher matcher(*blobs.page);
        // the left letter was filed as a p of its own before
        matcher.fakes[kP].AddSymbolItem(0, RECT{400, 420, 429, 449});
        matcher.fakes[kP].cost = [&](const RECT& r) { return narrow(r) ? 10 : -1; };
        matcher.fakes[std::size_t(wide)].cost = [&](const RECT& r) { return narrow(r) ? -1 : 40; };
        ASSERT_TRUE(matcher.Match(kRight, 0)) << wide;
        // one mark over both letters, the single p gone
        EXPECT_EQ(matcher.fakes[kP].GetCount(), 0) << wide;
        ASSERT_EQ(matcher.fakes[std::size_t(wide)].GetCount(), 1) << wide;
        const RECT& r = matcher.fakes[std::size_t(wide)].GetItem(0)->rect;
        EXPECT_EQ(r.left, 400) << wide;
        EXPECT_EQ(r.right, 469) << wide;
    }
    // no two-letter mark there: the p stays a p, with its own rectangle
    FakeMatcher matcher(*blobs.page);
    matcher.fakes[kP].cost = [&](const RECT& r) { return narrow(r) ? 10 : -1; };
    ASSERT_TRUE(matcher.Match(kRight, 0));
    ASSERT_EQ(matcher.fakes[kP].GetCount(), 1);
    EXPECT_EQ(matcher.fakes[kP].GetItem(0)->rect.left, 440);
}

TEST(SymbolMatcher, TheDynamicsCodesFollowTheToolIds) {
    CLocContainer c(nullptr, nullptr);
    struct Case {
        const CSymbol* kind;
        int code;
    };
    for (const Case& k : {Case{&c.PP(), 4}, Case{&c.P(), 5}, Case{&c.MP(), 6}, Case{&c.FP(), 15},
                          Case{&c.MF(), 7}, Case{&c.F(), 8}, Case{&c.FF(), 9}})
        EXPECT_EQ(DynamicsCode(k.kind->ToolId()), k.code);
    for (const auto& [tool, code] : std::vector<std::pair<int, int>>{
             {16508, 3}, {16515, 10}, {16554, 13}, {16555, 14}, {16516, 5}, {0, 5}})
        EXPECT_EQ(DynamicsCode(tool), code) << tool;
}

// ---------------------------------------------------------------- engraved marks

fs::path LilyDir() { return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily"; }

imgtest::ListPtr Load(const fs::path& path) {
    int code = 0;
    return imgtest::ListPtr(ly::OpenImageFileBilevel(path.string(), false, &code));
}

// The kinds' items of the engraved fixture after the signs between the staves were recognised,
// left to right: "p", "pp", ... "Ped", "*".
std::vector<std::string> EngravedMarks(bool pedals) {
    imgtest::ListPtr pages = Load(LilyDir() / "dynamics-pedals.tif");
    if (!pages) return {"no fixture"};
    StaffPage page(ly::GetImageAt(pages.get(), 0));
    PedalSetting setting(pedals);
    CLocContainer& c = page.recognizer().Container();
    CSignRecognizer signs(page.recognizer().Rle(), page.recognizer(), page.recognizer().Staves(), c);
    signs.SetFlags(0xC042);
    signs.Run();
    const std::vector<std::pair<const CSymbol*, const char*>> kinds{
        {&c.PPPP(), "pppp"}, {&c.PPP(), "ppp"}, {&c.PP(), "pp"},   {&c.P(), "p"},     {&c.MP(), "mp"},
        {&c.FP(), "fp"},     {&c.MF(), "mf"},   {&c.F(), "f"},     {&c.FF(), "ff"},   {&c.FFF(), "fff"},
        {&c.FFFF(), "ffff"}, {&c.SF(), "sf"},   {&c.SFZ(), "sfz"}, {&c.Ped(), "Ped"}, {&c.PedStar(), "*"}};
    std::vector<std::pair<std::pair<int, LONG>, std::string>> found;
    for (const auto& [kind, name] : kinds)
        for (int i = 0; i < kind->GetCount(); ++i)
            found.push_back({{kind->GetItem(i)->key, kind->GetItem(i)->rect.left}, name});
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.second);
    c.ClearAll();
    return names;
}

TEST(SymbolMatcher, EngravedDynamicsAndPedalMarksGetTheirKinds) {
    // The fixture's marks from left to right: p pp mp mf f ff fp sf Ped * Ped *. Two kinds miss
    // LilyPond's glyphs by their letter tests: its s has a spine as wide as its arcs (the s-and-f
    // test wants it narrower), and its Ped's fullest column is the d's stem, not the P's.
    EXPECT_EQ(EngravedMarks(true),
              (std::vector<std::string>{"p", "pp", "mp", "mf", "f", "ff", "fp", "*", "*"}));
    EXPECT_EQ(EngravedMarks(false), (std::vector<std::string>{"p", "pp", "mp", "mf", "f", "ff", "fp"}));
}

}  // namespace symbol_matcher_test
