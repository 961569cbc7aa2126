/*
 * Exercises the handle-based memory calls through a block's life: allocate, lock to get a pointer,
 * unlock, resize, free. Movable blocks have a handle apart from their address and count their
 * locks, while a fixed block's handle is its address. The fixture compares the number of live
 * blocks before and after a test, so a test must free what it allocates. Later tests inject
 * allocation failures or delays to check that blocks survive a failed resize and that a slow one
 * does not stall others.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "platform/globalmem.h"

namespace {

// Compares against a count taken at the start, not zero, so blocks that were alive before the test
// do not matter. A block left behind by a test fails in TearDown.
class GlobalMemory : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = ly::GlobalBlockCount(); }
    void TearDown() override { EXPECT_EQ(ly::GlobalBlockCount(), baseline_); }
    std::size_t baseline_ = 0;
};

bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST_F(GlobalMemory, MovableBlockCountsLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalSize(h), 100u);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    // A movable block's handle is not its memory; the data is reached through GlobalLock.
    EXPECT_NE(p, h);
    EXPECT_TRUE(AllZero(p, 100));
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    // The return value says whether locks remain: nonzero going from 2 to 1, FALSE going from 1 to
    // 0. FALSE also comes back for an unlocked block or a bad handle, so it does not signal an
    // error by itself.
    EXPECT_NE(GlobalUnlock(h), FALSE);  // still locked once
    EXPECT_EQ(GlobalUnlock(h), FALSE);  // now unlocked
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalUnlock(h), FALSE);  // was not locked
    // "Unlock until the lock count reaches zero" ends.
    GlobalLock(h);
    GlobalLock(h);
    GlobalLock(h);
    // Starts at 1 because the final unlock returns FALSE and skips the increment: two counted
    // passes plus that one make three.
    int unlocks = 1;
    while (GlobalUnlock(h)) ++unlocks;
    EXPECT_EQ(unlocks, 3);
    EXPECT_EQ(GlobalFree(h), nullptr);
    // The freed handle is now a bad handle.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // The flags tell a bad handle from a valid unlocked block, whose flags are 0.
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), nullptr);
    // GlobalFree reports failure by handing the handle back, and success by returning null.
    EXPECT_EQ(GlobalFree(h), h);
}

TEST_F(GlobalMemory, FixedBlockHandleIsItsAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(AllZero(h, 16));
    // Locking a fixed block returns the same address and is not counted, so the flags stay 0 and
    // no unlock is owed.
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalHandle(h), h);
    HLOCAL l = LocalAlloc(LPTR, 8);
    EXPECT_EQ(LocalSize(l), 8u);
    EXPECT_EQ(LocalFree(l), nullptr);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemory, ReAllocKeepsContentAndZeroFillsGrowth) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    // The handle survives the resize although the memory may move, so the pointer has to be
    // fetched again by locking.
    ASSERT_EQ(GlobalReAlloc(h, 640000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 640000u);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_TRUE(AllZero(p + 4, 640000 - 4));
    GlobalUnlock(h);

    ASSERT_EQ(GlobalReAlloc(h, 2, 0), h);
    EXPECT_EQ(GlobalSize(h), 2u);
    // Zero filling starts at the current size of 2, not at the largest size the block ever had, so
    // the old "cd" must not reappear.
    ASSERT_EQ(GlobalReAlloc(h, 4, GMEM_ZEROINIT), h);
    p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "ab\0\0", 4), 0);

    // Locked: it may grow only when allowed to move, and keeps its lock count.
    EXPECT_EQ(GlobalReAlloc(h, 1000, GMEM_ZEROINIT), nullptr);
    // The lock taken before the refused growth is still held; this pair raises the count to 2 and
    // back to 1, and shows that the memory has not moved.
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 1000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    // The block may have moved while locked, so p can be stale and the content is read through a
    // fresh lock. That makes two locks, hence the two unlocks below.
    EXPECT_EQ(std::memcmp(GlobalLock(h), "ab\0\0", 4), 0);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr);  // locked blocks keep their memory
    GlobalUnlock(h);
    GlobalUnlock(h);
    // With GMEM_MODIFY the size argument is ignored: 10 is passed and the block keeps its 1000
    // bytes.
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MODIFY), h);
    EXPECT_EQ(GlobalSize(h), 1000u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemory, FixedBlockGrowsOnlyByMoving) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 3);
    std::memcpy(h, "xyz", 3);
    EXPECT_EQ(GlobalReAlloc(h, 100, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 3u);
    // Since the handle is the address, moving yields a new handle and the old one becomes invalid.
    // Keep the old handle until the result is known to be non-null, because a refused growth, as
    // above, leaves it in use.
    HGLOBAL moved = GlobalReAlloc(h, 100, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, h);
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
    EXPECT_EQ(std::memcmp(moved, "xyz", 3), 0);
    EXPECT_TRUE(AllZero(static_cast<char*>(moved) + 3, 97));
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST_F(GlobalMemory, MovableBlockWithoutMemory) {
    // A zero-size movable block is a valid handle without memory. Locking it returns null, and
    // GMEM_DISCARDED tells this state from a bad handle.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);
    ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 10));
    GlobalUnlock(h);
    // Resizing an unlocked block to 0 drops its memory but not its handle, which must still be
    // freed.
    ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemory, InjectedFailures) {
    {
        // Lets two allocations through and refuses those that follow, including the one a growing
        // block needs.
        ly::ScopedGlobalAllocFailure fail(2);
        HGLOBAL a = GlobalAlloc(GHND, 10);
        HGLOBAL b = GlobalAlloc(GPTR, 10);
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
        // A failed growth leaves the block as it was.
        std::memcpy(GlobalLock(a), "keep", 4);
        GlobalUnlock(a);
        EXPECT_EQ(GlobalReAlloc(a, 640000, GMEM_MOVEABLE | GMEM_ZEROINIT), nullptr);
        EXPECT_EQ(GlobalSize(a), 10u);
        EXPECT_EQ(std::memcmp(GlobalLock(a), "keep", 4), 0);
        GlobalUnlock(a);
        // Shrinking needs no memory.
        EXPECT_EQ(GlobalReAlloc(a, 5, GMEM_MOVEABLE), a);
        GlobalFree(a);
        GlobalFree(b);
    }
    {
        ly::ScopedGlobalAllocFailure fail(-1);
        // The count of -1 sets no limit here, so the predicate alone decides: 1000 bytes pass,
        // 1001 are refused.
        ly::SetGlobalAllocFailurePredicate([](SIZE_T bytes) { return bytes > 1000; });
        HGLOBAL small = GlobalAlloc(GHND, 1000);
        EXPECT_NE(small, nullptr);
        EXPECT_EQ(GlobalAlloc(GHND, 1001), nullptr);
        GlobalFree(small);
    }
    EXPECT_EQ(GlobalAlloc(GHND, ly::kMaxGlobalBlockBytes + 1), nullptr);
    // 2000 bytes would fail the predicate above, so success shows that leaving the scope removed
    // it.
    HGLOBAL again = GlobalAlloc(GHND, 2000);
    EXPECT_NE(again, nullptr);
    GlobalFree(again);
}

TEST_F(GlobalMemory, BadHandlesFailCleanly) {
    int onStack = 0;
    // The stack address is readable memory that was never allocated here, so being readable must
    // not be enough to pass as a handle. For the null entry, GlobalFree's failure result looks the
    // same as success.
    const HGLOBAL bad[] = {nullptr, reinterpret_cast<HGLOBAL>(0x1234), &onStack,
                           reinterpret_cast<HGLOBAL>(~std::uintptr_t(0))};
    for (HGLOBAL h : bad) {
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_EQ(GlobalUnlock(h), FALSE);
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalFree(h), h);
        EXPECT_EQ(GlobalHandle(h), nullptr);
    }
}

TEST_F(GlobalMemory, ThreadsShareTheBlockTable) {
    std::vector<std::thread> threads;
    // Each thread works on its own blocks and shares just the bookkeeping. The byte t marks the
    // owner, so a mix-up between threads would show another number after the resize.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                HGLOBAL h = GlobalAlloc(GHND, 64);
                auto* p = static_cast<unsigned char*>(GlobalLock(h));
                p[0] = static_cast<unsigned char>(t);
                GlobalUnlock(h);
                GlobalReAlloc(h, 128, GMEM_MOVEABLE | GMEM_ZEROINIT);
                EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[0], t);
                GlobalUnlock(h);
                GlobalFree(h);
            }
        });
    for (auto& th : threads) th.join();
}

// An allocation that takes its time (held in the failure predicate) holds up neither the other
// blocks nor the table; a block being moved is handed out only once it has moved.
TEST_F(GlobalMemory, SlowAllocationsHoldUpOnlyTheirOwnBlock) {
    // No other request in this test has this size, so the predicate stops the grower alone. A
    // second match would call set_value twice, which throws.
    constexpr SIZE_T kSlow = 777777;
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    // Declared after the promises, so it is destroyed first, while the predicate's reference to
    // entered is still valid.
    ly::ScopedGlobalAllocFailure injection(-1);
    ly::SetGlobalAllocFailurePredicate([&, released](SIZE_T bytes) {
        if (bytes == kSlow) {
            entered.set_value();
            released.wait();
        }
        return false;
    });
    HGLOBAL moving = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(moving), "move", 4);
    GlobalUnlock(moving);
    auto grower = std::async(
        std::launch::async, [moving] { return GlobalReAlloc(moving, kSlow, GMEM_MOVEABLE | GMEM_ZEROINIT); });
    // Waits until the growth is really inside its allocation; otherwise the checks below could run
    // before it began and prove nothing.
    entered.get_future().wait();

    // Meanwhile every other block is served at once (a wait here would never end).
    auto others = std::async(std::launch::async, [] {
        HGLOBAL other = GlobalAlloc(GHND, 4096);
        void* p = GlobalLock(other);
        const bool ok = p && AllZero(p, 4096) && GlobalSize(other) == 4096u;
        GlobalUnlock(other);
        GlobalReAlloc(other, 8192, GMEM_MOVEABLE | GMEM_ZEROINIT);
        return ok && GlobalSize(other) == 8192u && GlobalFree(other) == nullptr;
    });
    // The time limit turns a stall into a failed check. The result is asserted only after the
    // release, so a failure cannot leave the threads waiting.
    const bool served = others.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The moving block itself is locked only after its move.
    std::atomic<bool> done{false};
    auto reader = std::async(std::launch::async, [moving, &done] {
        auto* p = static_cast<char*>(GlobalLock(moving));
        const bool moved = done.load() && GlobalSize(moving) == kSlow && p &&
                           std::memcmp(p, "move", 4) == 0 && AllZero(p + 4, kSlow - 4);
        GlobalUnlock(moving);
        return moved;
    });
    // Must come before the release: in the other order the move could finish and the reader could
    // still see false.
    done = true;
    release.set_value();
    EXPECT_TRUE(served);
    EXPECT_EQ(grower.get(), moving);
    EXPECT_TRUE(others.get());
    EXPECT_TRUE(reader.get());
    EXPECT_EQ(GlobalFree(moving), nullptr);
}

}  // namespace
