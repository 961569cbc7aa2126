// The page layout library: its built-in layouts, its file and the user's copy of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/datafiles.h"
#include "score/page_library.h"
#include "tests/support/test_support.h"

namespace page_library_test {

using Bytes = std::vector<std::uint8_t>;

// The file's head: the length and text of the version, then the count byte.
Bytes Head(const std::string& version, std::uint8_t count) {
    // The length is two bytes, high byte first. With the 7 characters of "VER 007" the head is 2 +
    // 7 + 1 = 10 bytes and the count is byte 9, which later tests rely on.
    Bytes bytes{std::uint8_t(version.size() >> 8), std::uint8_t(version.size())};
    bytes.insert(bytes.end(), version.begin(), version.end());
    bytes.push_back(count);
    return bytes;
}

// High byte first. The cast to unsigned makes the shifts work on the plain bit pattern, so -7 is
// written as FF FF FF F9.
void Put32(Bytes& bytes, std::int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(std::uint32_t(value) >> shift));
}

// One layout record written out field by field.
Bytes Record(std::int32_t w, std::int32_t h, std::int32_t top, std::int32_t bottom, std::int32_t left,
             std::int32_t right, std::uint8_t kind, std::uint8_t orientation, const std::string& name,
             std::uint8_t index, std::int32_t a, std::int32_t b) {
    // A record takes 37 bytes plus the name: six 32-bit sizes, kind, orientation, a two-byte name
    // length, the name, the index and two more 32-bit values. "First" therefore makes 42 bytes.
    Bytes bytes;
    for (std::int32_t v : {w, h, top, bottom, left, right}) Put32(bytes, v);
    bytes.push_back(kind);
    bytes.push_back(orientation);
    bytes.push_back(std::uint8_t(name.size() >> 8));
    bytes.push_back(std::uint8_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(index);
    Put32(bytes, a);
    Put32(bytes, b);
    return bytes;
}

// The left side is taken by value, so a chain such as head + first + second grows a copy and
// leaves the shared records unchanged for the next table row.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Creates the parent folders first, since opening an ofstream does not, and truncates so that no
// bytes of a longer earlier file remain.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Converts the text to the byte type of ToBytes, so the two can be compared directly.
Bytes FileBytes(const std::string& path) {
    const std::string text = lytest::ReadFileBytes(path);
    return Bytes(text.begin(), text.end());
}

// The position follows from 12 x orientation + 4 x paper + margin variant, which is what the
// literal indexes in these tests depend on. Sizes are 360 units to the millimetre: A4 is 210 x 360
// = 75600 wide and 297 x 360 = 106920 high.
TEST(PageLayoutLibrary, WithoutAFileTheTwentyFourBuiltInLayoutsInTheirOrder) {
    struct Row {
        std::int32_t w, h, top, bottom, left, right;
        int kind, orientation;
        const char* name;
    };
    // A4, Letter, Legal portrait, then landscape; Legal's left and right pages are the other way.
    const Row rows[24] = {
        {75600, 106920, 22860, 6858, 6858, 6858, 1, 0, "Default Header Page"},
        {75600, 106920, 6858, 6858, 6858, 6858, 1, 0, "Default Centered"},
        {75600, 106920, 6858, 6858, 6858, 13716, 1, 0, "Default Left"},
        {75600, 106920, 6858, 6858, 13716, 6858, 1, 0, "Default Right"},
        {77724, 100584, 22860, 6858, 6858, 6858, 0, 0, "Default Header Page"},
        {77724, 100584, 6858, 6858, 6858, 6858, 0, 0, "Default Centered"},
        {77724, 100584, 6858, 6858, 6858, 13716, 0, 0, "Default Left"},
        {77724, 100584, 6858, 6858, 13716, 6858, 0, 0, "Default Right"},
        {77724, 128016, 22860, 6858, 6858, 6858, 2, 0, "Default Header Page"},
        {77724, 128016, 6858, 6858, 6858, 6858, 2, 0, "Default Centered"},
        {77724, 128016, 6858, 6858, 13716, 6858, 2, 0, "Default Left"},
        {77724, 128016, 6858, 6858, 6858, 13716, 2, 0, "Default Right"},
        {106920, 75600, 22860, 6858, 6858, 6858, 1, 1, "Default Header Page"},
        {106920, 75600, 6858, 6858, 6858, 6858, 1, 1, "Default Centered"},
        {106920, 75600, 6858, 6858, 6858, 13716, 1, 1, "Default Left"},
        {106920, 75600, 6858, 6858, 13716, 6858, 1, 1, "Default Right"},
        {100584, 77724, 22860, 6858, 6858, 6858, 0, 1, "Default Header Page"},
        {100584, 77724, 6858, 6858, 6858, 6858, 0, 1, "Default Centered"},
        {100584, 77724, 6858, 6858, 6858, 13716, 0, 1, "Default Left"},
        {100584, 77724, 6858, 6858, 13716, 6858, 0, 1, "Default Right"},
        {128016, 77724, 22860, 6858, 6858, 6858, 2, 1, "Default Header Page"},
        {128016, 77724, 6858, 6858, 6858, 6858, 2, 1, "Default Centered"},
        {128016, 77724, 6858, 6858, 13716, 6858, 2, 1, "Default Left"},
        {128016, 77724, 6858, 6858, 6858, 13716, 2, 1, "Default Right"},
    };
    lytest::TempDir dir;
    PageLayoutLibrary library;
    // A path inside a fresh temporary folder, so the file cannot exist and the load has to fall
    // back to the built-ins.
    library.LoadPageLibrary((dir / "missing.lyp").string());
    // Stops the test on a wrong count, because the loop below indexes all 24 entries.
    ASSERT_EQ(library.GetCount(), 24u);
    for (int i = 0; i < 24; ++i) {
        const PageTemplate& t = library.GetLayouts()[std::size_t(i)];
        const Row& r = rows[i];
        EXPECT_EQ(t.paperWidth, r.w) << i;
        EXPECT_EQ(t.paperHeight, r.h) << i;
        EXPECT_EQ(t.topMargin, r.top) << i;
        EXPECT_EQ(t.bottomMargin, r.bottom) << i;
        EXPECT_EQ(t.leftMargin, r.left) << i;
        EXPECT_EQ(t.rightMargin, r.right) << i;
        EXPECT_EQ(t.paperType, r.kind) << i;
        EXPECT_EQ(t.orientation, r.orientation) << i;
        EXPECT_EQ(t.name, r.name) << i;
        EXPECT_EQ(t.extraTop, 0) << i;
        EXPECT_EQ(t.extraBottom, 0) << i;
        EXPECT_EQ(t.index, 5) << i;
    }
    // 13 = 12 + 0 + 1: landscape, A4, second variant. Entry 10 = 0 + 8 + 2 is portrait Legal,
    // whose third variant is the left page.
    EXPECT_EQ(library.GetLayouts()[13].GetDescription(), "Default Centered (A4, Landscape)");
    EXPECT_EQ(library.GetLayouts()[10].GetDescription(), "Default Left (Legal, Portrait)");
}

TEST(PageLayoutLibrary, TheVersionDecidesBetweenTheFileAndTheBuiltIns) {
    PageLayoutLibrary library;
    // A matching version with a count of zero is a valid empty library and does not bring the
    // built-ins back.
    library.LoadFromBytes(Head("VER 007", 0));
    EXPECT_EQ(library.GetCount(), 0u);

    // The version has to match exactly: a longer text with the right beginning and one in other
    // letter case are both refused. The count stays at 24 from one round to the next, so a load
    // replaces the list and does not append to it.
    for (const char* other : {"VER 006", "VER 0070", "ver 007", ""}) {
        library.LoadFromBytes(Head("VER 007", 0));
        library.LoadFromBytes(Head(other, 0));
        EXPECT_EQ(library.GetCount(), 24u) << other;
    }
    // The next save writes the current version and the 24 layouts.
    const Bytes saved = library.ToBytes();
    // Guards the ten-byte slice taken from the front of saved.
    ASSERT_GE(saved.size(), 10u);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 10), Head("VER 007", 24));
    PageLayoutLibrary again;
    again.LoadFromBytes(saved);
    ASSERT_EQ(again.GetCount(), 24u);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_TRUE(again.GetLayouts()[i].Equals(library.GetLayouts()[i])) << i;
}

