// The console's picture cache: a bitmap is loaded once and shared, a missing one is null every
// time it is asked for, and cursors are kept or loaded afresh.
#include <gtest/gtest.h>

#include "midi/console/mc_bitmap_cache.h"

namespace mc_bitmap_cache_test {

TEST(MCBitmapCache, ABitmapIsLoadedOnceAndShared) {
    CMCBitmapCache cache;
    CSize size;
    CBitmap* first = cache.GetBitmap(761, &size);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    CSize again;
    EXPECT_EQ(cache.GetBitmap(761, &again), first);
    EXPECT_EQ(again, size);
    EXPECT_EQ(cache.GetBitmapCount(), 1u);
}

TEST(MCBitmapCache, AMissingBitmapIsNullEveryTimeAndNotKept) {
    CMCBitmapCache cache;
    CSize size(7, 7);
    EXPECT_EQ(cache.GetBitmap(59999, &size), nullptr);
    EXPECT_EQ(cache.GetBitmap(59999), nullptr);
    EXPECT_EQ(size, CSize(7, 7));
    EXPECT_EQ(cache.GetBitmapCount(), 0u);
}

TEST(MCBitmapCache, CursorsAreKeptOnlyThroughGetCursor) {
    CMCBitmapCache cache;
    EXPECT_NE(CMCBitmapCache::LoadCursor(219), nullptr);
    EXPECT_EQ(cache.GetCursorCount(), 0u);
    HCURSOR hand = cache.GetCursor(219);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(cache.GetCursor(219), hand);
    EXPECT_EQ(cache.GetCursorCount(), 1u);
    EXPECT_EQ(cache.GetCursor(59999), nullptr);
    EXPECT_EQ(cache.GetCursorCount(), 1u);
}

}  // namespace mc_bitmap_cache_test
