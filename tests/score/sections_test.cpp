// The text-style and voice-table sections of the score file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records/recordstream.h"
#include "score/textstyle.h"
#include "score/voicetable.h"
#include "tests/support/record_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using lytest::Written;

// A writer holding BYTES, to read them back through a reader.
void Fill(RecordWriter& w, const Bytes& bytes) {
    // Each byte is written as a one-byte number, so byte order plays no part and the writer holds
    // exactly the given sequence.
    for (std::uint8_t b : bytes) w.WriteBE(b, 1);
}

void Append(Bytes& b, std::initializer_list<int> bytes) {
    for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
}

// Writes a two-byte big-endian length and then the text. Without a field width the length is that
// of the text and no terminator follows; with one, the length is the width and zeros fill the
// field. "Kick" with width 26 gives 0, 26, four letters and 22 zeros.
void AppendText(Bytes& b, const char* text, std::size_t fieldWidth = 0) {
    std::size_t n = fieldWidth ? fieldWidth : std::strlen(text);
    Append(b, {int(n >> 8), int(n & 0xFF)});
    for (std::size_t i = 0; i < n; ++i)
        b.push_back(i < std::strlen(text) ? static_cast<std::uint8_t>(text[i]) : 0);
}

// One stored style: name "Ab", height -16, weight 700, italic, character set 1, face "Arial",
// colour 0x00FF0000, extra 7.
Bytes OneStyleSection(const char* name = "Ab") {
    Bytes b;
    Append(b, {0, 0, 0, 1});
    AppendText(b, name);
    // Numbers of the font are big-endian and four bytes wide: 0xFFFFFFF0 is -16 in two's
    // complement, and the closing 0x02BC is 700.
    Append(b, {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xBC});
    // The font's single-byte fields: the first is the italic flag, the fourth the character set.
    Append(b, {1, 0, 0, 1, 0, 0, 0, 0});
    AppendText(b, "Arial");
    Append(b, {0, 0xFF, 0, 0, 0, 0, 0, 7});
    return b;
}

// One stored template: a drum template "Kick" / "BD", program 36, transpose -2, colour 255;
// OLD_LAYOUT adds the four bytes of files before version 276 after the program.
Bytes OneVoiceSection(bool oldLayout) {
    Bytes b;
    // Two 16-bit numbers lead the section: the template count, 1, and the instrument list, 2.
    Append(b, {0, 1, 0, 2});
    // The top bit of this word marks a drum template and the low bits carry its index, so 0x8000
    // reads back as a drum with index 0.
    Append(b, {0x80, 0x00});
    AppendText(b, "Kick", 26);
    AppendText(b, "BD", 12);
    Append(b, {0, 36});
    // The filler is not zero, so a reader that failed to skip it would take a wrong transpose and
    // colour from it.
    if (oldLayout) Append(b, {0xDE, 0xAD, 0xBE, 0xEF});
    // 0xFFFE is the transpose of -2 as a signed 16-bit number; the colour follows in four bytes.
    Append(b, {0xFF, 0xFE, 0, 0, 0, 0xFF});
    return b;
}

}  // namespace

TEST(TextStyleSection, WritesTheStoredLayout) {
    CETextStyleMgr table;
    // A new table already contains a style, which would otherwise be written ahead of the one
    // under test.
    table.RemoveAll();
    tagETextStyle s;
    s.SetName("Ab");
    s.SetFaceName("Arial");
    s.font.lfHeight = -16;
    s.font.lfWeight = 700;
    s.font.lfItalic = 1;
    s.font.lfCharSet = 1;
    s.color = 0xFF0000;
    s.extra = 7;
    table.Add(s);
    RecordWriter w;
    table.Write(w);
    EXPECT_EQ(Written(w), OneStyleSection());
}

TEST(TextStyleSection, WriteReadWriteIsIdentical) {
    CETextStyleMgr table;
    // The lines below change styles 1, 3 and 4, so this call has to leave at least five styles in
    // the table.
    table.AddRecognitionStyle(14, true);
    table[1].SetName("Lyric \xC3\xA9");  // UTF-8 in memory
    table[3].font.lfUnderline = 1;
    table[4].font.lfQuality = 4;
    RecordWriter first;
    table.Write(first);
    RecordReader reader(first, nullptr);
    CETextStyleMgr back;
    ASSERT_TRUE(back.Read(reader));
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_TRUE(back == table);
    RecordWriter second;
    back.Write(second);
    // Comparing the bytes as well as the tables shows that a file read and saved again does not
    // change.
    EXPECT_EQ(Written(second), Written(first));
}

