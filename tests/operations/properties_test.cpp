// The settings store: registration, profile, getters and the score file's settings block.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "operations/properties.h"
#include "platform/profile.h"
#include "records/recordstream.h"
#include "tests/support/record_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Owner : IPropertiesOwner {};

// All fields start at zero, and the copy stops one byte short of the array, so the face name is
// always terminated and its tail is zero. SameFont depends on that tail.
LOGFONT Font(std::int32_t height, std::int32_t weight, std::uint8_t italic, const char* face) {
    LOGFONT f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    f.lfOutPrecision = 3;
    f.lfClipPrecision = 2;
    f.lfQuality = 1;
    f.lfPitchAndFamily = 0x22;
    std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
    return f;
}

// Compares whole structures, the bytes after the face name's terminator included. A font that was
// read back must therefore have a zeroed tail to count as equal.
bool SameFont(const LOGFONT& a, const LOGFONT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Returns a copy, because the writer and its buffer end with this function.
Bytes Written(const IPropertiesOwner& owner) {
    RecordWriter w;
    owner.WriteProperties(w);
    return Bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength());
}

// A reader over BYTES that believes the file has VERSION.
struct Reader {
    // The reader is built over this writer, so the writer is declared first and is destroyed last.
    RecordWriter writer;
    std::unique_ptr<RecordReader> reader;
    // A limit of 0 is a real limit that allows no byte at all; only a negative one leaves the
    // reader without a limit.
    Reader(const Bytes& bytes, std::uint16_t version, int limit = -1) {
        for (std::uint8_t b : bytes) writer.WriteBE(b, 1);
        reader = std::make_unique<RecordReader>(writer, nullptr);
        // The blocks in these tests carry no file header, so the version that chooses their layout
        // is set by hand.
        reader->SetHeader(kFileMagic, version);
        if (limit >= 0) reader->SetLimit(limit);
    }
    RecordReader& operator*() { return *reader; }
};

// Each test gets its own empty profile in memory, so nothing stored by one test can reach the
// next.
struct PropertiesTest : ::testing::Test {
    std::shared_ptr<ly::MemoryProfileStore> profile = std::make_shared<ly::MemoryProfileStore>();
    // Declared after the store it is built from, so it is also destroyed before it.
    ly::ScopedProfileStore installed{profile};
    // Gives the raw text under a value name, or nothing if the name is absent, so a test can tell
    // an absent value from an empty one.
    std::optional<std::string> Stored(const char* name) { return profile->ReadValue("Settings", name); }

    // A document-like owner: items in the preference set, an empty second set.
    static void RegisterAll(IPropertiesOwner& o, bool persistent) {
        // Items join the set opened last, so a set has to be opened before the first item is
        // added. The order of registration is also the order of the written block.
        o.NewPreferenceSet();
        o.SetPreferenceTitle("Document Preferences");
        o.AddBoolItem(1, persistent, true);
        o.AddIntItem(2, persistent, -5);
        o.AddDwordItem(3, persistent, 0x00FF8040);
        o.AddDoubleItem(4, persistent, 2.75);
        o.AddStringItem(5, persistent, "Ab");
        o.AddFontItem(6, persistent, Font(-16, 700, 1, "Arial"));
        o.AddCommandItem(7, 35023);
        // Without an item of its own this set still writes its four zero bytes, the last four of
        // the block.
        o.NewSettingSet();
    }
};

// Hand-written from the block layout: id, type code, value; then the terminators.
const Bytes kBlock = {
    0,   0,    0,    1,    'b',  1,   0, 0, 0,    2,    'i',  0xFF, 0xFF, 0xFF, 0xFB, 0, 0, 0,    3,
    '2', 0x00, 0xFF, 0x80, 0x40, 0,   0, 0, 4,    'd',  0,    0,    0x01, 0x13, 0,    0, 0, 5,    's',
    0,   2,    'A',  'b',  0,    0,   0, 6, 'f',  0xFF, 0xFF, 0xFF, 0xF0, 0,    0,    0, 0, 0,    0,
    0,   0,    0,    0,    0,    0,   0, 0, 0x02, 0xBC, 1,    0,    0,    0,    3,    2, 1, 0x22, 0,
    5,   'A',  'r',  'i',  'a',  'l', 0, 0, 0,    7,    0,    0,    0,    0,  // end of the preference set
    0,   0,    0,    0,                                                       // the empty second set
};

