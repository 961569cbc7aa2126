/*
 * Drives the instrument-template table through its text files, its merge and lookup calls and its
 * start-up loading. Most tests begin with an empty table, fill it through AddNew or from a file
 * built by hand, and compare the fields that come out. Row and Q build file lines without the
 * writer under test, so the reader is checked apart from WriteTextFile. The start-up tests use the
 * default constructor, which does load a file, and so depend on the program folder and on
 * XDG_DATA_HOME.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/paths.h"
#include "score/voicetable.h"
#include "tests/support/test_support.h"

namespace {

// Binary mode keeps the bytes exactly as given, which the CR LF header and the damaged files need.
// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be read at once.
void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name and abbreviation must arrive already quoted, as Q returns them, because nothing is
// added here. The sixth column is fixed at 0, and the doubled backslashes put a backslash and
// three zeros into the file.
std::string Row(int i, const std::string& name, const std::string& abbr, int program, int transpose,
                int colour) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "        %3d, %s, %s, %3d, %3d, 0, %3d, \"\\000\", \"\\000\", 0,\n", i,
                  name.c_str(), abbr.c_str(), program, transpose, colour);
    return buf;
}

// A quoted text as the program writes it: padded with dots to WIDTH characters.
std::string Q(const std::string& text, std::size_t width) {
    // The text must not be longer than the width: the subtraction is unsigned, would wrap to a
    // huge count and make std::string throw. Q("Ab", 11) gives Ab, the two characters of the end
    // mark and nine dots, so 13 characters stand between the quotes.
    return "\"" + text + "\\0" + std::string(width - text.size(), '.') + "\"";
}

// Programs count up from 0 in list order, so the entries differ by program as well as by name. The
// other fields keep what AddNew gave them.
VoiceTable TableOf(std::initializer_list<const char*> names) {
    VoiceTable t{VoiceTable::Empty{}};
    int program = 0;
    for (const char* n : names) {
        int i = t.AddNew();
        t.entries[i].SetName(n);
        t.entries[i].program = static_cast<std::int16_t>(program++);
    }
    return t;
}

}  // namespace

TEST(VoiceTable, TextFileRowsAreWrittenInTheFixedLayout) {
    lytest::TempDir dir;
    // The Empty tag gives a table without entries; the default constructor would load the template
    // file instead.
    VoiceTable t{VoiceTable::Empty{}};
    t.instrumentList = 2;
    t.drumList = 8;
    t.AddNew();
    t.entries[0].SetName("Violin");
    t.entries[0].SetAbbreviation("Vln.");
    t.entries[0].program = 40;
    t.entries[0].transpose = -2;
    // The colour goes out as a plain decimal number, so 0x0000FF becomes 255 in the expected row.
    t.entries[0].colour = 0x0000FF;
    t.AddNew();
    t.entries[1].SetName("ABCDEFGHIJKLMNOPQRSTUVWXY");  // exactly 25: no dots
    t.entries[1].SetAbbreviation("Abcdefghijk");        // exactly 11
    ASSERT_TRUE(t.WriteTextFile(dir / "instemp.def"));
    // Eight spaces, then the position in three characters.
    EXPECT_EQ(ReadText(dir / "instemp.def"),
              "2, 2, 8,\n"
              "          0, \"Violin\\0...................\", \"Vln.\\0.......\",  40,  -2, 0, 255, "
              "\"\\000\", \"\\000\", 0,\n"
              "          1, \"ABCDEFGHIJKLMNOPQRSTUVWXY\\0\", \"Abcdefghijk\\0\",   0,   0, 0,   0, "
              "\"\\000\", \"\\000\", 0,\n");
}

TEST(VoiceTable, TextFileRoundTrips) {
    lytest::TempDir dir;
    VoiceTable t{VoiceTable::Empty{}};
    t.instrumentList = 3;
    t.drumList = 9;
    // The names cover a plain one, one that fills the whole field, one with a two-byte UTF-8
    // letter and an empty one.
    const char* names[] = {"Piano", "ABCDEFGHIJKLMNOPQRSTUVWXY", "Cr\xC3\xA8me", ""};
    for (int i = 0; i < 4; ++i) {
        t.AddNew();
        t.entries[i].SetName(names[i]);
        t.entries[i].SetAbbreviation(i == 1 ? "Abcdefghijk" : "Ab.");
        t.entries[i].program = static_cast<std::int16_t>(i * 30);
        // Gives -2, -1, 0 and 1, so negative transpositions make the trip too.
        t.entries[i].transpose = static_cast<std::int16_t>(i - 2);
        t.entries[i].colour = 0x00102030u * static_cast<std::uint32_t>(i);
    }
    ASSERT_TRUE(t.WriteTextFile(dir / "a.def"));
    VoiceTable back{VoiceTable::Empty{}};
    ASSERT_TRUE(back.ReadTextFile(dir / "a.def"));
    EXPECT_TRUE(back == t);
    // Writing the table that was read and comparing bytes also catches a difference in layout that
    // comparing the entries would not show.
    ASSERT_TRUE(back.WriteTextFile(dir / "b.def"));
    EXPECT_EQ(ReadText(dir / "a.def"), ReadText(dir / "b.def"));
    // The accented name is one Windows-1252 byte in the file.
    EXPECT_NE(ReadText(dir / "a.def").find("\"Cr\xE8me\\0"), std::string::npos);
}

TEST(VoiceTable, OddCharactersInNamesKeepTheFileReadable) {
    lytest::TempDir dir;
    VoiceTable t{VoiceTable::Empty{}};
    // Each name attacks the row format in its own way: quotes and a comma, a backslash as the 25th
    // character right before the end mark, the end mark inside the text, and a line break. The
    // plain Oboe comes last to show that the rows after them are still found.
    const char* names[] = {"Say \"Hi\", then", "ABCDEFGHIJKLMNOPQRSTUVWX\\", "a\\0b", "Line\nBreak", "Oboe"};
    for (const char* n : names) t.entries[t.AddNew()].SetName(n);
    t.entries[2].SetAbbreviation("x\"y,\\z");
    ASSERT_TRUE(t.WriteTextFile(dir / "odd.def"));
    VoiceTable back{VoiceTable::Empty{}};
    ASSERT_TRUE(back.ReadTextFile(dir / "odd.def"));
    ASSERT_EQ(back.count, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The line break is the one character that does not come back: a row has to stay on one
        // line, so it returns as a space.
        EXPECT_EQ(back.entries[i].GetName(), i == 3 ? "Line Break" : names[i]);
        EXPECT_EQ(back.entries[i].GetAbbreviation(), t.entries[i].GetAbbreviation());
    }
}

TEST(VoiceTable, LongNamesAreCutTo25And11Characters) {
    lytest::TempDir dir;
    VoiceTable t{VoiceTable::Empty{}};
    t.AddNew();
    t.entries[0].SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");  // the field keeps 25
    EXPECT_EQ(t.entries[0].GetName(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    // A hand-made file with longer texts: 27 and 13 characters are looked at, cut at the last
    // backslash among them, then kept to 25 and 11.
    WriteText(dir / "x.def",
              "1, 0, 7,\n" + Row(0, "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\\0\"", "\"abcdefghijkl\\0\"", 5, 1, 2));
    // The name has 26 letters, so its backslash is the 27th character and just inside the window;
    // the 26 letters before it are then cut to 25. In the abbreviation the backslash is the 13th
    // character, and 12 letters become 11.
    ASSERT_TRUE(t.ReadTextFile(dir / "x.def"));
    EXPECT_EQ(t.entries[0].GetName(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(t.entries[0].GetAbbreviation(), "abcdefghijk");
    // No backslash within the window gives an empty text.
    WriteText(dir / "y.def",
              "1, 0, 7,\n" + Row(0, "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\\0\"", Q("Ab", 11), 5, 1, 2));
    ASSERT_TRUE(t.ReadTextFile(dir / "y.def"));
    // Here 30 characters come before the backslash, which puts it past the 27 looked at. The
    // columns after the name are still read from their right places.
    EXPECT_EQ(t.entries[0].GetName(), "");
    EXPECT_EQ(t.entries[0].GetAbbreviation(), "Ab");
    EXPECT_EQ(t.entries[0].program, 5);
    EXPECT_EQ(t.entries[0].transpose, 1);
    EXPECT_EQ(t.entries[0].colour, 2u);
}

TEST(VoiceTable, HeaderLineGivesCountAndLists) {
    struct Case {
        const char* header;
        bool ok;
        int count, instruments, drums;
    };
    // The last number counts only when a comma follows it, so "3, 0, 7" gives drum list 0. A count
    // that is zero, negative, not a number or without a list after it fails the read and leaves no
    // entries and the lists 0 and 7.
    const Case cases[] = {
        {"3, 0, 7,", true, 3, 0, 7},   {"3, 0, 7", true, 3, 0, 0},
        {"3, 2, 9,\r", true, 3, 2, 9},  // a file with CR LF line ends
        {"  3,1,8,", true, 3, 1, 8},   {"0, 2, 9,", false, 0, 0, 7},
        {"-3, 2, 9,", false, 0, 0, 7}, {"x, 2, 9,", false, 0, 0, 7},
        {"3", false, 0, 0, 7},
    };
    lytest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::string text = std::string(c.header) + "\n";
        // Three good rows follow every header, so a failed read can only come from the header
        // line.
        for (int i = 0; i < 3; ++i) text += Row(i, Q("A", 25), Q("B", 11), i, 0, 0);
        WriteText(dir / "h.def", text);
        VoiceTable t{VoiceTable::Empty{}};
        EXPECT_EQ(t.ReadTextFile(dir / "h.def"), c.ok);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.instrumentList, c.instruments);
        EXPECT_EQ(t.drumList, c.drums);
    }
}

TEST(VoiceTable, ReadingKeepsOrDropsEntriesAsTheFileSays) {
    lytest::TempDir dir;
    std::string two = "2, 0, 7,\n" + Row(0, Q("Flute", 25), Q("Fl.", 11), 73, 0, 0) +
                      Row(1, Q("Oboe", 25), Q("Ob.", 11), 68, 0, 0);
    WriteText(dir / "two.def", two);

    // Five entries against a file of two: the read must shorten the table as well as overwrite the
    // entries it keeps.
    VoiceTable five = TableOf({"a", "b", "c", "d", "e"});
    five.entries[0].isDrum = 1;
    ASSERT_TRUE(five.ReadTextFile(dir / "two.def"));
    EXPECT_EQ(five.count, 2);
    EXPECT_EQ(five.entries[0].GetName(), "Flute");
    EXPECT_EQ(five.entries[0].isDrum, 1);  // not in the file: kept

    VoiceTable empty{VoiceTable::Empty{}};
    ASSERT_TRUE(empty.ReadTextFile(dir / "two.def"));
    ASSERT_EQ(empty.count, 2);
    EXPECT_EQ(empty.entries[1].GetName(), "Oboe");
    EXPECT_EQ(empty.entries[1].GetAbbreviation(), "Ob.");
    EXPECT_EQ(empty.entries[1].program, 68);
    // Reading into an empty table has to create the entries, so the position and the drum flag
    // must be set although no old entry supplies them.
    EXPECT_EQ(empty.entries[1].index, 1);
    EXPECT_EQ(empty.entries[1].isDrum, 0);

    // A row out of sequence stops the read; rows before it stay.
    WriteText(dir / "gap.def", "3, 0, 7,\n" + Row(0, Q("Flute", 25), Q("Fl.", 11), 73, 0, 0) +
                                   Row(2, Q("Oboe", 25), Q("Ob.", 11), 68, 0, 0));
    VoiceTable gap{VoiceTable::Empty{}};
    EXPECT_FALSE(gap.ReadTextFile(dir / "gap.def"));
    // The count is the number of rows really read, not the 3 promised in the header.
    EXPECT_EQ(gap.count, 1);
    // So does a file that ends early.
    WriteText(dir / "short.def", "3, 0, 7,\n" + Row(0, Q("Flute", 25), Q("Fl.", 11), 73, 0, 0));
    VoiceTable shortFile{VoiceTable::Empty{}};
    EXPECT_FALSE(shortFile.ReadTextFile(dir / "short.def"));
    EXPECT_EQ(shortFile.count, 1);
    // A missing file changes nothing.
    EXPECT_FALSE(five.ReadTextFile(dir / "none.def"));
    EXPECT_EQ(five.count, 2);
}

TEST(VoiceTable, MoreThan256RowsStopAtTheLimit) {
    lytest::TempDir dir;
    std::string text = "300, 0, 7,\n";
    // The remainder keeps the programs within 0 to 127, so the number of rows is the only thing
    // wrong with this file.
    for (int i = 0; i < 300; ++i) text += Row(i, Q("V", 25), Q("v", 11), i % 128, 0, 0);
    WriteText(dir / "big.def", text);
    VoiceTable t{VoiceTable::Empty{}};
    // The read reports failure although the first 256 rows are loaded, so a caller cannot take
    // false to mean an unchanged table.
    EXPECT_FALSE(t.ReadTextFile(dir / "big.def"));
    EXPECT_EQ(t.count, 256);
    // A full table answers -1, which must be checked before it is used as an index into entries.
    EXPECT_EQ(t.AddNew(), -1);
}

TEST(VoiceTable, NewEntriesArePianoTemplates) {
    VoiceTable t{VoiceTable::Empty{}};
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.AddNew(), 0);
    EXPECT_EQ(t.AddNew(), 1);
    const VoiceTemplate& e = t.entries[1];
    EXPECT_EQ(e.index, 1);
    EXPECT_EQ(e.GetName(), "Piano");
    EXPECT_EQ(e.GetAbbreviation(), "Piano");
    EXPECT_EQ(e.program, 0);
    EXPECT_EQ(e.transpose, 0);
    EXPECT_EQ(e.colour, 0u);
    EXPECT_EQ(e.isDrum, 0);
    EXPECT_EQ(t.GetName(1), "Piano");
    // With two entries, 2 is the first position past the end. The table's GetName answers
    // positions out of range with an empty text.
    EXPECT_EQ(t.GetName(2), "");
    EXPECT_EQ(t.GetName(-1), "");
}

TEST(VoiceTable, MergeIntoItselfChangesNothing) {
    VoiceTable t = TableOf({"Flute", "Oboe", "Horn"});
    VoiceTable before = t;
    std::vector<int> map;
    // Source and target are the same object, so the merge must not append to the list while it
    // still walks through it. Each entry finds itself, and the map gives each source position its
    // place in the target.
    t.MergeFrom(t, map);
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(t == before);
}

TEST(VoiceTable, MergeAppendsNewEntriesUntilFull) {
    VoiceTable t = TableOf({"Flute", "Oboe"});
    VoiceTable other = TableOf({"Oboe", "Flute", "Horn"});
    // Oboe stands at position 0 here and at 1 in t, yet it counts as equal, so the position plays
    // no part in the match. Flute differs and is appended as 2, then Horn as 3, which gives the
    // map 1, 2, 3.
    other.entries[0].program = 1;  // equal to t's Oboe
    other.entries[1].program = 7;  // differs from t's Flute by program
    std::vector<int> map;
    t.MergeFrom(other, map);
    EXPECT_EQ(map, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t.count, 4);
    EXPECT_EQ(t.entries[3].index, 3);
    EXPECT_EQ(t.entries[3].GetName(), "Horn");

    VoiceTable full{VoiceTable::Empty{}};
    for (int i = 0; i < 256; ++i) full.AddNew();
    full.MergeFrom(other, map);
    // The map still held the result of the merge before and is replaced, not extended. Entries
    // that found neither an equal one nor room get -1.
    EXPECT_EQ(map, (std::vector<int>{-1, -1, -1}));
    // An equal entry is looked for before room is needed, so a full table can still answer with a
    // position.
    EXPECT_EQ(full.AddFrom(full, 0), 0);
    // The other table has three entries, so 3 is one past its last; unlike GetName, this call
    // throws.
    EXPECT_THROW(t.AddFrom(other, 3), std::invalid_argument);
}

TEST(VoiceTable, Lookups) {
    VoiceTable t = TableOf({"Flute", "Oboe", "Alto Flute"});
    // Flute and Alto Flute now share program 0. FindByKey returns the first of them, and only the
    // search by key and name reaches the second.
    t.entries[2].program = 0;
    EXPECT_EQ(t.FindByName("Oboe"), 1);
    EXPECT_EQ(t.FindByName("oboe"), -1);
    EXPECT_EQ(t.FindByKey(0), 0);
    EXPECT_EQ(t.FindByKey(1), 1);
    EXPECT_EQ(t.FindByKey(9), -1);
    EXPECT_EQ(t.FindByKeyAndName(0, "Alto Flute"), 2);
    // Oboe exists, but under key 1; both parts have to match.
    EXPECT_EQ(t.FindByKeyAndName(0, "Oboe"), -1);
}

TEST(VoiceTable, NewTableStartsFromTheFactoryFile) {
    // The test programs run in the program folder, which holds "instemp.dat" and no user file.
    VoiceTable t;
    ASSERT_GT(t.count, 0);
    EXPECT_EQ(t.entries[0].GetName(), "Piano");
    EXPECT_EQ(t.instrumentList, 0);
    EXPECT_EQ(t.drumList, 7);
    VoiceTable factory{VoiceTable::Empty{}};
    // The failed load comes first on purpose: the same table must still take the factory file
    // afterwards and equal the one built by default.
    EXPECT_FALSE(factory.LoadUserFile());
    EXPECT_TRUE(factory.LoadFactoryFile());
    EXPECT_TRUE(factory == t);
}

TEST(VoiceTable, DamagedTemplateFilesAreReadSafely) {
    lytest::TempDir dir;
    // A fixed seed damages the files in the same way on every run, so a failing round can be
    // repeated.
    std::uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const char alphabet[] = "0123456789 ,\"\\.-abcXYZ\r\n\xE9";
    std::string good = "3, 0, 7,\n" + Row(0, Q("Flute", 25), Q("Fl.", 11), 73, 0, 0) +
                       Row(1, Q("Oboe", 25), Q("Ob.", 11), 68, 0, 0) +
                       Row(2, Q("Horn", 25), Q("Hn.", 11), 60, -7, 0);
    for (int round = 0; round < 200; ++round) {
        std::string text = good;
        // Odd rounds replace everything with up to 1999 random characters, possibly none; even
        // rounds overwrite four places in a good file, which gets the damage past the header more
        // often.
        if (round % 2) {
            text.resize(next() % 2000);
            for (auto& c : text) c = alphabet[next() % (sizeof alphabet - 1)];
        } else {
            for (int k = 0; k < 4; ++k) text[next() % text.size()] = alphabet[next() % (sizeof alphabet - 1)];
        }
        WriteText(dir / "t.def", text);
        VoiceTable t{VoiceTable::Empty{}};
        // The result is ignored because a damaged file may still be readable; what must hold
        // either way are the limits on the count and the text lengths.
        t.ReadTextFile(dir / "t.def");
        EXPECT_GE(t.count, 0);
        EXPECT_LE(t.count, 256);
        for (int i = 0; i < t.count; ++i) {
            EXPECT_LE(t.entries[i].GetName().size(), 25u);
            EXPECT_LE(t.entries[i].GetAbbreviation().size(), 11u);
        }
    }
}

TEST(VoiceTable, UserTemplatesAreSavedToTheDataFolderAndReadFirst) {
    lytest::TempDir dir;
    // Must be set before the first table is built, since both loading and saving look in this
    // folder.
    lytest::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
    VoiceTable t;  // from the shipped factory file
    ASSERT_GT(t.count, 0);
    t.entries[0].SetName("Grand Piano");
    ASSERT_TRUE(t.SaveUserFile());
    EXPECT_TRUE(std::filesystem::exists(dir / "lyrano" / "instemp.def"));
    // A user file left in the program folder would break the factory-file test, which needs that
    // folder without one.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ly::GetProgramFolder()) / "instemp.def"));
    VoiceTable again;
    EXPECT_EQ(again.entries[0].GetName(), "Grand Piano");
    EXPECT_TRUE(again == t);

    // The user's copy of the factory file, too, comes before the shipped one.
    WriteText(dir / "lyrano" / "instemp.dat", "1, 0, 7,\n" + Row(0, Q("Lute", 25), Q("Lt.", 11), 24, 0, 0));
    VoiceTable factory{VoiceTable::Empty{}};
    ASSERT_TRUE(factory.LoadFactoryFile());
    // One entry named Lute can only come from the copy in the data folder. The saved instemp.def
    // beside it is not used, because LoadFactoryFile reads the .dat file.
    EXPECT_EQ(factory.count, 1);
    EXPECT_EQ(factory.entries[0].GetName(), "Lute");
}