TEST(TextStyleSection, ReadReplacesEveryFieldOfTheTable) {
    RecordWriter w;
    Fill(w, OneStyleSection());
    RecordReader reader(w, nullptr);
    CETextStyleMgr table;  // style 0 has "Times New Roman"
    ASSERT_TRUE(table.Read(reader));
    ASSERT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table[0].GetName(), "Ab");
    // The face held before, "Times New Roman", is longer than "Arial", so characters left over
    // from it would show here.
    EXPECT_EQ(table[0].GetFaceName(), "Arial");
    EXPECT_EQ(table[0].font.lfHeight, -16);
    EXPECT_EQ(table[0].font.lfWeight, 700);
    EXPECT_EQ(table[0].color, 0xFF0000u);
    EXPECT_EQ(table[0].extra, 7u);
}

TEST(TextStyleSection, LongNamesKeep63BytesAndSkipTheRest) {
    // The stored length is 70, of which 63 bytes are kept. The other 7 must still be consumed, or
    // the font fields would be read from the middle of the name; the checks on the face and the
    // extra value, which come later in the data, prove that they were.
    std::string longName(70, 'n');
    RecordWriter w;
    Fill(w, OneStyleSection(longName.c_str()));
    RecordReader reader(w, nullptr);
    CETextStyleMgr table;
    ASSERT_TRUE(table.Read(reader));
    EXPECT_EQ(table[0].GetName(), std::string(63, 'n'));
    EXPECT_EQ(table[0].GetFaceName(), "Arial");
    EXPECT_EQ(table[0].extra, 7u);
}

TEST(TextStyleSection, CountZeroGivesAnEmptyTable) {
    RecordWriter w;
    Fill(w, {0, 0, 0, 0});
    RecordReader reader(w, nullptr);
    // The table starts with its default style, so a size of 0 afterwards shows that a zero count
    // is a valid section which replaces the contents.
    CETextStyleMgr table;
    ASSERT_TRUE(table.Read(reader));
    EXPECT_EQ(table.GetSize(), 0);
}

TEST(TextStyleSection, HostileCountsFailAndKeepTheTable) {
    Bytes oneStyle = OneStyleSection();
    Bytes cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF},                     // negative
        {0x7F, 0xFF, 0xFF, 0xFF},                     // far past the data
        {0, 0, 0, 2},                                 // one more than stored
        Bytes(oneStyle.begin(), oneStyle.end() - 1),  // cut short
        {0, 0},                                       // no count
    };
    // Adds the style without its own four count bytes, so that a count of 2 is followed by the
    // data of a single style.
    cases[2].insert(cases[2].end(), oneStyle.begin() + 4, oneStyle.end());
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        RecordWriter w;
        Fill(w, bytes);
        RecordReader reader(w, nullptr);
        CETextStyleMgr table;
        EXPECT_FALSE(table.Read(reader));
        EXPECT_TRUE(reader.HasError());
        // A failed read must leave the table as constructed. The case cut short lacks only the
        // last byte of the extra value, so even a style that is almost complete may not reach the
        // table.
        EXPECT_TRUE(table == CETextStyleMgr());
    }
}

TEST(TextStyleSection, OldStyleMap) {
    RecordWriter w;
    // A count of 2, then the pairs 40, -2 and 36, 1 as signed 16-bit numbers. The last byte lies
    // outside the map and must stay unread.
    Fill(w, {0, 2, 0, 40, 0xFF, 0xFE, 0, 36, 0, 1, 0xAA});
    RecordReader reader(w, nullptr);
    std::vector<OldStyleMapEntry> map;
    ASSERT_TRUE(ReadOldStyleMap(map, reader));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].value[0], 40);
    EXPECT_EQ(map[0].value[1], -2);
    EXPECT_EQ(map[1].value[0], 36);
    EXPECT_EQ(map[1].value[1], 1);
    // Only two values per entry are stored; the third is zero after reading.
    EXPECT_EQ(map[1].value[2], 0);
    EXPECT_EQ(reader.Remaining(), 1);

    struct Case {
        Bytes bytes;
        bool ok;
        int remaining;
    };
    const Case cases[] = {
        {{0, 0, 9}, true, 1},
        {{0xFF, 0xFF, 9}, true, 1},      // negative: no entries follow
        {{0, 3, 0, 1, 0, 2}, false, 4},  // entries past the data
    };
    // The map still holds the two entries read above, so finding it empty shows that each call
    // clears it, a failing one included.
    for (const Case& c : cases) {
        RecordWriter cw;
        Fill(cw, c.bytes);
        RecordReader r(cw, nullptr);
        EXPECT_EQ(ReadOldStyleMap(map, r), c.ok);
        EXPECT_TRUE(map.empty());
        // In the failing case only the count has been consumed: three entries would need 12 bytes,
        // and the 4 that are there stay unread.
        EXPECT_EQ(r.Remaining(), c.remaining);
    }
}

