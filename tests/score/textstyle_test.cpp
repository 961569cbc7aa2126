/*
 * Checks the table of text styles and the library file that stores such a table. The file tests
 * build their bytes independently of the code under test, with Record for one style and
 * LibraryFile for head and records, and compare them with what the library reads or writes. A
 * CETextStyleLib loads in its constructor and saves in its destructor, so many tests close it in
 * an inner block before looking at the file. Each test works in its own temporary folder, and
 * scripted interactions catch the message boxes of failed saves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "score/textstyle.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One library record laid out by hand: name, LOGFONTA fields, colour, extra.
struct RawStyle {
    // Held in the file's own encoding, so a name here is Windows-1252 and not UTF-8.
    const char* name;
    std::int32_t height, width, escapement, orientation, weight;
    std::uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitch;
    const char* face;
    std::uint32_t color, extra;
};

// Writes the low byte first, the order used inside a style record, unlike the version in the file
// head.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Lays out 132 bytes: the name in 0 to 63, five numbers from 64, eight single bytes from 84, the
// face name in 92 to 123, then colour and extra. The buffer starts as zeros, which also end the
// two texts, so a name must stay below 64 bytes and a face name below 32.
Bytes Record(const RawStyle& s) {
    Bytes b(132, 0);
    std::memcpy(b.data(), s.name, std::strlen(s.name));
    Put32(b, 64, static_cast<std::uint32_t>(s.height));
    Put32(b, 68, static_cast<std::uint32_t>(s.width));
    Put32(b, 72, static_cast<std::uint32_t>(s.escapement));
    Put32(b, 76, static_cast<std::uint32_t>(s.orientation));
    Put32(b, 80, static_cast<std::uint32_t>(s.weight));
    const std::uint8_t bytes8[8] = {s.italic,       s.underline,     s.strikeOut, s.charSet,
                                    s.outPrecision, s.clipPrecision, s.quality,   s.pitch};
    std::memcpy(b.data() + 84, bytes8, 8);
    std::memcpy(b.data() + 92, s.face, std::strlen(s.face));
    Put32(b, 124, s.color);
    Put32(b, 128, s.extra);
    return b;
}

const RawStyle kArial{"Heading", -20, 0, 0, 0, 700, 1, 0, 0, 0, 3, 2, 1, 34, "Arial", 0x0000FF, 7};
// Together with the style above this gives each field a nonzero value at least once, and the
// accented letter tests the conversion of the name.
const RawStyle kSerif{"Caf\xE9", -11, 5, 10, 20, 400, 0, 1, 1, 1, 0, 0, 0, 0, "Times New Roman", 0x123456, 0};

// The head is the four-letter tag and version 1 with its high byte first. The tail allows a file
// that does not end on a record border.
Bytes LibraryFile(std::initializer_list<RawStyle> styles, Bytes tail = {}) {
    Bytes b = {'L', 'T', 'S', 'L', 0, 0, 0, 1};
    for (const auto& s : styles) {
        Bytes r = Record(s);
        b.insert(b.end(), r.begin(), r.end());
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The stream is a temporary that is closed at the end of the statement, so the bytes are in the
// file before a library opens it.
void WriteBytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A style that matches none of the five fixed ones, so adding it to a new table gives it index 5.
tagETextStyle PlainStyle() {
    tagETextStyle s;
    s.SetName("Plain");
    s.SetFaceName("Arial");
    s.font.lfHeight = -14;
    return s;
}

}  // namespace

// Compares whole encoded records and so also catches a value in a field that should have stayed
// zero. The leading blanks in three of the names belong to them.
TEST(TextStyles, NewTableHoldsTheFiveFixedStyles) {
    struct Expected {
        const char* name;
        std::int32_t height, weight;
        std::uint8_t italic;
        std::uint32_t color;
    };
    const Expected expected[5] = {
        {"Default", -16, 0, 0, 0},     {"Lyric", -13, 0, 0, 0xFF0000},  {" Title", -32, 700, 1, 0},
        {" Composer", -18, 700, 1, 0}, {" Part names", -12, 700, 1, 0},
    };
    CETextStyleMgr table;
    ASSERT_EQ(table.GetSize(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        // Every field not listed is 0: compare the whole file record.
        RawStyle raw{e.name, e.height, 0, 0, 0, e.weight,          e.italic, 0, 0,
                     1,      0,        0, 0, 0, "Times New Roman", e.color,  0};
        std::uint8_t got[132];
        ly::EncodeTextStyle(table[i], got);
        EXPECT_EQ(Bytes(got, got + 132), Record(raw));
    }
}

// Resetting is not the same as building a new table: names and other listed values come back,
// while the weight of style 0, its colour and an underline set elsewhere survive.
TEST(TextStyles, SetDefaultsKeepsStyleZeroWeightAndOtherFields) {
    CETextStyleMgr table;
    table[0].font.lfWeight = 700;
    table[0].color = 5;
    table[1].font.lfUnderline = 1;
    table[1].SetName("x");
    table.SetDefaults();
    EXPECT_EQ(table[0].font.lfWeight, 700);
    EXPECT_EQ(table[0].color, 5u);
    EXPECT_EQ(table[1].font.lfUnderline, 1);
    EXPECT_EQ(table[1].GetName(), "Lyric");
}

// Changes one property at a time. Those marked as still equal are ignored by the comparison, so
// two styles that differ only in weight count as one; names and face names are compared with
// regard to case.
TEST(TextStyles, FindComparesOnlyTheListedFields) {
    struct Case {
        const char* what;
        void (*change)(tagETextStyle&);
        bool stillEqual;
    };
    const Case cases[] = {
        {"weight", [](tagETextStyle& s) { s.font.lfWeight = 700; }, true},
        {"escapement", [](tagETextStyle& s) { s.font.lfEscapement = 900; }, true},
        {"orientation", [](tagETextStyle& s) { s.font.lfOrientation = 900; }, true},
        {"strike-out", [](tagETextStyle& s) { s.font.lfStrikeOut = 1; }, true},
        {"character set", [](tagETextStyle& s) { s.font.lfCharSet = 0; }, true},
        {"precisions, quality, pitch",
         [](tagETextStyle& s) {
             s.font.lfOutPrecision = 3;
             s.font.lfClipPrecision = 2;
             s.font.lfQuality = 1;
             s.font.lfPitchAndFamily = 9;
         },
         true},
        {"colour", [](tagETextStyle& s) { s.color = 1; }, false},
        {"extra", [](tagETextStyle& s) { s.extra = 1; }, false},
        {"height", [](tagETextStyle& s) { s.font.lfHeight = -15; }, false},
        {"width", [](tagETextStyle& s) { s.font.lfWidth = 3; }, false},
        {"italic", [](tagETextStyle& s) { s.font.lfItalic = 1; }, false},
        {"underline", [](tagETextStyle& s) { s.font.lfUnderline = 1; }, false},
        {"name", [](tagETextStyle& s) { s.SetName("plain"); }, false},
        {"face", [](tagETextStyle& s) { s.SetFaceName("arial"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CETextStyleMgr table;
        table.Add(PlainStyle());
        tagETextStyle probe = PlainStyle();
        probe.font.lfCharSet = 1;
        c.change(probe);
        // Index 5 is the first place after the fixed styles.
        EXPECT_EQ(table.Find(probe), c.stillEqual ? 5 : -1);
        // Importing reuses the existing index exactly when Find matches.
        CETextStyleMgr other;
        int k = other.Add(probe);
        // A match returns the existing 5, otherwise the style is appended as 6. That the result is
        // 6 and not 5 shows that a new entry was made.
        EXPECT_EQ(table.ImportStyle(other, k), 5 + (c.stillEqual ? 0 : 1));
    }
}

// Fixed style 4 is italic with height -12, just what a lookup of size 12 in italics would match.
// The search has to skip the fixed styles, or recognised text would share the style of the part
// names.
TEST(TextStyles, RecognitionLookupStartsAtIndexFive) {
    CETextStyleMgr table;
    EXPECT_EQ(table.FindRecognitionStyle(12, false), -1);  // style 4 has height -12
    EXPECT_EQ(table.FindRecognitionStyle(12, true), -1);
    EXPECT_EQ(table.AddRecognitionStyle(12, true), 5);
    EXPECT_EQ(table.FindRecognitionStyle(12, true), 5);
    EXPECT_EQ(table.FindRecognitionStyle(12, false), -1);
    EXPECT_EQ(table.AddRecognitionStyle(9, false), 6);
    EXPECT_EQ(table.FindRecognitionStyle(9, false), 6);
    const tagETextStyle& s = table[5];
    EXPECT_EQ(s.GetName(), "Recognition 12");
    EXPECT_EQ(s.font.lfHeight, -12);
    EXPECT_EQ(s.font.lfItalic, 1);
    EXPECT_EQ(s.GetFaceName(), "Times New Roman");
    EXPECT_EQ(s.font.lfWeight, 0);

    // Without any style in the table a recognition style cannot be added, and the call raises
    // instead of returning an index.
    CETextStyleMgr empty;
    empty.RemoveAll();
    EXPECT_THROW(empty.AddRecognitionStyle(12, false), std::invalid_argument);
}

// A new table has the indexes 0 to 4, so 5 is the first one past the end.
TEST(TextStyles, BadIndexesRaiseInvalidArgument) {
    CETextStyleMgr table, other;
    EXPECT_THROW(table.ImportStyle(other, 5), std::invalid_argument);
    EXPECT_THROW(table.ImportStyle(other, -1), std::invalid_argument);
    EXPECT_THROW(table.GetAt(5), std::invalid_argument);
}

// Source and target are the same object here, so a merge that appended while reading would change
// what it is walking over. Each style finds itself and the map is the identity.
TEST(TextStyles, MergeIntoItselfChangesNothing) {
    CETextStyleMgr table;
    table.Add(PlainStyle());
    CETextStyleMgr before = table;
    std::vector<int> map;
    table.MergeFrom(table, map);
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(table == before);
}

// The map tells for each index of the other table where that style now is. The plain style is
// added as 5; the bold one then matches it, as weight is not compared, so 6 also maps to 5 and the
// bold weight is not carried over.
TEST(TextStyles, MergeAddsMissingStylesAndMapsEqualOnes) {
    CETextStyleMgr table;
    CETextStyleMgr other;
    other.Add(PlainStyle());
    tagETextStyle bold = PlainStyle();
    bold.font.lfWeight = 700;
    other.Add(bold);  // equal to the plain one for Find
    std::vector<int> map;
    table.MergeFrom(other, map);
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 3, 4, 5, 5}));
    EXPECT_EQ(table.GetSize(), 6);
}

TEST(TextStyleLibrary, LoadsRecordsInTheFileLayout) {
    lytest::TempDir dir;
    auto path = dir / "LyranoSt.tsl";
    Bytes file = LibraryFile({kArial, kSerif});
    ASSERT_EQ(file.size(), 8u + 2 * 132u);
    WriteBytes(path, file);
    {
        // Lives in this inner block so that its destructor has written the file by the time the
        // bytes are compared.
        CETextStyleLib lib(path);
        ASSERT_EQ(lib.GetSize(), 2);
        const tagETextStyle& a = lib[0];
        EXPECT_EQ(a.GetName(), "Heading");
        EXPECT_EQ(a.font.lfHeight, -20);
        EXPECT_EQ(a.font.lfWeight, 700);
        EXPECT_EQ(a.font.lfItalic, 1);
        EXPECT_EQ(a.font.lfOutPrecision, 3);
        EXPECT_EQ(a.font.lfClipPrecision, 2);
        EXPECT_EQ(a.font.lfQuality, 1);
        EXPECT_EQ(a.font.lfPitchAndFamily, 34);
        EXPECT_EQ(a.GetFaceName(), "Arial");
        EXPECT_EQ(a.color, 0x0000FFu);
        EXPECT_EQ(a.extra, 7u);
        const tagETextStyle& b = lib[1];
        EXPECT_EQ(b.GetName(), "Caf\xC3\xA9");  // Windows-1252 in the file, UTF-8 in memory
        EXPECT_EQ(b.font.lfWidth, 5);
        EXPECT_EQ(b.font.lfEscapement, 10);
        EXPECT_EQ(b.font.lfOrientation, 20);
        EXPECT_EQ(b.font.lfUnderline, 1);
        EXPECT_EQ(b.font.lfStrikeOut, 1);
        EXPECT_EQ(b.font.lfCharSet, 1);
        EXPECT_EQ(lib.FindByName("Heading"), 0);
        // Names are matched whole and with regard to case; neither another case nor a beginning is
        // enough.
        EXPECT_EQ(lib.FindByName("heading"), -1);
        EXPECT_EQ(lib.FindByName("Head"), -1);
    }
    // Destroying the library writes it back byte for byte.
    EXPECT_EQ(ReadBytes(path), file);
}

// Load returns true when the file ends on a record border and false when bytes are left over, but
// the complete records before the leftover are kept. The libraries are declared after the folder,
// so they save themselves while it still exists.
TEST(TextStyleLibrary, LoadResultFollowsTheFileEnd) {
    lytest::TempDir dir;
    auto path = dir / "LyranoSt.tsl";
    WriteBytes(path, LibraryFile({kArial, kSerif}));
    CETextStyleLib exact(path);
    EXPECT_EQ(exact.GetSize(), 2);
    CETextStyleLib again(dir / "other.tsl");
    WriteBytes(again.GetFilePath(), LibraryFile({kArial, kSerif}, Bytes(10, 0xAA)));
    // Empties the table first, so the count of 2 can come only from the following Load.
    again.RemoveAll();
    EXPECT_TRUE(!again.Load() && again.GetSize() == 2);

    CETextStyleLib probe(dir / "third.tsl");
    probe.RemoveAll();
    WriteBytes(probe.GetFilePath(), LibraryFile({kArial, kSerif}));
    EXPECT_TRUE(probe.Load());
}

// A file that cannot be read as a library gives an empty table. Closing that table unchanged must
// not write, since the head alone would replace the user's file.
TEST(TextStyleLibrary, ForeignFileIsLeftAloneAndLibraryIsEmpty) {
    const Bytes foreign[] = {
        {'X', 'T', 'S', 'L', 0, 0, 0, 1, 1, 2, 3},  // wrong tag
        {'L', 'T', 'S', 'L', 0, 0, 0, 2},           // newer version
        {'L', 'T', 'S', 'L', 1, 0, 0, 0},           // version written the other way round
        {'L', 'T', 'S'},                            // too short for the head
    };
    for (const Bytes& content : foreign) {
        lytest::TempDir dir;
        auto path = dir / "LyranoSt.tsl";
        Bytes file = content;
        Bytes r = Record(kArial);
        // A valid record follows the wrong head, so the refusal must come from the head and not
        // from missing data.
        file.insert(file.end(), r.begin(), r.end());
        // The short head stays without the record, whose bytes would otherwise fill it up to the
        // length of a full one.
        if (content.size() < 8) file = content;
        WriteBytes(path, file);
        ly::ScriptedInteractions script;
        {
            CETextStyleLib lib(path);
            EXPECT_EQ(lib.GetSize(), 0);
            EXPECT_TRUE(lib.KeepsForeignFile());
        }
        EXPECT_EQ(ReadBytes(path), file);
        EXPECT_FALSE(std::filesystem::exists(dir / "LyranoSt.tsl.bak"));
        EXPECT_TRUE(script.Records("MessageBox").empty());
    }
}

// Once a style has been added the library is saved, and the unreadable file must first move out of
// the way. The name ending in .bak is taken, so it goes to .bak2, and the new file holds the added
// style and nothing else.
TEST(TextStyleLibrary, AChangedLibraryKeepsTheUnreadableFileAsABackup) {
    lytest::TempDir dir;
    const auto path = dir / "LyranoSt.tsl";
    const Bytes foreign = {'X', 'T', 'S', 'L', 0, 0, 0, 1, 9, 9};
    WriteBytes(path, foreign);
    WriteBytes(dir / "LyranoSt.tsl.bak", {1, 2, 3});  // an older backup stays
    ly::ScriptedInteractions script;
    {
        CETextStyleLib lib(path);
        ASSERT_TRUE(lib.KeepsForeignFile());
        EXPECT_FALSE(lib.IsChanged());
        lib.Add(ly::DecodeTextStyle(Record(kArial).data()));
        EXPECT_TRUE(lib.IsChanged());
    }
    EXPECT_EQ(ReadBytes(path), LibraryFile({kArial}));
    EXPECT_EQ(ReadBytes(dir / "LyranoSt.tsl.bak2"), foreign);
    EXPECT_EQ(ReadBytes(dir / "LyranoSt.tsl.bak"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

TEST(TextStyleLibrary, AFailedSaveIsReported) {
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "unreadable file" : "library file");
        lytest::TempDir dir;
        const auto path = dir / "LyranoSt.tsl";
        const Bytes before = foreign ? Bytes{'X', 'T', 'S', 'L', 0, 0, 0, 1} : LibraryFile({kSerif});
        WriteBytes(path, before);
        ly::ScriptedInteractions script;
        // Held by pointer so the test can choose the moment of destruction, which is when the save
        // takes place.
        auto lib = std::make_unique<CETextStyleLib>(path);
        lib->Add(ly::DecodeTextStyle(Record(kArial).data()));
        {
            // Makes the write stage fail while this block lasts. A destructor cannot return an
            // error, so the message box is the way the user learns of the failure.
            ly::ScopedService<ly::AtomicWriteFailureService> full(
                [](ly::AtomicWriteStage s) { return s == ly::AtomicWriteStage::Write; });
            lib.reset();  // the disk is full
        }
        const auto boxes = script.Records("MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Warning: File save failed\n" + path.string());
        // Masks out the button bits and the like, leaving the icon to compare.
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
        // Nothing of the user's is lost: the old file, or its backup, is still there.
        EXPECT_EQ(ReadBytes(foreign ? dir / "LyranoSt.tsl.bak" : path), before);
    }
}

// A save must not move or replace something that is not a plain file. Save returns false, the
// object keeps its type, no backup appears, and the failing Save and the closing of the library
// together give one message.
TEST(TextStyleLibrary, WhatIsNotARegularFileIsLeftInPlaceAndTheFailedSaveReported) {
    for (const char* kind : {"folder", "link to a folder", "socket"}) {
        SCOPED_TRACE(kind);
        lytest::TempDir dir;
        const auto path = dir / "LyranoSt.tsl";
        const std::string what = kind;
        if (what == "folder") {
            std::filesystem::create_directory(path);
            // A file inside the folder shows whether the folder kept its contents.
            WriteBytes(path / "notes.txt", {1, 2, 3});
        } else if (what == "link to a folder") {
            std::filesystem::create_directory(dir / "styles");
            std::filesystem::create_directory_symlink(dir / "styles", path);
        } else {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The path has to fit into the fixed array with its closing zero, hence less than and
            // not equal.
            ASSERT_LT(path.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, path.c_str());
            // Binding creates the entry in the file system, and it stays there after the
            // descriptor is closed.
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            close(fd);
        }
        // Asks about the entry itself without following links, so a link to a folder is seen as a
        // link. Following it would hide the case of a link replaced by a real folder.
        const std::filesystem::file_type before = std::filesystem::symlink_status(path).type();
        ly::ScriptedInteractions script;
        {
            CETextStyleLib lib(path);
            lib.Add(ly::DecodeTextStyle(Record(kArial).data()));
            // The explicit call gives the result to the caller; the destructor tries once more at
            // the end of the block.
            EXPECT_FALSE(lib.Save());
        }
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "LyranoSt.tsl.bak")));
        if (what == "folder") EXPECT_EQ(ReadBytes(path / "notes.txt"), (Bytes{1, 2, 3}));
        const auto boxes = script.Records("MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Warning: File save failed\n" + path.string());
    }
}

// An empty file holds nothing that could be lost, so unlike an unreadable one it is treated like a
// missing file. Closing the empty library writes the 8 bytes of the head.
TEST(TextStyleLibrary, MissingOrEmptyFileGivesEmptyLibraryAndIsWrittenOnClose) {
    for (bool emptyFile : {false, true}) {
        lytest::TempDir dir;
        auto path = dir / "LyranoSt.tsl";
        if (emptyFile) WriteBytes(path, {});
        {
            CETextStyleLib lib(path);
            EXPECT_EQ(lib.GetSize(), 0);
            EXPECT_FALSE(lib.KeepsForeignFile());
        }
        EXPECT_EQ(ReadBytes(path), (Bytes{'L', 'T', 'S', 'L', 0, 0, 0, 1}));
    }
}

TEST(TextStyleLibrary, SaveWritesTheTableAndReplacesTheFileWhole) {
    lytest::TempDir dir;
    auto path = dir / "LyranoSt.tsl";
    CETextStyleLib lib(path);
    CETextStyleMgr defaults;
    lib.Add(defaults[2]);
    ASSERT_TRUE(lib.Save());
    RawStyle title{" Title", -32, 0, 0, 0, 700, 1, 0, 0, 1, 0, 0, 0, 0, "Times New Roman", 0, 0};
    EXPECT_EQ(ReadBytes(path), LibraryFile({title}));
    // Only the library file is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A folder that does not exist cannot take the file.
    CETextStyleLib nowhere(dir / "missing" / "LyranoSt.tsl");
    // The folder of a path given by the caller is not created on saving, unlike the user's data
    // folder in the next test.
    EXPECT_FALSE(nowhere.Save());
}

TEST(TextStyleLibrary, TheUsersLibraryLivesInTheDataFolder) {
    lytest::TempDir dir;
    // Points the user's data folder into the temporary one, so the test touches no real settings.
    // The variable gets its old value back before the folder is removed.
    lytest::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
    const auto own = dir / "lyrano" / "LyranoSt.tsl";
    WriteBytes(dir / "LyranoSt.tsl", LibraryFile({kSerif}));  // not the data folder's file
    {
        CETextStyleLib lib;  // the user has none yet, and none is shipped
        EXPECT_EQ(lib.GetFilePath(), own);
        EXPECT_EQ(lib.GetSize(), 0);
        lib.Add(ly::DecodeTextStyle(Record(kArial).data()));
    }
    // Written to the user's data folder (made on the way), never beside the program.
    EXPECT_EQ(ReadBytes(own), LibraryFile({kArial}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ly::GetProgramFolder()) / "LyranoSt.tsl"));
    // The first library was closed by its block, so a second one with the default path reads what
    // that one wrote.
    CETextStyleLib again;
    ASSERT_EQ(again.GetSize(), 1);
    EXPECT_EQ(again[0].GetName(), "Heading");
}

// Reads from bytes alone, without a file. The result keeps an empty file apart from one that is no
// library, as only the latter has to be preserved.
TEST(TextStyleLibrary, FileBytesReadAsTheirContent) {
    struct Case {
        const char* name;
        Bytes bytes;
        ly::TextStyleLibraryContent content;
        int styles;
    };
    const Case cases[] = {
        {"two styles", LibraryFile({kArial, kSerif}), ly::TextStyleLibraryContent::kStyles, 2},
        {"head only", LibraryFile({}), ly::TextStyleLibraryContent::kStyles, 0},
        {"partial record", LibraryFile({kArial}, Bytes(131, 1)), ly::TextStyleLibraryContent::kPartialRecord,
         1},
        {"empty", {}, ly::TextStyleLibraryContent::kEmptyFile, 0},
        {"short head", {'L', 'T', 'S', 'L', 0, 0, 0}, ly::TextStyleLibraryContent::kNotALibrary, 0},
        {"other tag", {'L', 'T', 'S', 'X', 0, 0, 0, 1}, ly::TextStyleLibraryContent::kNotALibrary, 0},
    };
    for (const Case& c : cases) {
        std::vector<tagETextStyle> styles;
        // A partial record, here 131 of 132 bytes, is reported but does not cost the style before
        // it, so result and count are both checked.
        EXPECT_EQ(ly::ReadTextStyleLibrary(c.bytes, styles), c.content) << c.name;
        EXPECT_EQ(static_cast<int>(styles.size()), c.styles) << c.name;
    }
}