TEST_F(PropertiesTest, BlockIsWrittenByteForByteAndReadBack) {
    Owner source;
    RegisterAll(source, false);
    EXPECT_EQ(Written(source), kBlock);

    Owner target;
    // The same ids and types as the source but other defaults, so the values checked below can
    // only come from the block.
    target.NewPreferenceSet();
    target.AddBoolItem(1, false, false);
    target.AddIntItem(2, false, 0);
    target.AddDwordItem(3, false, 0);
    target.AddDoubleItem(4, false, 0);
    target.AddStringItem(5, false, "");
    target.AddFontItem(6, false, LOGFONT{});
    target.AddCommandItem(7, 35023);
    target.NewSettingSet();
    Reader r(kBlock, 530);
    target.ReadProperties(*r);
    EXPECT_FALSE((*r).HasError());
    // The whole block is used up, which includes the terminator of the empty second set.
    EXPECT_EQ((*r).GetPosition(), static_cast<std::int32_t>(kBlock.size()));
    EXPECT_TRUE(target.GetPreferenceBool(1));
    EXPECT_EQ(target.GetPreferenceInt(2), -5);
    EXPECT_EQ(target.GetPreferenceDword(3), 0x00FF8040u);
    // Stored as hundredths: 2.75 becomes 275, the bytes 0x01 0x13 in the block.
    EXPECT_DOUBLE_EQ(target.GetPreferenceDouble(4), 2.75);
    EXPECT_EQ(target.GetPreferenceString(5), "Ab");
    EXPECT_TRUE(SameFont(target.GetPreferenceFont(6), Font(-16, 700, 1, "Arial")));
    EXPECT_EQ(Written(target), kBlock);
    // Reading changes neither the defaults nor the profile.
    auto* item = static_cast<CPropertyItem_int*>(target.GetPreferenceSet()->Find(2));
    EXPECT_EQ(item->GetDefault(), 0);
    EXPECT_FALSE(Stored("2").has_value());
}

TEST_F(PropertiesTest, EveryTypeRoundTripsThroughTheProfile) {
    Owner first;
    RegisterAll(first, true);
    // Nothing stored yet: the defaults.
    EXPECT_TRUE(first.GetPreferenceBool(1));
    EXPECT_EQ(first.GetPreferenceInt(2), -5);
    EXPECT_DOUBLE_EQ(first.GetPreferenceDouble(4), 2.75);
    EXPECT_EQ(first.GetPreferenceString(5), "Ab");
    // New values, written through the items.
    CPropertySet* set = first.GetPreferenceSet();
    // SetValue changes the item alone; the profile sees the new values when the whole set is saved
    // below.
    static_cast<CPropertyItem_bool*>(set->Find(1))->SetValue(0);
    static_cast<CPropertyItem_int*>(set->Find(2))->SetValue(123456);
    // A number above the signed range, to show that the profile text brings all 32 bits back.
    static_cast<CPropertyItem_dword*>(set->Find(3))->SetValue(0xFFFFFFFEu);
    static_cast<CPropertyItem_double*>(set->Find(4))->SetValue(1.239);
    static_cast<CPropertyItem_string*>(set->Find(5))->SetValue("Tessel Ä");
    static_cast<CPropertyItem_font*>(set->Find(6))->SetValue(Font(12, 400, 0, "Times New Roman"));
    set->SaveAllToProfile();
    EXPECT_EQ(Stored("1"), "0");
    EXPECT_EQ(Stored("2"), "123456");
    EXPECT_EQ(Stored("4"), "123");          // 1.239 × 100 truncated
    EXPECT_FALSE(Stored("7").has_value());  // a command item keeps nothing

    // Registered with the same defaults as the first owner, so any difference was loaded from the
    // profile while the items were being added.
    Owner second;
    RegisterAll(second, true);
    EXPECT_FALSE(second.GetPreferenceBool(1));
    EXPECT_EQ(second.GetPreferenceInt(2), 123456);
    EXPECT_EQ(second.GetPreferenceDword(3), 0xFFFFFFFEu);
    // The third decimal was cut when 1.239 was stored as 123, so 1.23 comes back.
    EXPECT_DOUBLE_EQ(second.GetPreferenceDouble(4), 1.23);
    EXPECT_EQ(second.GetPreferenceString(5), "Tessel Ä");
    EXPECT_TRUE(SameFont(second.GetPreferenceFont(6), Font(12, 400, 0, "Times New Roman")));
    // A non-persistent item ignores the profile; its setters keep its values out of it, saving
    // the whole set writes them.
    Owner third;
    RegisterAll(third, false);
    EXPECT_EQ(third.GetPreferenceInt(2), -5);
    third.SetPreferenceInt(2, 77);
    third.SetPreferenceBool(1, true);
    EXPECT_EQ(Stored("2"), "123456");
    EXPECT_EQ(Stored("1"), "0");
    third.GetPreferenceSet()->SaveAllToProfile();
    EXPECT_EQ(Stored("2"), "77");
    EXPECT_EQ(Stored("1"), "1");
    // The profile now holds 77 under this id, yet a non-persistent item still starts from its
    // default.
    Owner fourth;
    RegisterAll(fourth, false);
    EXPECT_EQ(fourth.GetPreferenceInt(2), -5);
}