TEST(VoiceSection, WritesTheStoredLayout) {
    VoiceTable t{VoiceTable::Empty{}};
    t.instrumentList = 2;
    // The first template gets index 0, which together with the drum flag set below yields the
    // stored word 0x8000.
    int i = t.AddNew();
    t.entries[i].SetName("Kick");
    t.entries[i].SetAbbreviation("BD");
    t.entries[i].program = 36;
    t.entries[i].transpose = -2;
    t.entries[i].colour = 255;
    t.entries[i].isDrum = 1;
    RecordWriter w;
    t.Write(w);
    EXPECT_EQ(Written(w), OneVoiceSection(false));
}

TEST(VoiceSection, OlderVersionsHoldFourMoreBytesPerTemplate) {
    // 275 and 276 lie on either side of the change in layout; 530 stands for later versions.
    for (std::uint16_t version : {275, 276, 530}) {
        SCOPED_TRACE(version);
        RecordWriter w;
        Fill(w, OneVoiceSection(version < 276));
        RecordReader reader(w, nullptr);
        // The version decides the size of a template, so it has to be set before the table is
        // read.
        reader.SetHeader(kFileMagic, version);
        VoiceTable t{VoiceTable::Empty{}};
        t.drumList = 9;
        ASSERT_TRUE(t.Read(reader));
        // Nothing left over means that the four extra bytes were skipped for 275 and not expected
        // for the others.
        EXPECT_EQ(reader.Remaining(), 0);
        ASSERT_EQ(t.count, 1);
        EXPECT_EQ(t.instrumentList, 2);
        EXPECT_EQ(t.drumList, 9);  // not stored: kept
        const VoiceTemplate& e = t.entries[0];
        EXPECT_EQ(e.index, 0);
        EXPECT_EQ(e.isDrum, 1);
        EXPECT_EQ(e.GetName(), "Kick");
        EXPECT_EQ(e.GetAbbreviation(), "BD");
        EXPECT_EQ(e.program, 36);
        EXPECT_EQ(e.transpose, -2);
        EXPECT_EQ(e.colour, 255u);
    }
}

TEST(VoiceSection, LongTextBlocksKeepTheFieldAndSkipTheRest) {
    // A 30-byte name block and a 12-byte abbreviation block without a terminator.
    Bytes b;
    Append(b, {0, 1, 0, 0, 0, 0x05});
    AppendText(b, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");
    AppendText(b, "abcdefghijkl");
    // Program 40, transpose 0 and colour 0, without the four older bytes: a reader given no header
    // uses the newer layout.
    Append(b, {0, 40, 0, 0, 0, 0, 0, 0});
    RecordWriter w;
    Fill(w, b);
    RecordReader reader(w, nullptr);
    VoiceTable t{VoiceTable::Empty{}};
    ASSERT_TRUE(t.Read(reader));
    EXPECT_EQ(reader.Remaining(), 0);
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.entries[0].index, 5);
    // The name field has 26 bytes including its terminator, so 25 letters stay and the last 5 of
    // the 30 are skipped. Likewise the abbreviation keeps 11 of its 12 letters.
    EXPECT_EQ(t.entries[0].GetName(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(t.entries[0].GetAbbreviation(), "abcdefghijk");
    EXPECT_EQ(t.entries[0].program, 40);
}

TEST(VoiceSection, WriteReadWriteIsIdentical) {
    VoiceTable t{VoiceTable::Empty{}};
    t.instrumentList = 5;
    // The entries vary so that limits and special cases meet: names that fill their field or
    // contain a two-byte UTF-8 character, empty and full abbreviations, transposes from -20 to 19,
    // and a drum at every fifth place.
    for (int i = 0; i < 40; ++i) {
        t.AddNew();
        t.entries[i].SetName(i % 2 ? "ABCDEFGHIJKLMNOPQRSTUVWXY" : "Cr\xC3\xA8me");
        t.entries[i].SetAbbreviation(i % 3 ? "Abcdefghijk" : "");
        t.entries[i].program = static_cast<std::int16_t>(i * 3);
        t.entries[i].transpose = static_cast<std::int16_t>(i - 20);
        t.entries[i].colour = 0x010203u * static_cast<std::uint32_t>(i);
        t.entries[i].isDrum = i % 5 == 0;
    }
    RecordWriter first;
    t.Write(first);
    RecordReader reader(first, nullptr);
    VoiceTable back{VoiceTable::Empty{}};
    ASSERT_TRUE(back.Read(reader));
    EXPECT_TRUE(back == t);
    RecordWriter second;
    back.Write(second);
    EXPECT_EQ(Written(second), Written(first));
}

TEST(VoiceSection, CountZeroGivesAnEmptyTable) {
    RecordWriter w;
    Fill(w, {0, 0, 0, 1});
    RecordReader reader(w, nullptr);
    VoiceTable t{VoiceTable::Empty{}};
    // Gives the table a template beforehand, so that a count of 0 after reading shows it was
    // removed.
    t.AddNew();
    ASSERT_TRUE(t.Read(reader));
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.instrumentList, 1);
}

TEST(VoiceSection, HostileCountsFailAndKeepTheTable) {
    Bytes one = OneVoiceSection(false);
    Bytes entry(one.begin() + 4, one.end());
    // The count in the header and the number of templates that follow are chosen separately, so a
    // count can promise more than the data holds.
    auto withCount = [&](int count, int entries) {
        Bytes b = {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count), 0, 0};
        for (int i = 0; i < entries; ++i) b.insert(b.end(), entry.begin(), entry.end());
        return b;
    };
    const Bytes cases[] = {
        withCount(257, 257),  // more than the table holds, even with the data present
        withCount(0x7FFF, 1),
        withCount(0xFFFF, 0),  // negative
        withCount(3, 2),       // past the data
        Bytes(one.begin(), one.end() - 1),
        {0, 1},
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        RecordWriter w;
        Fill(w, bytes);
        RecordReader reader(w, nullptr);
        VoiceTable t{VoiceTable::Empty{}};
        t.AddNew();
        // The copy contains one added template, so the comparison after the failed read would
        // notice a table that was emptied or partly replaced.
        VoiceTable before = t;
        EXPECT_FALSE(t.Read(reader));
        EXPECT_TRUE(reader.HasError());
        EXPECT_TRUE(t == before);
    }
    // 256 templates are fine.
    RecordWriter w;
    // The largest count accepted, with all its data present; 257 above fails on the limit alone.
    Fill(w, withCount(256, 256));
    RecordReader reader(w, nullptr);
    VoiceTable t{VoiceTable::Empty{}};
    EXPECT_TRUE(t.Read(reader));
    EXPECT_EQ(t.count, 256);
}