// Neighbouring fields get different values, so two fields read in swapped order would show. The
// negative -7 checks that the 32-bit values are read back as signed.
TEST(PageLayoutLibrary, TheFileHoldsTheRecordsFieldByField) {
    const Bytes file = Head("VER 007", 2) +
                       Record(80000, 90000, 1, 2, 3, 4, 3, 1, "A name longer than fifteen", 2, -7, 9) +
                       Record(75600, 106920, 100, 200, 300, 400, 1, 0, "Short", 5, 0, 0);
    PageLayoutLibrary library;
    library.LoadFromBytes(file);
    ASSERT_EQ(library.GetCount(), 2u);
    const PageTemplate& t = library.GetLayouts()[0];
    EXPECT_EQ(t.paperWidth, 80000);
    EXPECT_EQ(t.paperHeight, 90000);
    EXPECT_EQ(t.topMargin, 1);
    EXPECT_EQ(t.bottomMargin, 2);
    EXPECT_EQ(t.leftMargin, 3);
    EXPECT_EQ(t.rightMargin, 4);
    EXPECT_EQ(t.paperType, 3);
    EXPECT_EQ(t.orientation, 1);
    EXPECT_EQ(t.name, "A name longer than fifteen");
    EXPECT_EQ(t.index, 2);
    EXPECT_EQ(t.extraTop, -7);
    EXPECT_EQ(t.extraBottom, 9);
    EXPECT_EQ(library.GetLayouts()[1].name, "Short");
    // Saved, the same bytes in the same order.
    EXPECT_EQ(library.ToBytes(), file);
}

