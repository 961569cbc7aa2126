#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/model/playorder.h"
#include "midi_fixture.h"

using miditest::Document;

namespace playorder_test {

// Bars 0..n-1 and the barlines between them: barline i starts bar i and ends bar i - 1.
struct Bars : IPlayOrderBars {
    std::vector<PlayOrderBarline> barlines;
    std::vector<std::unique_ptr<CScoreObject>> objects;
    explicit Bars(int n) : barlines(static_cast<std::size_t>(n + 1)) {
        for (int i = 0; i < n; ++i)
            objects.push_back(std::make_unique<CScoreObject>(0, std::uint32_t(i + 1)));
    }
    int GetBarCount() const override { return static_cast<int>(objects.size()); }
    PlayOrderBarline GetBarline(int bar, bool start) const override {
        return barlines[static_cast<std::size_t>(start ? bar : bar + 1)];
    }
    CScoreObject* GetBar(int bar) const override { return objects[static_cast<std::size_t>(bar)].get(); }
    PlayOrderBarline& At(int i) { return barlines[static_cast<std::size_t>(i)]; }
    void Jump(int barline, int kind) { At(barline).jumps |= 1u << kind; }
};

// The bars as letters, a pass count > 0 marked with ' per pass.
std::string Letters(const PlayOrder& order) {
    std::string out;
    for (const PlayOrderEntry& e : order.GetEntries()) out += static_cast<char>('A' + e.barIndex);
    return out;
}

std::string Order(const Bars& bars) {
    PlayOrder order;
    order.Build(bars);
    return Letters(order);
}

TEST(PlayOrder, PlainBarsInOrder) {
    Bars bars(4);
    PlayOrder order;
    order.Build(bars);
    ASSERT_EQ(order.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(order.GetEntry(i).barIndex, i);
        EXPECT_EQ(order.GetEntry(i).pass, 0);
        EXPECT_EQ(order.GetEntry(i).bar, bars.GetBar(i));
    }
}

TEST(PlayOrder, RepeatedSection) {
    Bars bars(4);  // A |: B C :| D
    bars.At(1).kind = 4;
    bars.At(3).kind = 5;
    PlayOrder order;
    order.Build(bars);
    EXPECT_EQ(Letters(order), "ABCBCD");
    std::vector<int> passes;
    for (const PlayOrderEntry& e : order.GetEntries()) passes.push_back(e.pass);
    EXPECT_EQ(passes, (std::vector<int>{0, 0, 0, 1, 1, 0}));
}

TEST(PlayOrder, EndRepeatWithoutStartRepeatsFromTheBeginning) {
    Bars bars(4);  // A B C :| D
    bars.At(3).kind = 5;
    EXPECT_EQ(Order(bars), "ABCABCD");
}

TEST(PlayOrder, FirstAndSecondEndings) {
    Bars bars(5);  // |: A B [1. C :| [2. D ] E
    bars.At(0).kind = 4;
    bars.At(2).endingMask = 1;
    bars.At(3).kind = 5;
    bars.At(3).endingMask = 2;
    bars.At(4).endOfEnding = true;
    EXPECT_EQ(Order(bars), "ABCABDE");
}

TEST(PlayOrder, RepeatCountThree) {
    Bars bars(3);  // |: A B :|x3 C
    bars.At(0).kind = 4;
    bars.At(0).repeatCount = 3;
    bars.At(2).kind = 5;
    EXPECT_EQ(Order(bars), "ABABABC");
}

TEST(PlayOrder, RepeatCountsOutsideTheUsableRange) {
    Bars none(2);
    none.At(0).kind = 4;
    none.At(0).repeatCount = 0;
    none.At(2).kind = 5;
    // A count below 1 plays the section once.
    EXPECT_EQ(Order(none), "AB");
    Bars many(2);
    many.At(0).kind = 4;
    many.At(0).repeatCount = 255;
    many.At(2).kind = 5;
    // At most 32 passes.
    EXPECT_EQ(Order(many).size(), 64u);
}

TEST(PlayOrder, DaCapoAlFine) {
    Bars bars(4);
    bars.Jump(2, kJumpFine);          // after bar 1
    bars.Jump(4, kJumpDaCapoAlFine);  // at the end of the last bar
    EXPECT_EQ(Order(bars), "ABCDAB");
}

TEST(PlayOrder, DalSegnoAlCodaWithToCoda) {
    Bars bars(8);
    bars.Jump(2, kJumpSegno);           // bar 2 starts at the sign
    bars.Jump(4, kJumpToCoda);          // after bar 3
    bars.Jump(6, kJumpDalSegnoAlCoda);  // after bar 5
    bars.Jump(6, kJumpCoda);            // bar 6 starts with the coda
    EXPECT_EQ(Order(bars), "ABCDEFCDGH");
}

TEST(PlayOrder, JumpAfterARepeatedSectionIsFollowed) {
    Bars bars(3);  // |: A B :| C  D.C.
    bars.At(0).kind = 4;
    bars.At(2).kind = 5;
    bars.Jump(3, kJumpDaCapo);
    // The mark after C, a bar played once in a part with repeats, still takes effect.
    EXPECT_EQ(Order(bars), "ABABCABABC");
}

TEST(PlayOrder, DalSegnoWithoutASignPlaysOn) {
    Bars bars(4);
    bars.Jump(2, kJumpDalSegno);  // after bar 1, but no sign anywhere
    EXPECT_EQ(Order(bars), "ABCD");
    Bars coda(4);
    coda.Jump(2, kJumpToCoda);  // no coda sign
    EXPECT_EQ(Order(coda), "ABCD");
}

TEST(PlayOrder, RepeatNestedInAFirstEnding) {
    Bars bars(4);  // |: A [1. |: B :|x3 ] [2. C ] D
    bars.At(0).kind = 4;
    bars.At(1).endingMask = 1;
    bars.At(1).kind = 4;
    bars.At(1).repeatCount = 3;
    bars.At(2).kind = 5;
    bars.At(2).endingMask = 2;
    bars.At(3).endOfEnding = true;
    EXPECT_EQ(Order(bars), "ABBBACD");
}

TEST(PlayOrder, EveryJumpEverywhereStillEnds) {
    Bars bars(6);
    for (int i = 0; i <= 6; ++i) {
        bars.At(i).jumps = 0x1FFE;
        bars.At(i).kind = 1 + i % 8;
        bars.At(i).endingMask = i % 3 ? 0xFFFFFFFFu >> i : 0;
        bars.At(i).repeatCount = 255;
        bars.At(i).endOfEnding = i % 2;
    }
    PlayOrder order;
    order.Build(bars);
    EXPECT_FALSE(order.IsEmpty());
    EXPECT_LT(order.GetCount(), 100000);
}

TEST(PlayOrder, EmptyPart) {
    Bars bars(0);
    PlayOrder order;
    order.Build(bars);
    EXPECT_TRUE(order.IsEmpty());
    EXPECT_EQ(order.FindEntryAtTime(0), -1);
    EXPECT_EQ(order.GetTotalLength(), 0);
}

TEST(PlayOrder, TimesAlongTheOrder) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 3);
    Bars bars(3);  // |: A B :| C, bar B three quarters long
    bars.At(0).kind = 4;
    bars.At(2).kind = 5;
    for (int i = 0; i < 3; ++i) bars.objects[std::size_t(i)]->SetPeer(part->GetSystemAt(i));
    part->GetSystemAt(1)->SetTimeSignature({3, 4, 24, 8});
    part->GetSystemAt(2)->SetTimeSignature({4, 4, 24, 8});
    PlayOrder order;
    order.Build(bars);
    ASSERT_EQ(Letters(order), "ABABC");
    EXPECT_EQ(order.GetStartTime(0), 0);
    EXPECT_EQ(order.GetStartTime(2), 840);
    EXPECT_EQ(order.GetStartTime(99), 480 * 3 + 360 * 2);
    EXPECT_EQ(order.GetTotalLength(), 480 * 3 + 360 * 2);
    EXPECT_EQ(order.FindEntryAtTime(840), 2);
    EXPECT_EQ(order.FindEntryAtTime(839), 1);
    EXPECT_EQ(order.FindEntryAtTime(100000), 4);
    EXPECT_EQ(order.GetMidiSystem(1), part->GetSystemAt(1));
    EXPECT_EQ(order.GetMidiSystem(5), nullptr);
    EXPECT_EQ(order.GetMidiSystem(-1), nullptr);
    for (auto& o : bars.objects) o->UnlinkMidiPeer();
}

TEST(PlayOrder, EntryNearABarThatIsNotPlayed) {
    Bars bars(5);  // |: A [1. B :| [2. C ] D E
    bars.At(0).kind = 4;
    bars.At(1).endingMask = 1;
    bars.At(2).kind = 5;
    bars.At(2).endingMask = 2;
    bars.At(3).endOfEnding = true;
    PlayOrder order;
    order.Build(bars);
    ASSERT_EQ(Letters(order), "ABACDE");
    EXPECT_EQ(order.IndexOfBar(1), 1);
    EXPECT_EQ(order.FindEntryNear(2, true, true), 3);
    Bars skip(3);
    skip.Jump(2, kJumpToCoda);
    skip.Jump(3, kJumpCoda);  // the last bar ends with the coda: nothing after bar 1
    PlayOrder order2;
    order2.Build(skip);
    ASSERT_EQ(Letters(order2), "AB");
    // Bar 2 is not played; the nearest played bar is bar 1, found backward.
    EXPECT_EQ(order2.FindEntryNear(2, true, true), 1);
    EXPECT_EQ(order2.FindEntryNear(2, true, false), -1);
}

}  // namespace playorder_test
