#include "score/midiobject.h"

#include <gtest/gtest.h>

namespace {

// A note answers for its whole chain: an override of IsSelected must be what marking sees.
struct AlwaysSelected : CMidiObject {
    bool IsSelected() const override { return true; }
};

TEST(MidiObject, StartsClearWithTheGivenId) {
    CMidiObject none;
    EXPECT_EQ(none.GetObjectId(), -1);
    CMidiObject o(7);
    EXPECT_EQ(o.GetObjectId(), 7);
    EXPECT_EQ(o.GetPathId(), 7u);
    EXPECT_FALSE(o.IsHighlighted());
    EXPECT_FALSE(o.IsSelected());
    EXPECT_FALSE(o.IsMarked());
}

TEST(MidiObject, MarkIfSelectedAsksTheOverrides) {
    CMidiObject plain(1);
    plain.SetMarked(true);
    EXPECT_FALSE(plain.MarkIfSelected());
    plain.Select();
    EXPECT_TRUE(plain.MarkIfSelected());
    AlwaysSelected chained;
    EXPECT_TRUE(chained.MarkIfSelected());
    EXPECT_TRUE(chained.IsMarked());
}

}  // namespace