// The name is the id in hexadecimal without a prefix: 1552 is 0x610 and is kept under 610, and
// 0xAB under ab.
TEST_F(PropertiesTest, ValueNamesAreLowerCaseHexAndSettersWriteAtOnce) {
    Owner o;
    o.NewPreferenceSet();
    o.AddIntItem(0x2040, true, 1);
    o.AddIntItem(1552, true, 1);
    o.AddDoubleItem(0xAB, true, 2.75);
    o.SetPreferenceInt(0x2040, 7);
    o.SetPreferenceInt(1552, 8);
    EXPECT_EQ(Stored("2040"), "7");
    EXPECT_EQ(Stored("610"), "8");
    // No setter was called for this item, so its default 2.75 is what gets saved, as 275.
    static_cast<CPropertyItem_double*>(o.GetPreferenceSet()->Find(0xAB))->SaveToProfile();
    EXPECT_EQ(Stored("ab"), "275");
    // The edit copy keeps its old value until the dialog next opens.
    auto* item = static_cast<CPropertyItem_int*>(o.GetPreferenceSet()->Find(0x2040));
    EXPECT_EQ(item->GetValue(), 7);
    // Neither the default 1 nor the new value 7 has reached the edit copy. Reverting, below, is
    // what copies the value into it.
    EXPECT_EQ(item->GetEdit(), 0);
    item->CommitOrRevert(false);
    EXPECT_EQ(item->GetEdit(), 7);
}

