// The application services: one value per service, scoped test overrides that restore.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "tests/support/test_support.h"

namespace {

// A service is named by a type, and Value is what is stored under it. No object of the tag type is
// made here.
struct NameService {
    using Value = std::string;
};
struct CountService {
    using Value = int;
};

TEST(AppServices, ServicesStartEmptyAndKeepTheirOwnValues) {
    EXPECT_EQ(ly::GetService<NameService>(), "");
    EXPECT_EQ(ly::GetService<CountService>(), 0);
    // SetService hands back the value it replaces, which lets a caller restore it later.
    EXPECT_EQ(ly::SetService<NameService>("a"), "");
    EXPECT_EQ(ly::SetService<CountService>(7), 0);
    EXPECT_EQ(ly::GetService<NameService>(), "a");
    EXPECT_EQ(ly::GetService<CountService>(), 7);
    // The empty values are put back because other tests here expect them: a count of 0, and a name
    // that is empty or 40 characters long.
    EXPECT_EQ(ly::SetService<NameService>(""), "a");
    EXPECT_EQ(ly::SetService<CountService>(0), 7);
}

TEST(AppServices, ScopedOverridesNestAndRestore) {
    ly::ScopedService<CountService> outer(1);
    {
        ly::ScopedService<CountService> inner(2);
        EXPECT_EQ(ly::GetService<CountService>(), 2);
    }
    EXPECT_EQ(ly::GetService<CountService>(), 1);
    try {
        // Unwinding destroys this override before the handler runs, so the outer value 1 is
        // visible again after the catch.
        ly::ScopedService<CountService> thrown(3);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ly::GetService<CountService>(), 1);
}

// A failed assertion leaves the function at once; the guard still restores.
void FailWhileOverridden() {
    // ASSERT_EQ needs a function returning void, so the failing part lives here and the test runs
    // it through EXPECT_FATAL_FAILURE.
    ly::ScopedService<CountService> overridden(99);
    ly::ScopedMemoryProfile profile;
    ASSERT_EQ(ly::GetService<CountService>(), 0) << "fails on purpose";
}

TEST(AppServices, OverridesRestoreWhenAnAssertionFails) {
    // The very same store must come back, not merely an equal one, so the pointers are compared.
    const auto store = ly::GetProfileStore();
    EXPECT_FATAL_FAILURE(FailWhileOverridden(), "fails on purpose");
    EXPECT_EQ(ly::GetService<CountService>(), 0);
    EXPECT_EQ(ly::GetProfileStore(), store);
}

TEST(AppServices, TodaysPlatformHooksLiveThere) {
    auto memory = std::make_shared<ly::MemoryProfileStore>();
    {
        ly::ScopedProfileStore installed(memory);
        EXPECT_EQ(ly::GetProfileStore(), memory);
        // GetProfileStore and the service are two ways to reach one value.
        EXPECT_EQ(ly::GetService<ly::ProfileStoreService>(), memory);
        ASSERT_TRUE(WriteProfileInt("Settings", "610", 5));
        // The number is stored as text.
        EXPECT_EQ(memory->ReadValue("Settings", "610"), "5");
    }
    EXPECT_NE(ly::GetProfileStore(), memory);
    EXPECT_FALSE(ly::GetService<ly::AtomicWriteFailureService>());
    {
        // The hook answers true at every stage, so the write must fail. The override ends with the
        // block, and the hook is empty again after it.
        ly::ScopedService<ly::AtomicWriteFailureService> failing([](ly::AtomicWriteStage) { return true; });
        lytest::TempDir dir;
        EXPECT_FALSE(ly::AtomicWriteFile((dir / "y").string(), std::string_view("z")));
        EXPECT_TRUE(ly::GetService<ly::AtomicWriteFailureService>());
    }
    EXPECT_FALSE(ly::GetService<ly::AtomicWriteFailureService>());
}

TEST(AppServices, ReadAndReplacedFromManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // Either value may come from another thread, so only the length is checked. It
                // must be 40, or 0 for the first value replaced. A mixed or half-written string
                // could show up as another length.
                const std::string before = ly::SetService<NameService>(std::string(40, char('a' + t)));
                const std::string seen = ly::GetService<NameService>();
                EXPECT_TRUE(before.empty() || before.size() == 40u);
                EXPECT_EQ(seen.size(), 40u);
            }
        });
    for (auto& th : threads) th.join();
    ly::SetService<NameService>("");
}

}  // namespace
