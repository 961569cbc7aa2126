/*
 * Checks page templates and the list that holds them: default sizes, the template chosen for a
 * page number, per-page edits, centring, texts and stored records. Lengths are integers at 9144 to
 * the inch, so 77724 x 100584 is 8.5 x 11 inches. Tests that depend on program settings create
 * PageSettings before the template or list under test, so that the values are in place when they
 * are looked up. Record tests fill a RecordWriter, open a RecordReader on it and, where the layout
 * depends on the file version, set the header by hand before reading.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "score/page_template.h"
#include "tests/support/record_bytes.h"

namespace page_template_test {

using Bytes = std::vector<std::uint8_t>;
using lytest::Written;

// Program settings with the page items registered (not persistent: defaults only).
struct PageSettings {
    // Declared before the registration that is given its address: members are destroyed in reverse
    // order, so the service goes first and is not left pointing at a dead owner.
    IPropertiesOwner owner;
    // Optional, because the registration has to wait for the constructor body: a plain member
    // would be constructed before the items are added.
    std::optional<ly::ScopedService<ly::ProgramSettingsService>> installed;
    // Units 0 gives texts in inches and 1 in millimetres. Types 0, 1 and 2 are Letter, A4 and
    // Legal; orientation 0 is portrait and 1 landscape.
    PageSettings(std::int32_t units, std::int32_t type, std::int32_t orientation) {
        owner.NewPreferenceSet();
        owner.AddIntItem(ly::kPageUnitsSetting, false, units);
        owner.AddIntItem(ly::kDefaultPageTypeSetting, false, type);
        owner.AddIntItem(ly::kDefaultOrientationSetting, false, orientation);
        installed.emplace(&owner);
    }
};

// Starts from SetDefaults so that the fields without an argument have known values: paper type 4,
// orientation 2, an empty name and extras of 0. The margins come in the order top, bottom, left,
// right.
PageTemplate Make(std::int32_t w, std::int32_t h, std::int32_t top, std::int32_t bottom, std::int32_t left,
                  std::int32_t right) {
    PageTemplate t;
    t.SetDefaults();
    t.paperWidth = w;
    t.paperHeight = h;
    t.topMargin = top;
    t.bottomMargin = bottom;
    t.leftMargin = left;
    t.rightMargin = right;
    return t;
}

// Filled from brace lists in the argument order of Make. All six fields have the same type, so a
// changed order here would still compile and compare the wrong values.
struct Sizes {
    std::int32_t w, h, top, bottom, left, right;
};
// A mismatch is reported at a line in this helper and not at the caller, which is why the loop
// over the defaults table adds a SCOPED_TRACE naming its row.
void ExpectSizes(const PageTemplate& t, const Sizes& s) {
    EXPECT_EQ(t.paperWidth, s.w);
    EXPECT_EQ(t.paperHeight, s.h);
    EXPECT_EQ(t.topMargin, s.top);
    EXPECT_EQ(t.bottomMargin, s.bottom);
    EXPECT_EQ(t.leftMargin, s.left);
    EXPECT_EQ(t.rightMargin, s.right);
}

// ---------------------------------------------------------------- defaults

TEST(PageTemplate, DefaultsAreLetterWithHalfInchMargins) {
    PageTemplate t;
    t.name = "x";
    t.extraTop = 5;
    t.SetDefaultSizeMargins();
    // Half an inch is 9144 / 2 = 4572.
    ExpectSizes(t, {77724, 100584, 4572, 4572, 4572, 4572});
    EXPECT_EQ(t.name, "x");  // kept
    EXPECT_EQ(t.extraTop, 5);
    // A template that no list has stamped carries 5, outside the 0 to 3 of the fixed templates.
    EXPECT_EQ(t.index, 5);
    t.SetDefaults();
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.extraTop, 0);
    // 4 and 2 stand for "not set": the texts show neither a paper name nor an orientation for
    // them.
    EXPECT_EQ(t.paperType, 4);
    EXPECT_EQ(t.orientation, 2);
}

// One combination of settings with the four fixed templates expected from it. The margins are 6858
// (0.75 inch), 13716 (1.5 inches) and 22860 (2.5 inches). Landscape rows swap width and height but
// leave the margins on their sides.
struct DefaultsCase {
    int type, orientation;
    Sizes centred, header, left, right;
};

// Rows of the table of default templates, typed from it.
const DefaultsCase kDefaults[] = {
    {0,
     0,
     {77724, 100584, 6858, 6858, 6858, 6858},
     {77724, 100584, 22860, 6858, 6858, 6858},
     {77724, 100584, 6858, 6858, 6858, 13716},
     {77724, 100584, 6858, 6858, 13716, 6858}},
    {1,
     0,
     {75600, 106920, 6858, 6858, 6858, 6858},
     {75600, 106920, 22860, 6858, 6858, 6858},
     {75600, 106920, 6858, 6858, 6858, 13716},
     {75600, 106920, 6858, 6858, 13716, 6858}},
    // Legal: the wider margin of the left-hand and right-hand pages lies on the other side.
    {2,
     0,
     {77724, 128016, 6858, 6858, 6858, 6858},
     {77724, 128016, 22860, 6858, 6858, 6858},
     {77724, 128016, 6858, 6858, 13716, 6858},
     {77724, 128016, 6858, 6858, 6858, 13716}},
    {0,
     1,
     {100584, 77724, 6858, 6858, 6858, 6858},
     {100584, 77724, 22860, 6858, 6858, 6858},
     {100584, 77724, 6858, 6858, 6858, 13716},
     {100584, 77724, 6858, 6858, 13716, 6858}},
    {1,
     1,
     {106920, 75600, 6858, 6858, 6858, 6858},
     {106920, 75600, 22860, 6858, 6858, 6858},
     {106920, 75600, 6858, 6858, 6858, 13716},
     {106920, 75600, 6858, 6858, 13716, 6858}},
    {2,
     1,
     {128016, 77724, 6858, 6858, 6858, 6858},
     {128016, 77724, 22860, 6858, 6858, 6858},
     {128016, 77724, 6858, 6858, 13716, 6858},
     {128016, 77724, 6858, 6858, 6858, 13716}},
};

TEST(PageTemplateList, DefaultsFromTheProgramSettings) {
    for (const DefaultsCase& c : kDefaults) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " orientation " << c.orientation);
        // Built anew for each row and ahead of the list, so a row sees its own settings and leaves
        // none behind for the next.
        PageSettings settings(0, c.type, c.orientation);
        PageTemplateList list;
        // A new list starts in mode 1, loose leaf, whatever the paper settings are.
        EXPECT_EQ(list.GetLayoutMode(), 1);
        EXPECT_EQ(list.GetPaperType(), c.type);
        EXPECT_EQ(list.GetOrientation(), c.orientation);
        ExpectSizes(list.GetTemplate(0), c.centred);
        ExpectSizes(list.GetTemplate(1), c.header);
        ExpectSizes(list.GetTemplate(2), c.left);
        ExpectSizes(list.GetTemplate(3), c.right);
        EXPECT_EQ(list.GetTemplate(0).name, "Default Centered");
        EXPECT_EQ(list.GetTemplate(1).name, "Default Header Page");
        EXPECT_EQ(list.GetTemplate(2).name, "Default Left");
        EXPECT_EQ(list.GetTemplate(3).name, "Default Right");
        EXPECT_EQ(list.GetTemplate(1).paperType, c.type);
        EXPECT_EQ(list.GetTemplate(1).orientation, c.orientation);
    }
}

TEST(PageTemplateList, FixedTemplatesCarryTheirOwnIndex) {
    // A new list stamps 0 to 3; left with 5, facing layouts lose their page pairs.
    PageTemplateList list;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetTemplate(i).index, i);
    // Make leaves t with the index of an unplaced template, so reading back 2 shows that
    // SetTemplate stamps the slot number over it, while the height of 2 shows that the sizes were
    // taken over.
    PageTemplate t = Make(1, 2, 3, 4, 5, 6);
    list.SetTemplate(2, t);
    EXPECT_EQ(list.GetTemplate(2).index, 2);
    EXPECT_EQ(list.GetTemplate(2).paperHeight, 2);
}

// With no settings service installed the list acts as for type 0 and orientation 0. The margins of
// 6858 show that the table of defaults was still applied; a bare template would have 4572.
TEST(PageTemplateList, WithoutSettingsLetterPortrait) {
    PageTemplateList list;
    ExpectSizes(list.GetTemplate(0), {77724, 100584, 6858, 6858, 6858, 6858});
}

// Type 3 has no row among the defaults, so the fixed templates stay as constructed: half-inch
// margins and no name.
TEST(PageTemplateList, AnUnknownSettingLeavesTheTemplates) {
    PageSettings settings(0, 3, 0);
    PageTemplateList list;
    ExpectSizes(list.GetTemplate(0), {77724, 100584, 4572, 4572, 4572, 4572});
    EXPECT_EQ(list.GetTemplate(1).name, "");
}

// ---------------------------------------------------------------- templates for pages

TEST(PageTemplateList, TemplateForPageByMode) {
    PageTemplateList list;
    struct Case {
        int mode;
        int page;
        int index;
    };
    // In mode 3 the parity of the page decides: even pages get template 2, odd pages 3, so page 7
    // gives 3. In mode 4 the header takes page 0 and turns the parity round: page 1 gives 2 and
    // page 2 gives 3.
    const Case cases[] = {
        {1, 0, 0}, {1, 5, 0},                        // loose leaf
        {2, 0, 1}, {2, 1, 0}, {2, 2, 0},             // with header page
        {3, 0, 2}, {3, 1, 3}, {3, 2, 2}, {3, 7, 3},  // facing: page 0 on the left
        {4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 2},  // facing with header
    };
    for (const Case& c : cases) {
        list.SetLayoutMode(c.mode);
        // The index identifies the template returned, since each fixed one carries its own slot
        // number.
        EXPECT_EQ(list.GetTemplateForPage(c.page).index, c.index) << "mode " << c.mode << " page " << c.page;
    }
}

TEST(PageTemplateList, FromRecognitionClampsToTheLastTemplate) {
    PageTemplateList list;
    list.SetLayoutMode(0);
    // The width marks the entry: position i is 1000 + i wide.
    for (int i = 0; i < 5; ++i) list.AddRecognizedPage(Make(1000 + i, 2000, 1, 1, 1, 1));
    EXPECT_EQ(list.GetTemplateForPage(2).paperWidth, 1002);
    // Five entries are stored, so page 7 uses position min(7, 5 - 1) = 4, which is 1004 wide.
    EXPECT_EQ(list.GetTemplateForPage(7).paperWidth, 1004);
    // Names count from 1, so the entry at position 4 is page 5.
    EXPECT_EQ(list.GetTemplateForPage(7).name, "Recognized page 5");
}

TEST(PageTemplateList, CentredOnLandscapeA4) {
    PageTemplateList list;
    list.SetLayoutMode(5);
    list.SetPaper(1, 1);
    // Centring keeps the area between the margins: 106920 - 60000 = 46920 high, and 14340 + 46920
    // + 14340 = 75600. The large margins matter, since with 6858 above and below the page would
    // not fit on landscape A4 and the result would be negative.
    PageTemplate scanned = Make(75600, 106920, 30000, 30000, 6858, 6858);
    // Opposite extras move the area without changing its height: 14340 + 360 = 14700 above and
    // 14340 - 360 = 13980 below.
    scanned.extraTop = 360;
    scanned.extraBottom = -360;
    list.AddRecognizedPage(scanned);
    const PageTemplate t = list.GetTemplateForPage(0);
    // Height centred to 75600: (75600 + 60000 - 106920) / 2 = 14340, then the extras.
    // Width centred to 106920: (106920 + 13716 - 75600) / 2 = 22518.
    ExpectSizes(t, {106920, 75600, 14700, 13980, 22518, 22518});
    EXPECT_EQ(t.paperType, 1);
    EXPECT_EQ(t.orientation, 1);
}

TEST(PageTemplateList, CentredOnPortraitLegal) {
    PageTemplateList list;
    list.SetLayoutMode(5);
    list.SetPaper(2, 0);
    // The single stored page also serves page 3 below: the position is held to the last entry here
    // as in mode 0.
    list.AddRecognizedPage(Make(75600, 106920, 6858, 6858, 6858, 6858));
    // Width centred to 77724: (77724 + 13716 - 75600) / 2 = 7920; height to 128016:
    // (128016 + 13716 - 106920) / 2 = 17406.
    ExpectSizes(list.GetTemplateForPage(3), {77724, 128016, 17406, 17406, 7920, 7920});
}

TEST(PageTemplateList, PerPageModesWithoutPerPageTemplatesGiveTheDefault) {
    // Reachable from a file (the mode is read, the count is 0): min(n, count - 1)
    // would index -1.
    for (int mode : {0, 5, 6, 0xFFFF}) {
        PageTemplateList list;
        list.SetLayoutMode(mode);
        const PageTemplate t = list.GetTemplateForPage(0);
        // The half-inch margins tell this plain default from fixed template 0, whose margins are
        // 6858.
        ExpectSizes(t, {77724, 100584, 4572, 4572, 4572, 4572});
        EXPECT_EQ(t.index, 5);
    }
}

// NextTemplate asks for pages 0, 1, 2 and so on in turn. In mode 4 these are the header, left and
// right templates; after ResetCounter the next call is for page 0 again.
TEST(PageTemplateList, NextTemplateCountsPages) {
    PageTemplateList list;
    list.SetLayoutMode(4);
    EXPECT_EQ(list.NextTemplate().index, 1);
    EXPECT_EQ(list.NextTemplate().index, 2);
    EXPECT_EQ(list.NextTemplate().index, 3);
    list.ResetCounter();
    EXPECT_EQ(list.NextTemplate().index, 1);
}

TEST(PageTemplateList, PerPageVectorEdits) {
    PageTemplateList list;
    for (int i = 0; i < 3; ++i) list.AddRecognizedPage(Make(100 + i, 1, 1, 1, 1, 1));
    list.AddRecognizedPage(Make(7, 1, 1, 1, 1, 1));
    // The number in the name follows the position: three entries were there, so this is the
    // fourth.
    EXPECT_EQ(list.GetPages().back().name, "Recognized page 4");
    // Position 6 lies past the four entries, so the vector first grows to seven with copies of the
    // last one, 7 wide, at 4, 5 and 6. The 25 goes to position 6 alone.
    list.AddExtraTop(6, 25);
    ASSERT_EQ(list.GetPages().size(), 7u);
    EXPECT_EQ(list.GetPages()[6].paperWidth, 7);  // copies of the last entry
    EXPECT_EQ(list.GetPages()[6].extraTop, 25);
    EXPECT_EQ(list.GetPages()[5].extraTop, 0);
    list.AddExtraBottom(1, -3);
    EXPECT_EQ(list.GetPages()[1].extraBottom, -3);
    list.ResizePages(2);
    EXPECT_EQ(list.GetPages().size(), 2u);
    // Growing through ResizePages adds default templates, 77724 wide, where AddExtraTop copies the
    // last entry.
    list.ResizePages(3);
    EXPECT_EQ(list.GetPages()[2].paperWidth, 77724);
    PageTemplateList empty;
    empty.AddExtraTop(2, 5);  // nothing on an empty vector
    EXPECT_TRUE(empty.GetPages().empty());
}

// ---------------------------------------------------------------- sizes

TEST(PageTemplate, SetPaperAndCentring) {
    PageTemplate t = Make(1, 1, 10, 20, 30, 40);
    // Legal turned on its side: width and height swap, while the margins stay as they are.
    t.SetPaper(2, 1);
    ExpectSizes(t, {128016, 77724, 10, 20, 30, 40});
    t.SetPaper(0, 2);  // orientation unset: sizes stay
    EXPECT_EQ(t.paperWidth, 128016);
    EXPECT_EQ(t.paperType, 0);
    t.SetPaper(1, 0);
    ExpectSizes(t, {75600, 106920, 10, 20, 30, 40});
    // An odd width shows the rounding: 1071 / 2 is cut to 535 on both sides, so the area between
    // the margins goes from 75530 to 75531.
    t.SetWidthCentred(75600 + 1001);  // (76601 + 70 - 75600) / 2 = 535
    EXPECT_EQ(t.leftMargin, 535);
    EXPECT_EQ(t.rightMargin, 535);
    EXPECT_EQ(t.paperWidth, 76601);
}

TEST(PageTemplate, SizeFromUnits) {
    PageTemplate t;
    // Pixels at 300 to the inch: 2550 x 9144 / 300 = 77724 and 3300 x 9144 / 300 = 100584.
    t.SetSizeFromUnits(2550, 3300, 300);
    EXPECT_EQ(t.paperWidth, 77724);
    EXPECT_EQ(t.paperHeight, 100584);
    t.SetSizeFromUnits(10, 10, 0);  // a resolution of 0 from a file would divide by zero
    EXPECT_EQ(t.paperWidth, 77724);
}

// ---------------------------------------------------------------- texts

TEST(PageTemplate, DescriptionAndSizeText) {
    struct Case {
        int units;
        std::uint8_t type, orientation;
        std::int32_t w, h;
        const char* description;
        const char* size;
    };
    // Lengths become inches through 9144, 75600 / 9144 = 8.3, or millimetres with a factor of
    // 25.4, giving 210.0. The description shows a paper name in place of the measurements and
    // gives measurements for type 3; the size text has them in all cases.
    const Case cases[] = {
        {1, 3, 0, 75600, 106920, "N (210 x 297 mm, Portrait)", "210.0 x 297.0 mm (Portrait)"},
        {0, 3, 1, 106920, 75600, "N (11.7 x 8.3 in., Landscape)", "11.7 x 8.3 in. (Landscape)"},
        {0, 1, 0, 75600, 106920, "N (A4, Portrait)", "8.3 x 11.7 in. (A4, Portrait)"},
        {1, 0, 1, 100584, 77724, "N (Letter, Landscape)", "279.4 x 215.9 mm (Letter, Landscape)"},
        // Balanced: never ", Portrait)" without " (", nor ", )" after a paper name.
        {0, 4, 0, 77724, 100584, "N (Portrait)", "8.5 x 11.0 in. (Portrait)"},
        {0, 2, 2, 77724, 128016, "N (Legal)", "8.5 x 14.0 in. (Legal)"},
        {0, 4, 2, 77724, 100584, "N", "8.5 x 11.0 in."},
    };
    for (const Case& c : cases) {
        // The unit comes from the program settings and not from the template, so each case
        // installs its own.
        PageSettings settings(c.units, 0, 0);
        PageTemplate t = Make(c.w, c.h, 0, 0, 0, 0);
        t.name = "N";
        // Set directly, since SetPaper would replace the width and height of the case by those of
        // the paper.
        t.paperType = c.type;
        t.orientation = c.orientation;
        EXPECT_EQ(t.GetDescription(), c.description);
        EXPECT_EQ(t.GetSizeText(), c.size);
    }
}

TEST(PageTemplate, EqualsComparesEveryStoredField) {
    PageTemplate a = Make(1, 2, 3, 4, 5, 6);
    PageTemplate b = a;
    b.index = 3;  // not compared
    EXPECT_TRUE(a.Equals(b));
    b.extraBottom = 1;
    EXPECT_FALSE(a.Equals(b));
    // Equal again, so that the name is the one difference in the next check.
    b = a;
    b.name = "n";
    EXPECT_FALSE(a.Equals(b));
}

// ---------------------------------------------------------------- records

Bytes Be(std::uint32_t v, int n) {
    Bytes b;
    // Highest byte first, and the cast keeps the low eight bits: Be(40000, 2) gives 0x9C, 0x40.
    // Bits above the n bytes asked for are dropped silently.
    for (int i = n - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
    return b;
}
// A part written as {3} is one byte of value 3 and not three zero bytes, because braces prefer the
// initializer-list constructor of the vector.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The values differ from the defaults in each field, so a field that is lost on the way through a
// record shows up. The extra of -1 also tests the sign.
PageTemplate Sample() {
    PageTemplate t = Make(75600, 106920, 22860, 6858, 6858, 13716);
    t.paperType = 1;
    t.orientation = 0;
    t.name = "Ab";
    t.index = 2;
    t.extraTop = -1;
    t.extraBottom = 300;
    return t;
}

TEST(PageTemplate, RecordBytes) {
    RecordWriter w;
    Sample().Write(w);
    // Sizes, margins and extras take four bytes, type, orientation and index one each, and a
    // two-byte length precedes the name: 39 bytes for this two-letter name.
    const Bytes expected = {0x00, 0x01, 0x27, 0x50,  // 75600
                            0x00, 0x01, 0xA1, 0xA8,  // 106920
                            0x00, 0x00, 0x59, 0x4C,  // 22860
                            0x00, 0x00, 0x1A, 0xCA,  // 6858
                            0x00, 0x00, 0x1A, 0xCA,  // 6858
                            0x00, 0x00, 0x35, 0x94,  // 13716
                            0x01, 0x00,              // type, orientation
                            0x00, 0x02, 'A',  'b',   // name
                            0x02,                    // index
                            0xFF, 0xFF, 0xFF, 0xFF,  // extra top -1
                            0x00, 0x00, 0x01, 0x2C};
    EXPECT_EQ(Written(w), expected);
}

TEST(PageTemplate, ReadsVersion517WithShortMarginsAndNoExtras) {
    RecordWriter w;
    // The older layout of a score file: margins of two bytes and nothing after the index. The
    // closing 0xEE is not part of the template; it is there to show that the reader stops in front
    // of it. A margin of 40000 would come out as -25536 if the two bytes were read as signed.
    const Bytes body = Cat({Be(75600, 4),
                            Be(106920, 4),
                            Be(40000, 2),
                            Be(6858, 2),
                            Be(6858, 2),
                            Be(13716, 2),
                            {1, 0},
                            Be(1, 2),
                            {'x'},
                            {3},
                            {0xEE}});
    for (std::uint8_t b : body) w.WriteBE(b, 1);
    RecordReader r(w, nullptr);
    // The bytes hold no file header, so the version that selects the layout is set by hand.
    r.SetHeader(kFileMagic, 517);
    PageTemplate t;
    // A marker value that must survive, since this layout has nothing to put in its place.
    t.extraTop = 77;
    t.Read(r, true);
    ExpectSizes(t, {75600, 106920, 40000, 6858, 6858, 13716});  // two bytes, unsigned
    EXPECT_EQ(t.name, "x");
    EXPECT_EQ(t.index, 3);
    EXPECT_EQ(t.extraTop, 77);  // not in the record
    EXPECT_EQ(r.GetPosition(), int(body.size()) - 1);
    EXPECT_FALSE(r.HasError());
}

TEST(PageTemplate, RoundTripsAtVersion518AndInLibraries) {
    // The short layout needs both a version below 518 and a score file. The last pair has the old
    // version without a score file, and there the full layout is read.
    for (auto [version, scoreFile] : {std::pair{518, true}, std::pair{530, true}, std::pair{517, false}}) {
        RecordWriter w;
        Sample().Write(w);
        RecordReader r(w, nullptr);
        r.SetHeader(kFileMagic, std::uint16_t(version));
        PageTemplate t;
        t.Read(r, scoreFile);
        EXPECT_TRUE(t.Equals(Sample())) << version;
        // Checked apart because Equals leaves the index out.
        EXPECT_EQ(t.index, 2);
        EXPECT_EQ(r.GetPosition(), w.GetLength());
    }
}

TEST(PageTemplateList, BlockRoundTrip) {
    PageSettings settings(0, 1, 0);
    PageTemplateList list;
    list.SetLayoutMode(4);
    // Differs from the installed orientation of 0. The second list also starts from those
    // settings, so it can report 1 only by reading it from the record.
    list.SetPaper(1, 1);
    list.AddRecognizedPage(Sample());
    list.AddRecognizedPage(Make(1, 2, 3, 4, 5, 6));
    RecordWriter w;
    list.Write(w);
    // 6 bytes of mode, type and orientation, 4 fixed templates, the count, 2 templates.
    RecordReader r(w, nullptr);
    r.SetHeader(kFileMagic, 530);
    PageTemplateList back;
    back.Read(r);
    EXPECT_FALSE(r.HasError());
    EXPECT_EQ(r.GetPosition(), w.GetLength());
    EXPECT_EQ(back.GetLayoutMode(), 4);
    EXPECT_EQ(back.GetPaperType(), 1);
    EXPECT_EQ(back.GetOrientation(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(back.GetTemplate(i).Equals(list.GetTemplate(i)));
    ASSERT_EQ(back.GetPages().size(), 2u);
    EXPECT_TRUE(back.GetPages()[0].Equals(list.GetPages()[0]));
    EXPECT_TRUE(back.GetPages()[1].Equals(list.GetPages()[1]));
    // Writing the copy again also covers what Equals ignores, such as the index of each template.
    RecordWriter again;
    back.Write(again);
    EXPECT_EQ(Written(again), Written(w));
    const Bytes head = Written(w);
    // Three two-byte values open the block: mode 4, type 1, orientation 1.
    EXPECT_EQ(Bytes(head.begin(), head.begin() + 6), (Bytes{0, 4, 0, 1, 0, 1}));
}

TEST(PageTemplateList, ACountPastTheRecordIsDamage) {
    RecordWriter w;
    PageTemplateList list;
    list.Write(w);
    // With no recognized pages the block ends with the four bytes of the count, so these can be
    // changed from the back.
    Bytes bytes = Written(w);
    bytes[bytes.size() - 1] = 0xFF;  // the count: 0x000000FF templates that are not there
    // With the highest byte set as well the count reads 0x7F0000FF, still positive as a signed
    // 32-bit number and far beyond what the record holds.
    bytes[bytes.size() - 4] = 0x7F;
    RecordWriter cut;
    for (std::uint8_t b : bytes) cut.WriteBE(b, 1);
    RecordReader r(cut, nullptr);
    r.SetHeader(kFileMagic, 530);
    PageTemplateList back;
    back.Read(r);
    EXPECT_TRUE(r.HasError());
    // The damage leaves no half-read templates behind.
    EXPECT_TRUE(back.GetPages().empty());
}

TEST(PageTemplate, OldTemplate) {
    RecordWriter w;
    // Eleven two-byte values. The second is the orientation, the fourth the units per inch, then
    // come width, height and the four margins; the nines are values not checked here. At 300 per
    // inch a margin of 150 becomes 150 x 9144 / 300 = 4572, and 75 becomes 2286.
    for (std::uint32_t v : {9u, 1u, 9u, 300u, 9u, 2550u, 3300u, 150u, 300u, 75u, 75u}) w.WriteBE(v, 2);
    RecordReader r(w, nullptr);
    PageTemplate t;
    t.SetDefaults();
    std::int32_t units = 0;
    t.ReadOld(r, units);
    EXPECT_EQ(units, 300);
    EXPECT_EQ(t.orientation, 1);
    ExpectSizes(t, {77724, 100584, 4572, 9144, 2286, 2286});
}

TEST(PageTemplate, OldTemplateWithoutAResolutionKeepsTheDefaults) {
    // value x 9144 / 0 would divide by zero.
    RecordWriter w;
    for (std::uint32_t v : {0u, 1u, 0u, 0u, 0u, 2550u, 3300u, 150u, 300u, 75u, 75u}) w.WriteBE(v, 2);
    RecordReader r(w, nullptr);
    PageTemplate t;
    t.SetDefaults();
    // Starts at -1 so that the 0 afterwards is known to come from the record.
    std::int32_t units = -1;
    t.ReadOld(r, units);
    EXPECT_EQ(units, 0);
    ExpectSizes(t, {77724, 100584, 4572, 4572, 4572, 4572});
    // All eleven values are consumed, 11 x 2 = 22 bytes, even though the sizes are not used, so
    // whatever follows would still be read from the right place.
    EXPECT_EQ(r.GetPosition(), 22);
}

}  // namespace page_template_test