// Two demands pull against each other: 0.29 must give 29 although its product falls just short of
// that, while 0.999 must still give 99 and not be rounded to 100. Negative values are cut towards
// zero, and 1e12 stops at the largest 32-bit integer.
TEST_F(PropertiesTest, HundredthsAreTruncatedPastTheBinaryErrorAndReadBackAsBefore) {
    struct Case {
        double value;
        std::int32_t stored;
    };
    // 0.29, 0.57 and 1.15 times 100 fall just below their whole numbers in binary.
    const Case cases[] = {{0.29, 29},   {0.57, 57},   {1.15, 115},    {2.75, 275},
                          {2.56, 256},  {1.239, 123}, {-1.239, -123}, {0.999, 99},
                          {1.234, 123}, {-0.29, -29}, {0.0, 0},       {1e12, INT32_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(CPropertyItem_double::ToStored(c.value), c.stored) << c.value;
        // The profile and the settings block keep the same number.
        Owner o;
        o.NewPreferenceSet();
        // The profile outlives the owner made for each case, so from the second case on this item
        // starts with the number the case before it stored. SetValue replaces that number before
        // anything is checked.
        auto* item = o.AddDoubleItem(0x20, true, 0.0);
        item->SetValue(c.value);
        item->SaveToProfile();
        EXPECT_EQ(Stored("20"), std::to_string(c.stored)) << c.value;
        RecordWriter w;
        item->Write(w);
        // Unsigned, so that the shifts below give the two's complement bytes of a negative number:
        // -29 becomes FF FF FF E3.
        const std::uint32_t u = static_cast<std::uint32_t>(c.stored);
        // An item writes its type code and value only. The id in front of it comes from the set.
        EXPECT_EQ(lytest::Written(w), (Bytes{'d', std::uint8_t(u >> 24), std::uint8_t(u >> 16),
                                             std::uint8_t(u >> 8), std::uint8_t(u)}))
            << c.value;
    }
    // Stored numbers read back as before: number × 0.01.
    Owner o;
    o.NewPreferenceSet();
    // Stored before the item is registered, because registration is when a persistent item loads
    // its value.
    ASSERT_TRUE(WriteProfileInt("Settings", "21", 29));
    EXPECT_DOUBLE_EQ(o.AddDoubleItem(0x21, true, 0.0)->GetValue(), 0.29);
    // A value that was loaded gives the same number when stored again, so repeated loading and
    // saving does not drift.
    EXPECT_EQ(CPropertyItem_double::ToStored(o.GetPreferenceDouble(0x21)), 29);
}

// In a block an id of zero marks the end of a set. An item with that id would end the reading
// early and lose the items after it.
TEST_F(PropertiesTest, IdZeroIsRefusedAtRegistration) {
    Owner o;
    o.NewPreferenceSet();
    EXPECT_EQ(o.AddIntItem(0, false, 4), nullptr);
    // A refused item does not become the builder's last item either.
    EXPECT_EQ(o.GetBuilder().lastItem, nullptr);
    EXPECT_EQ(o.AddCommandItem(0, 33212), nullptr);
    o.AddIntItem(5, false, 7);
    EXPECT_EQ(o.GetPreferenceSet()->Find(0), nullptr);
    EXPECT_EQ(o.GetPreferenceSet()->GetItems().size(), 1u);
    // The block keeps every item after it.
    Owner back;
    back.NewPreferenceSet();
    back.AddIntItem(5, false, 0);
    back.NewSettingSet();
    Reader r(Written(o), 530);
    back.ReadProperties(*r);
    EXPECT_EQ(back.GetPreferenceInt(5), 7);
}

// The items are added after the second set was opened, so they belong to that one, and the setting
// functions reach them there.
TEST_F(PropertiesTest, SettersOnTheSecondSet) {
    Owner o;
    o.NewPreferenceSet();
    o.NewSettingSet();
    o.AddBoolItem(0x10, true, false);
    o.AddIntItem(0x11, true, 0);
    o.AddDwordItem(0x12, true, 0);
    o.AddStringItem(0x13, true, "");
    o.SetSettingBool(0x10, true);
    o.SetSettingInt(0x11, -3);
    o.SetSettingDword(0x12, 9);
    o.SetSettingString(0x13, "x");
    // Had this call gone through, the profile would hold 5 under the name 10 and not the 1 checked
    // below.
    o.SetSettingInt(0x10, 5);  // another type: ignored
    o.SetSettingInt(0x99, 5);  // missing: ignored
    EXPECT_TRUE(o.GetSettingBool(0x10));
    EXPECT_EQ(o.GetSettingInt(0x11), -3);
    EXPECT_EQ(o.GetSettingDword(0x12), 9u);
    EXPECT_EQ(o.GetSettingString(0x13), "x");
    EXPECT_EQ(Stored("10"), "1");
    EXPECT_EQ(Stored("11"), "-3");
    EXPECT_EQ(Stored("13"), "x");
    EXPECT_FALSE(Stored("99").has_value());
}

// There are two levels of fallback. Without a set a getter gives zero or an empty value. With a
// set but no item of that id and type, integers give -1, doubles -1.0 and strings the word error,
// while bools, dwords and fonts stay at false or zero.
TEST_F(PropertiesTest, GettersFallBack) {
    Owner none;
    EXPECT_FALSE(none.GetPreferenceBool(1));
    EXPECT_EQ(none.GetPreferenceInt(1), 0);
    EXPECT_EQ(none.GetPreferenceDword(1), 0u);
    EXPECT_EQ(none.GetPreferenceDouble(1), 0.0);
    EXPECT_EQ(none.GetPreferenceString(1), "");
    EXPECT_TRUE(SameFont(none.GetPreferenceFont(1), LOGFONT{}));
    EXPECT_EQ(none.GetSettingInt(1), 0);
    EXPECT_EQ(none.GetSettingString(1), "");
    none.SetPreferenceInt(1, 5);  // nothing happens

    Owner o;
    o.NewPreferenceSet();
    o.AddStringItem(1, false, "s");
    o.AddFontItem(2, false, Font(1, 2, 0, "x"));
    o.NewSettingSet();
    // Item 1 is a string, and a type that does not match is treated like a missing item.
    EXPECT_FALSE(o.GetPreferenceBool(1));
    EXPECT_EQ(o.GetPreferenceInt(1), -1);  // other type
    EXPECT_EQ(o.GetPreferenceInt(9), -1);  // missing
    EXPECT_EQ(o.GetPreferenceDword(9), 0u);
    EXPECT_EQ(o.GetPreferenceDouble(9), -1.0);
    EXPECT_EQ(o.GetPreferenceString(9), "error");
    EXPECT_EQ(o.GetPreferenceString(2), "error");
    EXPECT_TRUE(SameFont(o.GetPreferenceFont(1), LOGFONT{}));
    EXPECT_EQ(o.GetSettingInt(9), -1);
    EXPECT_EQ(o.GetSettingString(9), "error");
}

TEST_F(PropertiesTest, RegistrationKeepsTheFirstItemOfAnId) {
    Owner o;
    EXPECT_EQ(o.AddIntItem(1, false, 5), nullptr);  // no set yet
    o.NewPreferenceSet();
    CPropertyItem_int* first = o.AddIntItem(1, false, 5);
    // A second registration of an id still returns an item, and the builder remembers it, but it
    // does not join the set. The getters go on reading the first one, with its value 5.
    CPropertyItem_int* second = o.AddIntItem(1, false, 6);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(o.GetBuilder().lastItem, second);
    EXPECT_EQ(o.GetPreferenceInt(1), 5);
    EXPECT_EQ(o.GetPreferenceSet()->GetItems().size(), 1u);
}

TEST_F(PropertiesTest, ResetToDefaultsWritesNothing) {
    Owner o;
    o.NewPreferenceSet();
    o.AddBoolItem(1, false, true);
    o.AddDoubleItem(2, false, 1.5);
    o.NewSettingSet();
    o.AddStringItem(3, false, "d");
    static_cast<CPropertyItem_bool*>(o.GetPreferenceSet()->Find(1))->SetValue(0);
    static_cast<CPropertyItem_double*>(o.GetPreferenceSet()->Find(2))->SetValue(9);
    static_cast<CPropertyItem_string*>(o.GetSettingSet()->Find(3))->SetValue("x");
    // One call resets the items of both sets.
    o.ResetToDefaults();
    EXPECT_TRUE(o.GetPreferenceBool(1));
    EXPECT_EQ(o.GetPreferenceDouble(2), 1.5);
    EXPECT_EQ(o.GetSettingString(3), "d");
    // No value name exists at all, so neither SetValue nor the reset has touched the profile.
    EXPECT_TRUE(profile->Keys("Settings").empty());
}

// Any edit value other than zero is stored as 1, so 42 does not survive. The item works here
// without a set or an owner.
TEST_F(PropertiesTest, BoolCommitStoresOneOrZero) {
    CPropertyItem_bool b;
    b.SetEdit(42);
    b.CommitOrRevert(true);
    EXPECT_EQ(b.GetValue(), 1);
    b.SetEdit(0);
    b.CommitOrRevert(true);
    EXPECT_EQ(b.GetValue(), 0);
}

// ---------------------------------------------------------------------------- versions

struct VersionCase {
    std::uint16_t version;
    // Holds the rest of item 2 and then item 3 with its own id. The test puts the id of item 2 in
    // front.
    Bytes entry;      // after the id
    int intValue;     // item 2 after reading
    double dblValue;  // item 3 after reading
};

// Version 527 keeps one unsigned byte for each: 200 stays 200, and 150 gives 1.5. From 528 on the
// cases use four bytes, and the 530 case shows that they are signed: FF FF FF 6A is -150, or -1.5.
TEST_F(PropertiesTest, OlderBlocksStoreIntAndDoubleInOneByte) {
    const VersionCase cases[] = {
        {527, {'i', 200, 0, 0, 0, 3, 'd', 150}, 200, 1.5},
        {528, {'i', 0, 0, 0, 200, 0, 0, 0, 3, 'd', 0, 0, 0, 150}, 200, 1.5},
        {530, {'i', 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3, 'd', 0xFF, 0xFF, 0xFF, 0x6A}, -2, -1.5},
    };
    for (const VersionCase& c : cases) {
        Bytes block = {0, 0, 0, 2};
        block.insert(block.end(), c.entry.begin(), c.entry.end());
        // A bool and the terminator follow as a guard. If a value were read with the wrong width,
        // item 9 would not be found and bytes would be left over.
        block.insert(block.end(), {0, 0, 0, 9, 'b', 1, 0, 0, 0, 0});
        Owner o;
        o.NewPreferenceSet();
        o.AddIntItem(2, false, 0);
        o.AddDoubleItem(3, false, 0);
        o.AddBoolItem(9, false, false);
        Reader r(block, c.version);
        // Reads a single set up to its terminator, so the block needs no second one.
        o.GetPreferenceSet()->Read(*r);
        EXPECT_EQ(o.GetPreferenceInt(2), c.intValue) << c.version;
        EXPECT_DOUBLE_EQ(o.GetPreferenceDouble(3), c.dblValue) << c.version;
        EXPECT_TRUE(o.GetPreferenceBool(9)) << c.version;
        EXPECT_EQ((*r).Remaining(), 0) << c.version;
    }
}

// The 60 bytes of Font(-13, 400, 1, "Serif") as the LOGFONT lies in memory (little-endian).
const Bytes kRawSerif = {
    0xF3, 0xFF, 0xFF, 0xFF,  // lfHeight -13
    0,    0,    0,    0,     // lfWidth
    0,    0,    0,    0,     // lfEscapement
    0,    0,    0,    0,     // lfOrientation
    0x90, 0x01, 0,    0,     // lfWeight 400
    1,    0,    0,    0,     // italic, underline, strike-out, char set
    3,    2,    1,    0x22,  // out precision, clip precision, quality, pitch and family
    'S',  'e',  'r',  'i',  'f', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0,    0,    0,    0,    0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// In this version a font is a two-byte length and then the structure as it lay in memory, not
// field by field.
TEST_F(PropertiesTest, Version525FontsAreRawAndCutToSixtyBytes) {
    ASSERT_EQ(kRawSerif.size(), 60u);
    const LOGFONT serif = Font(-13, 400, 1, "Serif");
    const LOGFONT before = Font(7, 7, 0, "Before");
    // Four stored bytes cover just the height, so the other fields must keep what the item held
    // before.
    LOGFONT heightOnly = before;
    heightOnly.lfHeight = -13;
    struct Case {
        std::size_t count;  // bytes stored after the length
        LOGFONT expected;
    };
    const Case cases[] = {
        {60, serif},
        {64, serif},      // only 60 bytes belong to the value; the rest is skipped
        {4, heightOnly},  // fills the value from its start
        {0, before},
    };
    for (const Case& c : cases) {
        Bytes block = {0, 0, 0, 6, 'f', 0, std::uint8_t(c.count)};
        // Bytes past the sixtieth get a value of their own, which would show if they reached the
        // font.
        for (std::size_t i = 0; i < c.count; ++i) block.push_back(i < 60 ? kRawSerif[i] : 0xEE);
        block.insert(block.end(), {0, 0, 0, 9, 'b', 1, 0, 0, 0, 0});
        Owner o;
        o.NewPreferenceSet();
        o.AddFontItem(6, false, before);
        o.AddBoolItem(9, false, false);
        Reader r(block, 525);
        o.GetPreferenceSet()->Read(*r);
        EXPECT_TRUE(SameFont(o.GetPreferenceFont(6), c.expected)) << c.count;
        EXPECT_TRUE(o.GetPreferenceBool(9)) << c.count;
        EXPECT_FALSE((*r).HasError()) << c.count;
        EXPECT_EQ((*r).Remaining(), 0) << c.count;
    }
    // A full 32-byte face without a terminator still ends with one.
    Bytes block = {0, 0, 0, 6, 'f', 0, 60};
    // 28 bytes of fixed fields and 32 of face name make the full 60. The last letter gives way to
    // the terminator, which leaves 31.
    block.insert(block.end(), kRawSerif.begin(), kRawSerif.begin() + 28);
    block.insert(block.end(), 32, 'x');
    block.insert(block.end(), {0, 0, 0, 0});
    Owner o;
    o.NewPreferenceSet();
    o.AddFontItem(6, false, LOGFONT{});
    Reader r(block, 525);
    o.GetPreferenceSet()->Read(*r);
    EXPECT_EQ(std::strlen(o.GetPreferenceFont(6).lfFaceName), 31u);
}

// The profile holds the structure's memory as upper-case hexadecimal, two digits a byte. The
// numbers are little-endian, unlike those in the block: 400 is 0x190 and appears as 90010000.
TEST_F(PropertiesTest, ProfileFontIsTheSixtyBytesOfTheValue) {
    Owner o;
    o.NewPreferenceSet();
    o.AddFontItem(6, true, Font(12, 400, 0, "Times New Roman"));
    static_cast<CPropertyItem_font*>(o.GetPreferenceSet()->Find(6))->SaveToProfile();
    EXPECT_EQ(Stored("6"),
              "0C000000"
              "00000000"
              "00000000"
              "00000000"
              "90010000"
              "00000000"
              "03020122"
              "54696D6573204E657720526F6D616E"
              "0000000000000000000000000000000000");
}

// In memory the name is UTF-8 and takes 9 bytes; in the file it has one byte for each of its 6
// characters, and the length counts those.
TEST_F(PropertiesTest, FieldFormFaceNamesAreWindows1252InTheFile) {
    Owner o;
    o.NewPreferenceSet();
    auto* item = o.AddFontItem(6, false, Font(12, 400, 0, "Caf\xC3\xA9 \xE2\x82\xAC"));  // "Café €"
    RecordWriter w;
    item->Write(w);
    const Bytes written = lytest::Written(w);
    // The type code, five four-byte fields, eight single bytes, the name's length and the name: 37
    // bytes in all.
    ASSERT_EQ(written.size(), 1u + 20 + 8 + 2 + 6);
    EXPECT_EQ(Bytes(written.end() - 8, written.end()), (Bytes{0, 6, 'C', 'a', 'f', 0xE9, ' ', 0x80}));

    Owner back;
    back.NewPreferenceSet();
    back.AddFontItem(6, false, Font(1, 1, 1, "x"));
    // The item wrote neither its id nor an end mark, so both are put around its bytes to make a
    // set that can be read.
    Bytes entry = {0, 0, 0, 6};
    entry.insert(entry.end(), written.begin(), written.end());
    entry.insert(entry.end(), {0, 0, 0, 0});
    Reader r(entry, 530);
    back.GetPreferenceSet()->Read(*r);
    EXPECT_EQ(std::string(back.GetPreferenceFont(6).lfFaceName), "Caf\xC3\xA9 \xE2\x82\xAC");
}

// The stored name has 40 letters, but the field holds 31 and a terminator. The first 31 are kept,
// and the other 9 must still be passed over so that item 9 is found.
TEST_F(PropertiesTest, Version526FaceNamesKeepATerminator) {
    Bytes block = {0, 0, 0, 6, 'f'};
    for (int i = 0; i < 20; ++i) block.push_back(0);
    for (int i = 0; i < 8; ++i) block.push_back(0);
    block.insert(block.end(), {0, 40});
    for (int i = 0; i < 40; ++i) block.push_back('a' + i % 26);
    block.insert(block.end(), {0, 0, 0, 9, 'b', 1, 0, 0, 0, 0});
    Owner o;
    o.NewPreferenceSet();
    o.AddFontItem(6, false, Font(1, 1, 1, "x"));
    o.AddBoolItem(9, false, false);
    Reader r(block, 526);
    o.GetPreferenceSet()->Read(*r);
    LOGFONT got = o.GetPreferenceFont(6);
    EXPECT_EQ(std::string(got.lfFaceName), std::string("abcdefghijklmnopqrstuvwxyzabcde"));
    // The item began with height 1, so the zero shows that the numeric fields were read too.
    EXPECT_EQ(got.lfHeight, 0);
    EXPECT_TRUE(o.GetPreferenceBool(9));
}

// An id without an item still has to be passed over by the right number of bytes. The type code
// and the version decide how many, and strings and the raw fonts of 525 carry their own length.
TEST_F(PropertiesTest, UnknownIdsAreSkippedWithoutLosingTheRest) {
    struct Case {
        std::uint16_t version;
        Bytes unknown;  // id 5 and its entry
    };
    const Case cases[] = {
        {530, {0, 0, 0, 5, 'i', 1, 2, 3, 4}},
        {527, {0, 0, 0, 5, 'i', 1}},
        {530, {0, 0, 0, 5, 'd', 1, 2, 3, 4}},
        {527, {0, 0, 0, 5, 'd', 1}},
        {530, {0, 0, 0, 5, '2', 1, 2, 3, 4}},
        {530, {0, 0, 0, 5, 'b', 1}},
        {530, {0, 0, 0, 5, 's', 0, 3, 'a', 'b', 'c'}},
        {525, {0, 0, 0, 5, 'f', 0, 3, 1, 2, 3}},
        {530, {0, 0, 0, 5}},  // a command item: only its id
    };
    for (const Case& c : cases) {
        Bytes block = {0, 0, 0, 2, 'b', 1};
        block.insert(block.end(), c.unknown.begin(), c.unknown.end());
        // A string item follows the unknown one. It is read correctly only if the skip ended
        // exactly at its id.
        block.insert(block.end(), {0, 0, 0, 9, 's', 0, 2, 'o', 'k', 0, 0, 0, 0});
        Owner o;
        o.NewPreferenceSet();
        o.AddBoolItem(2, false, false);
        o.AddStringItem(9, false, "");
        Reader r(block, c.version);
        o.GetPreferenceSet()->Read(*r);
        EXPECT_TRUE(o.GetPreferenceBool(2));
        EXPECT_EQ(o.GetPreferenceString(9), "ok") << c.version << " " << int(c.unknown.size());
        EXPECT_EQ((*r).Remaining(), 0);
    }
}

// No type code follows the id 7; the next byte already belongs to the id 8. Expecting a value here
// would put the reader out of step.
TEST_F(PropertiesTest, CommandItemReadsOnlyItsId) {
    Owner o;
    o.NewPreferenceSet();
    o.AddCommandItem(7, 35023);
    o.AddIntItem(8, false, 0);
    Bytes block = {0, 0, 0, 7, 0, 0, 0, 8, 'i', 0, 0, 0, 4, 0, 0, 0, 0};
    Reader r(block, 530);
    o.GetPreferenceSet()->Read(*r);
    EXPECT_EQ(o.GetPreferenceInt(8), 4);
    RecordWriter w;
    o.GetPreferenceSet()->Write(w);
    // Writing the set gives the same bytes again, with the command item as a bare id and the
    // terminator at the end.
    EXPECT_EQ(Bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength()), block);
}

TEST_F(PropertiesTest, NoReadRunsPastTheEndOfItsRecord) {
    // Every cut of a valid block ends the reading cleanly inside the limit.
    for (int limit = 0; limit < static_cast<int>(kBlock.size()); ++limit) {
        Bytes padded = kBlock;
        // With bytes beyond the limit a read that went too far would find data there and move the
        // position on, which the check below would catch.
        padded.insert(padded.end(), 16, 0x77);  // bytes after the record
        Owner o;
        RegisterAll(o, false);
        Reader r(padded, 530, limit);
        o.ReadProperties(*r);
        EXPECT_LE((*r).GetPosition(), limit);
    }
    // A string length beyond the record.
    Bytes block = {0, 0, 0, 5, 's', 0xFF, 0xFF, 'a'};
    Owner o;
    o.NewPreferenceSet();
    o.AddStringItem(5, false, "keep");
    Reader r(block, 530);
    o.GetPreferenceSet()->Read(*r);
    EXPECT_TRUE((*r).HasError());
    EXPECT_LE((*r).GetPosition(), static_cast<int>(block.size()));
}

TEST_F(PropertiesTest, ProfileFontOfAnotherSizeIsNotUsed) {
    // One third of the 60 bytes a font needs. Its first byte would give a height of 1, so a
    // partial copy would show against the default's 5.
    std::uint8_t short20[20] = {1};
    WriteProfileBinary("Settings", "6", short20, sizeof short20);
    Owner o;
    o.NewPreferenceSet();
    LOGFONT def = Font(5, 5, 0, "Default");
    o.AddFontItem(6, true, def);
    // The whole default is kept. This differs from the font in a version 525 block, where a short
    // value fills the structure from its start.
    EXPECT_TRUE(SameFont(o.GetPreferenceFont(6), def));
}

// The default font comes with the owner and needs no set or item. Its weight stays 0, which in a
// LOGFONT leaves the choice of weight to the system.
TEST(PropertiesOwner, DefaultFontIsTimesNewRomanHeightTen) {
    Owner o;
    EXPECT_EQ(o.GetDefaultFont().lfHeight, 10);
    EXPECT_STREQ(o.GetDefaultFont().lfFaceName, "Times New Roman");
    EXPECT_EQ(o.GetDefaultFont().lfWeight, 0);
}

}  // namespace