// Readers of outside bytes: random data, and random damage to good sections, never read past
// the data and leave the reader either failed or consistent.
TEST(Sections, RandomBytesAreReadSafely) {
    // The fixed seed makes every run use the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The upper half is returned because the low bits of a generator of this kind repeat after
        // short periods.
        return seed >> 16;
    };
    CETextStyleMgr styles;
    RecordWriter good;
    styles.Write(good);
    Bytes goodStyles = Written(good);
    Bytes goodVoices = OneVoiceSection(false);
    for (int round = 0; round < 600; ++round) {
        Bytes bytes;
        // Rounds rotate through pure noise, a damaged style section and a damaged voice section,
        // 200 of each. Whatever the bytes started as, all three readers below get them, so each
        // also meets sections meant for another.
        if (round % 3 == 0) {
            bytes.resize(next() % 64);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(next());
        } else {
            bytes = round % 3 == 1 ? goodStyles : goodVoices;
            for (int k = 0; k < 3; ++k) bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
            // Up to three bytes are cut from the end. Both good sections are longer than that, so
            // the size cannot wrap below zero.
            bytes.resize(bytes.size() - next() % 4);
        }
        RecordWriter w;
        Fill(w, bytes);
        {
            RecordReader reader(w, nullptr);
            CETextStyleMgr t;
            bool ok = t.Read(reader);
            // The result and the reader's error state must agree: success with an error set, or
            // failure without one, would mislead a caller that looks at only one of them.
            EXPECT_EQ(ok, !reader.HasError());
            EXPECT_LE(reader.GetPosition(), reader.GetSize());
        }
        {
            RecordReader reader(w, nullptr);
            // The version alternates between the two template sizes, so the same kind of damage is
            // read with and without the four extra bytes.
            reader.SetHeader(kFileMagic, static_cast<std::uint16_t>(round % 2 ? 275 : 530));
            VoiceTable t{VoiceTable::Empty{}};
            bool ok = t.Read(reader);
            EXPECT_EQ(ok, !reader.HasError());
            EXPECT_GE(t.count, 0);
            EXPECT_LE(t.count, 256);
        }
        {
            RecordReader reader(w, nullptr);
            std::vector<OldStyleMapEntry> map;
            // The result is not looked at, since damaged bytes may still form a valid map; only
            // the position matters here.
            ReadOldStyleMap(map, reader);
            EXPECT_LE(reader.GetPosition(), reader.GetSize());
        }
    }
}
