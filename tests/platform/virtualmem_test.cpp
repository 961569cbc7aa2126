/*
 * Exercises the Win32 virtual memory calls: a block's life from allocation to release, the calls
 * that must be refused, and an injected allocation failure. The fixture compares the count of live
 * blocks before and after each test, so a test that leaves a block behind fails.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/virtualmem.h"

namespace {

class VirtualMemory : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = ly::VirtualBlockCount(); }
    void TearDown() override { EXPECT_EQ(ly::VirtualBlockCount(), baseline_); }
    std::size_t baseline_ = 0;
};

TEST_F(VirtualMemory, ABlockIsZeroedWrittenThenMadeReadOnly) {
    auto* p =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, 10000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    // ASSERT stops at the first non-zero byte instead of reporting up to 10000 failures.
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 7, 10000);
    DWORD old = 0;
    EXPECT_TRUE(VirtualProtect(p, 10000, PAGE_READONLY, &old));
    EXPECT_EQ(old, DWORD(PAGE_READWRITE));
    EXPECT_EQ(p[9999], 7);
    // The death test writes in a child process, so this one survives to release the block.
    EXPECT_DEATH(p[5] = 1, "");
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST_F(VirtualMemory, WhatCannotBeAllocatedOrReleased) {
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
    int here = 0;
    EXPECT_EQ(VirtualAlloc(&here, 10, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, 10, MEM_COMMIT, 0x40), nullptr);
    EXPECT_FALSE(VirtualFree(&here, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualProtect(&here, 4, PAGE_READONLY, nullptr));
    void* p = VirtualAlloc(nullptr, 10, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(p, nullptr);
    // A range that runs past its block.
    EXPECT_FALSE(VirtualProtect(p, 1 << 20, PAGE_READONLY, nullptr));
    // A refused release leaves the block allocated, as the release with size 0 shows.
    EXPECT_FALSE(VirtualFree(p, 10, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST_F(VirtualMemory, InjectedFailures) {
    // With 1, the first allocation succeeds and the second fails.
    ly::ScopedVirtualAllocFailure fail(1);
    void* p = VirtualAlloc(nullptr, 10, MEM_COMMIT, PAGE_READWRITE);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, 10, MEM_COMMIT, PAGE_READWRITE), nullptr);
    VirtualFree(p, 0, MEM_RELEASE);
}

}  // namespace
