/*
 * Checks that a control-change source lists an event once, links the event back to itself on
 * adding, and clears that link on removal and when the source is destroyed.
 */
#include <gtest/gtest.h>

#include "score/controlchange.h"

namespace {

// An event that, like the MIDI model's, calls back into its new source.
struct Event : ly::IControlSourceEvent {
    IControlChange* source = nullptr;
    int item = -2;
    int calls = 0;
    void SetSource(IControlChange* s, int i) override {
        ++calls;
        source = s;
        item = i;
        // Re-enters AddEvent while the outer call is still running; the test's count of one call
        // shows that the nested call does not lead to a second SetSource.
        if (s) s->AddEvent(this, i);
    }
};

struct Source : IControlChange {
    int GetEventCount() const override { return int(GetEvents().size()); }
    int GetEventVoice(int) const override { return 0; }
    int GetController() const override { return 7; }
    int GetEventValue(int) const override { return 0; }
    void SetValue(CEditTransaction&, int, int) override {}
    std::int32_t GetTime() const override { return 0; }
    void MoveToMidiSystem(CEditTransaction&, CMidiSyncObject*, std::int32_t) override {}
};

TEST(ControlChange, EachEventOnceAndReleasedAtTheEnd) {
    // Declared outside the block so that both outlive the source, whose destruction calls back
    // into a.
    Event a, b;
    {
        Source s;
        s.AddEvent(&a, 3);
        s.AddEvent(&a, 4);  // already listed
        s.AddEvent(&b, 5);
        EXPECT_EQ(s.GetEventCount(), 2);
        EXPECT_EQ(a.source, &s);
        EXPECT_EQ(a.item, 3);
        EXPECT_EQ(a.calls, 1);
        s.RemoveEvent(&b);
        EXPECT_EQ(b.source, nullptr);
        EXPECT_EQ(b.item, -1);
        s.RemoveEvent(&b);  // not listed: nothing
        EXPECT_EQ(b.calls, 2);
    }
    EXPECT_EQ(a.source, nullptr);
    EXPECT_EQ(a.item, -1);
}

}  // namespace
