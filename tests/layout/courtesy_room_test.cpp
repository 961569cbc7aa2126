// The room a line keeps at its end for the courtesy key signature of the next line's first bar,
// and the courtesy key placed in it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/measure_hits.h"
#include "drawing/score_line.h"
#include "drawing/score_pools.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

constexpr int kSharps = CKeySignatureChunk::kSharps;
constexpr int kFlats = CKeySignatureChunk::kFlats;

TEST(CourtesyRoom, ALineEndKeepsRoomForAChangedKey) {
    constexpr std::int32_t d = CMeasure::kDefaultLineDistance;  // 609
    struct Case {
        const char* name;
        int ownCount, ownKind;  // count -1: the line's bar has no key
        int nextCount, nextKind;
        bool courtesy;
        // The next key as drawn there: d for each natural that cancels the old key and each sign
        // of the new one, and d / 2 after them; 0 for none. The line keeps d / 2 more before it.
        std::int32_t keyRoom;
    };
    const Case cases[] = {
        {"two sharps become two flats", 2, kSharps, 2, kFlats, true, (2 + 2) * d + d / 2},
        {"three flats become three sharps", 3, kFlats, 3, kSharps, true, (3 + 3) * d + d / 2},
        {"two sharps become three", 2, kSharps, 3, kSharps, true, 3 * d + d / 2},
        {"three sharps become one", 3, kSharps, 1, kSharps, true, (2 + 1) * d + d / 2},
        {"a first key of one sharp", -1, 0, 1, kSharps, true, d + d / 2},
        {"the same key again", 2, kSharps, 2, kSharps, true, 0},
        {"a change shown without courtesy", 2, kSharps, 2, kFlats, false, 0},
    };
    for (const Case& c : cases) {
        ScorePools pools;  // outlives the score: chunks hand their rectangles back to it
        symtest::Score s(1, 2);
        if (c.ownCount >= 0) s.AddKey(s.Measure(0, 0), c.ownCount, c.ownKind);
        CKeySignatureChunk* next = s.AddKey(s.Measure(0, 1), c.nextCount, c.nextKind);
        next->Set(c.nextCount, c.nextKind, c.courtesy);
        ScoreLine line(&pools.staffAnchors);
        line.AppendBar(s.Bar(0));
        line.BuildRows(pools);
        line.LayOutBars();
        const LineBarEntry& e = line.GetBarEntries().front();
        EXPECT_EQ(e.timeReserve, 0) << c.name;
        EXPECT_EQ(e.keyReserve, c.keyRoom) << c.name;
        EXPECT_EQ(e.endReserve, c.keyRoom ? c.keyRoom + d / 2 : 0) << c.name;
        EXPECT_EQ(s.Bar(0)->GetRightInset(), e.endReserve) << c.name;
        // The courtesy key fills that room after the closing barline, up to the line's end.
        std::vector<std::int32_t> rects;
        ly::AddSignatureHitRects(*s.Measure(0, 0), pools.hitRects, 0, d, rects, e, false, true, false);
        std::vector<std::pair<std::int32_t, std::int32_t>> placed;
        for (std::int32_t i : rects)
            if (pools.hitRects[i].chunk == next)
                placed.emplace_back(pools.hitRects[i].left, pools.hitRects[i].right);
        const std::int32_t end = s.Measure(0, 0)->GetBarWidth();
        if (c.keyRoom)
            EXPECT_EQ(placed, (std::vector<std::pair<std::int32_t, std::int32_t>>{{end - c.keyRoom, end}}))
                << c.name;
        else
            EXPECT_TRUE(placed.empty()) << c.name;
    }
}

}  // namespace
