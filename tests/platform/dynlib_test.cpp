/*
 * Checks how library names are turned into files, loaded, counted and released. Plain library
 * names go through LoadLibrary, which maps them to files in the program folder, while versioned
 * system names go through LoadSystemLibrary and a list of system folders. Both can be answered by
 * libraries registered within the process, which lets tests run without a real one. Every
 * successful load needs its own FreeLibrary, and a refused or failed load gives null and leaves a
 * text in the last library error.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "tests/support/test_support.h"

namespace {

// Doubling gives a result that proves the call arrived: 21 must come back as 42.
int FakeEntry(int x) { return x * 2; }

TEST(DynamicLoading, LibraryNamesMapToProgramFolderFiles) {
    // A .dll ending is dropped in any case, then "lib" and ".so" go around what is left, whose own
    // case is kept.
    EXPECT_EQ(ly::LibraryFileName("LYCD.dll"), "libLYCD.so");
    EXPECT_EQ(ly::LibraryFileName("ly5Timer.DLL"), "libly5Timer.so");
    EXPECT_EQ(ly::LibraryFileName("LYCD_M2W"), "libLYCD_M2W.so");
    // Separators, wildcards, further dots and an empty base name are refused; the mapping then
    // gives an empty string and loading gives null with an error text.
    const char* refused[] = {"",      "a/b.dll", "..\\x.dll", "C:\\x\\y.dll", "x..dll", "libgs.so.10",
                             "*.dll", ".dll",    "x.so",      "lib?.dll"};
    for (const char* name : refused) {
        EXPECT_EQ(ly::LibraryFileName(name), "") << name;
        EXPECT_EQ(LoadLibrary(name), nullptr) << name;
        EXPECT_FALSE(ly::GetLastLibraryError().empty()) << name;
    }
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
}

TEST(DynamicLoading, PathsAreRefusedEvenToExistingFiles) {
    const std::string file = ly::GetProgramFolder() + "libLyTestPlugin.so";
    // The file has to exist, or the null results below would show only that nothing was found.
    ASSERT_TRUE(ly::FileExists(file));
    EXPECT_EQ(LoadLibrary(file.c_str()), nullptr);
    EXPECT_EQ(LoadLibrary("../bin/LyTestPlugin.dll"), nullptr);
    EXPECT_EQ(LoadLibrary(".\\LyTestPlugin.dll"), nullptr);
    EXPECT_EQ(LoadLibrary("libLyTestPlugin.so"), nullptr);
}

TEST(DynamicLoading, MissingLibraryGivesNull) {
    EXPECT_EQ(LoadLibrary("NoSuchLibrary.dll"), nullptr);
    // The error names the mapped file, not the name the caller passed.
    EXPECT_NE(ly::GetLastLibraryError().find("libNoSuchLibrary.so"), std::string::npos);
    EXPECT_EQ(LoadLibrary("DDRAW.DLL"), nullptr);
}

TEST(DynamicLoading, LoadsCallsAndCountsReferences) {
    HMODULE h = LoadLibrary("LyTestPlugin.dll");
    ASSERT_NE(h, nullptr) << ly::GetLastLibraryError();
    // A successful load leaves the error text empty, so no earlier failure shows through.
    EXPECT_EQ(ly::GetLastLibraryError(), "");
    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(h, "LyTestPlugin_Add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(GetProcAddress(h, "NoSuchEntry"), nullptr);
    // A small number in place of a name pointer asks for an ordinal, and a library loaded from a
    // file offers none here.
    EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(1)), nullptr);
    EXPECT_EQ(GetProcAddress(h, nullptr), nullptr);

    char path[MAX_PATH];
    // The returned length, which leaves out the terminator, bounds the string built below.
    DWORD n = GetModuleFileName(h, path, MAX_PATH);
    EXPECT_EQ(std::string(path, n), ly::GetProgramFolder() + "libLyTestPlugin.so");

    // The same library under another case is the same module; its state is shared.
    auto count = reinterpret_cast<int (*)()>(GetProcAddress(h, "LyTestPlugin_CountCalls"));
    ASSERT_NE(count, nullptr);
    // The counter lives in the plugin. If the second load made its own copy, its counter would not
    // continue from this value.
    const int before = count();
    HMODULE again = LoadLibrary("lytestplugin.DLL");
    EXPECT_EQ(again, h);
    EXPECT_EQ(ly::GetLibraryLoadCount(h), 2);
    EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(again, "LyTestPlugin_CountCalls"))(), before + 1);

    EXPECT_TRUE(FreeLibrary(again));
    // One of the two references is still held, so the entry points stay available until the next
    // release.
    EXPECT_NE(GetProcAddress(h, "LyTestPlugin_Add"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(ly::GetLibraryLoadCount(h), 0);
    // The handle is now stale, and each call that gets it must report failure.
    EXPECT_EQ(GetProcAddress(h, "LyTestPlugin_Add"), nullptr);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetModuleFileName(h, path, MAX_PATH), 0u);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(DynamicLoading, ProgramFileNameIsCutToTheBuffer) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::string(path, n), ly::GetModuleFilePath());
    char small[5];
    // A name that does not fit returns the buffer size, 5, and the buffer holds four characters
    // and the terminator.
    EXPECT_EQ(GetModuleFileName(nullptr, small, 5), 5u);
    EXPECT_EQ(std::string(small), ly::GetModuleFilePath().substr(0, 4));
}

TEST(DynamicLoading, InProcessLibrariesStandIn) {
    // Entries are given once by name and once by ordinal, here both leading to the same function.
    ly::RegisterInProcessLibrary("TWAIN_32.DLL", {{"DSM_Entry", reinterpret_cast<void*>(&FakeEntry)}},
                                 {{1, reinterpret_cast<void*>(&FakeEntry)}});
    HMODULE h = LoadLibrary("twain_32.dll");
    ASSERT_NE(h, nullptr);
    auto byOrdinal = reinterpret_cast<int (*)(int)>(GetProcAddress(h, reinterpret_cast<LPCSTR>(1)));
    ASSERT_NE(byOrdinal, nullptr);
    EXPECT_EQ(byOrdinal(21), 42);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, "DSM_Entry")), reinterpret_cast<void*>(&FakeEntry));
    EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(2)), nullptr);
    // Leaving out the ending names the same module and adds a second reference, so two releases
    // succeed and the third fails.
    EXPECT_EQ(LoadLibrary("TWAIN_32"), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(FreeLibrary(h));
    // Once the registration is gone the name falls back to a file in the program folder, and there
    // is none.
    ly::UnregisterInProcessLibrary("TWAIN_32.DLL");
    EXPECT_EQ(LoadLibrary("TWAIN_32.DLL"), nullptr);
}

TEST(DynamicLoading, SystemLibrariesComeOnlyFromTheSystemFolders) {
    // A system name must be a bare file name of the form libNAME.so, with numbers after further
    // dots if any. Each of these breaks one part of that form.
    const char* refused[] = {
        "",           "libgs.so.10/x", "/usr/lib/libgs.so.10", "gs.dll",  "libgs", "libgs.so.",
        "libgs.so.a", "lib.so",        "libgs.so..10",         "libg?.so"};
    for (const char* name : refused) {
        EXPECT_EQ(ly::LoadSystemLibrary(name), nullptr) << name;
        // The word separates a name turned down by its form from a well-formed one that was not
        // found, which is checked further down.
        EXPECT_NE(ly::GetLastLibraryError().find("Refused"), std::string::npos) << name;
    }
    // The test plugin as a system library in the second of two folders: found there by its
    // whole path, and nowhere else (the first folder and relative folders are passed over).
    lytest::TempDir empty, system;
    std::filesystem::copy_file(ly::GetProgramFolder() + "libLyTestPlugin.so",
                               system / "libLyTestPlugin.so.1");
    {
        // Replaces the system folder list until the end of the block, so the lookup sees just
        // these three entries.
        ly::ScopedService<ly::SystemLibraryFoldersService> folders(
            std::vector<std::string>{empty.path().string(), "relative/", system.path().string()});
        HMODULE h = ly::LoadSystemLibrary("libLyTestPlugin.so.1");
        ASSERT_NE(h, nullptr) << ly::GetLastLibraryError();
        auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(h, "LyTestPlugin_Add"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(4, 5), 9);
        EXPECT_EQ(ly::GetModuleFilePath(h), (system / "libLyTestPlugin.so.1").string());
        EXPECT_TRUE(FreeLibrary(h));
        EXPECT_EQ(ly::LoadSystemLibrary("libLyTestPlugin.so.2"), nullptr);
        EXPECT_NE(ly::GetLastLibraryError().find("not found"), std::string::npos);
    }
    {
        // Without system folders nothing is found, however the library is named.
        ly::ScopedService<ly::SystemLibraryFoldersService> none(std::vector<std::string>{});
        EXPECT_EQ(ly::LoadSystemLibrary("libz.so.1"), nullptr);
    }
    // An in-process stand-in takes the place of a system library of its name.
    ly::RegisterInProcessLibrary("gsfake", {{"entry", reinterpret_cast<void*>(&FakeEntry)}});
    HMODULE fake = ly::LoadSystemLibrary("libgsfake.so.10");
    ASSERT_NE(fake, nullptr);
    EXPECT_NE(GetProcAddress(fake, "entry"), nullptr);
    EXPECT_TRUE(FreeLibrary(fake));
    ly::UnregisterInProcessLibrary("gsfake");
    // The system's own folders hold the compression library every Debian system has.
    const std::vector<std::string> folders = ly::SystemLibraryFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front().front(), '/');
    HMODULE z = ly::LoadSystemLibrary("libz.so.1");
    ASSERT_NE(z, nullptr) << ly::GetLastLibraryError();
    EXPECT_NE(GetProcAddress(z, "zlibVersion"), nullptr);
    EXPECT_TRUE(FreeLibrary(z));
}

}  // namespace