// Reading stops at the first record that is not complete and keeps the ones before it, whatever
// the count byte promised. The second row lacks just the last byte of its second record, and that
// record is dropped whole.
TEST(PageLayoutLibrary, ADamagedFileKeepsTheWholeLayoutsBeforeTheDamage) {
    const Bytes first = Record(1, 2, 3, 4, 5, 6, 3, 0, "First", 5, 0, 0);
    const Bytes second = Record(7, 8, 9, 10, 11, 12, 3, 1, "Second", 5, 0, 0);
    const struct {
        Bytes file;
        std::size_t kept;
    } table[] = {
        {Head("VER 007", 3) + first + second, 2},                                   // the count says more
        {Head("VER 007", 2) + first + Bytes(second.begin(), second.end() - 1), 1},  // cut in a record
        {Head("VER 007", 2) + Bytes(first.begin(), first.begin() + 5), 0},
        {Bytes{0, 7, 'V', 'E', 'R', ' ', '0', '0', '7'}, 0},  // no count
    };
    for (const auto& row : table) {
        // A new library for each row, so no layout of an earlier row can be mistaken for a kept
        // one.
        PageLayoutLibrary library;
        library.LoadFromBytes(row.file);
        ASSERT_EQ(library.GetCount(), row.kept) << row.file.size();
        if (row.kept > 0) {
            EXPECT_EQ(library.GetLayouts()[0].name, "First");
        }
        if (row.kept > 1) {
            EXPECT_EQ(library.GetLayouts()[1].name, "Second");
        }
    }
    // A file cut inside its version text: the built-ins.
    PageLayoutLibrary library;
    // The length promises 7 characters and 3 follow, so there is no version to match. That differs
    // from the last table row, where the version is complete and only the count is missing: there
    // the library ends up empty.
    library.LoadFromBytes(Bytes{0, 7, 'V', 'E', 'R'});
    EXPECT_EQ(library.GetCount(), 24u);
}