namespace {

TEST(ProgramSettings, OnOrOffFromACheckBoxOrAnInteger) {
    IPropertiesOwner o;
    o.NewPreferenceSet();
    o.NewSettingSet();
    // These ids are in the second set, the one opened last, and the first set stays empty.
    o.AddBoolItem(515, false, true);
    o.AddBoolItem(516, false, false);
    o.AddIntItem(524, false, 0);
    o.AddIntItem(513, false, 6);
    // Makes this owner the program's settings until the scope ends. It is declared after the
    // owner, so it is undone first.
    ly::ScopedService<ly::ProgramSettingsService> scope{&o};
    struct Case {
        std::int32_t id;
        bool fallback, on;
    };
    // An unchecked check box is off (its integer reading is -1, not 0); an absent id falls back.
    const Case cases[] = {{515, false, true}, {516, true, false}, {524, true, false},
                          {513, false, true}, {999, true, true},  {999, false, false}};
    for (const Case& c : cases) EXPECT_EQ(ly::ProgramSettingBoolOr(c.id, c.fallback), c.on) << c.id;
    // The id exists but is a bool, so the integer reading gives -1 and not the fallback 0. That is
    // why the on-or-off question cannot be answered from the integer alone.
    EXPECT_EQ(ly::ProgramSettingIntOr(516, 0), -1);
}

}  // namespace