// The limit comes from the file format, whose count is a single byte: 255 is the largest number it
// can hold, and a 256th layout could not be counted.
TEST(PageLayoutLibrary, AddStopsAtTwoHundredFiftyFiveLayouts) {
    PageLayoutLibrary library;
    library.LoadFromBytes(Head("VER 007", 0));
    PageTemplate layout;
    layout.SetFromTable(0);
    for (int i = 0; i < 255; ++i) {
        layout.name = "L" + std::to_string(i);
        ASSERT_TRUE(library.Add(layout)) << i;
    }
    EXPECT_TRUE(library.IsFull());
    layout.name = "The 256th";
    EXPECT_FALSE(library.Add(layout));
    EXPECT_EQ(library.GetCount(), 255u);
    const Bytes saved = library.ToBytes();
    // Byte 9 is the count, after the two length bytes and the seven of the version.
    EXPECT_EQ(saved[9], 255);
    PageLayoutLibrary again;
    again.LoadFromBytes(saved);
    EXPECT_EQ(again.GetCount(), 255u);
    // The refused layout left no trace: the last name is still that of the 255th, numbered from 0.
    EXPECT_EQ(again.GetLayouts().back().name, "L254");
}

TEST(PageLayoutLibrary, FindAndRemoveByDisplayNameAndEquality) {
    PageLayoutLibrary library;
    library.ResetToBuiltIns();
    // A copy by value rather than a reference, because its index is changed next and the library's
    // own entry must keep its 5.
    PageTemplate copy = library.GetLayouts()[5];  // "Default Centered", Letter portrait
    copy.index = 2;                               // the index is not compared
    library.Add(copy);
    // Add accepts equal layouts, so the library now holds 26, three of them equal to copy.
    library.Add(copy);
    const PageTemplate* found = library.FindByDisplayName("Default Centered (Letter, Portrait)");
    ASSERT_NE(found, nullptr);
    // Of the three equal names the first one wins, which is the built-in entry. The pointer leads
    // into the library's own list, so it is compared before RemoveEqual changes that list.
    EXPECT_EQ(found, &library.GetLayouts()[5]);
    EXPECT_EQ(library.FindByDisplayName("default centered (Letter, Portrait)"), nullptr);
    // Removes all the equal layouts at once, 26 - 3 = 23, including the built-in whose index
    // differs from that of copy.
    library.RemoveEqual(copy);
    EXPECT_EQ(library.GetCount(), 23u);
    EXPECT_EQ(library.FindByDisplayName("Default Centered (Letter, Portrait)"), nullptr);
    // The later entries move down by one, so the left page that was at 6 is now at 5.
    EXPECT_EQ(library.GetLayouts()[5].name, "Default Left");
}

TEST(PageLayoutLibrary, ReadFromTheUsersCopyAndSavedThereAtomically) {
    const std::string user = ly::UserDataFilePath(PageLayoutLibrary::kFileName);
    ASSERT_FALSE(user.empty());
    // A copy left by an earlier run would be loaded instead of the built-ins; removing a file that
    // does not exist is no error.
    std::filesystem::remove(user);
    EXPECT_EQ(PageLayoutLibrary::GetSavePath(), user);

    PageLayoutLibrary library;
    library.LoadPageLibrary();
    EXPECT_EQ(library.GetCount(), 24u);
    // One layout fewer makes the saved list differ from the built-ins, so the 23 read back below
    // can only come from the file.
    library.RemoveEqual(library.GetLayouts()[0]);
    ASSERT_TRUE(library.SavePageLibrary());
    EXPECT_EQ(FileBytes(user), library.ToBytes());
    // Once the user's copy exists, it is the file that a load without a path picks.
    EXPECT_EQ(PageLayoutLibrary::GetLoadPath(), user);

    PageLayoutLibrary reread;
    reread.LoadPageLibrary();
    EXPECT_EQ(reread.GetCount(), 23u);
    // A write that cannot be done leaves the file as it was.
    lytest::TempDir dir;
    const std::string blocked = (dir / "file").string();
    // A plain file stands where the save path needs a folder, so pages.lyp cannot be created below
    // it and the save has to report false.
    WriteFile(blocked, {1});
    EXPECT_FALSE(library.SavePageLibrary(blocked + "/pages.lyp"));
    // Removes the user's copy again, so that later tests do not load these 23 layouts.
    std::filesystem::remove(user);
}

}  // namespace page_library_test
