// The NIFF reader: what it accepts and refuses (with the user's message), its indexes, the
// estimated geometry and the cursors; damaged files stay inside the image.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "interchange/niff/niff_read.h"
#include "platform/interaction.h"
#include "platform/virtualmem.h"
#include "records/typetags.h"
#include "tests/interchange/niff_builder.h"
#include "tests/support/test_support.h"

namespace niff_read_test {

using namespace niffbuild;

// A file of one page holding SYSTEMS systems of STAVES placed staves each.
Niff Plain(int systems = 1, int staves = 1) {
    Niff n;
    // Part() puts both texts into n's string table as it builds the chunk: "Piano" with its zero
    // takes offsets 0 to 5, so "Pno." lies at 6. The string tests rely on these two offsets.
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    std::vector<Bytes> list;
    for (int s = 0; s < systems; ++s) {
        std::vector<Bytes> rows;
        // Staff f of system s begins at y = 300 + 400 s + 150 f, so staff 2 of system 1 begins at
        // 1000. Systems stay apart for up to three staves; a fourth would begin at 750, below the
        // next system's top at 700.
        for (int f = 0; f < staves; ++f)
            rows.push_back(Staff(300, 300 + 400 * s + 150 * f, 1800, 80, {Slice(1, 0, 80)}, f));
        list.push_back(System(rows));
    }
    n.pages.push_back(Page(2550, 3300, list));
    return n;
}

// What one Open() left behind: its result and the message boxes it raised. Message() and Icon()
// look at the first box alone, and an Icon() of 0 can mean either no box or a box without an icon,
// so check the message with it.
struct Opened {
    int result = 0;
    std::vector<ly::Interaction> boxes;
    std::string Message() const { return boxes.empty() ? "" : boxes.front().text; }
    // The type word also carries the button bits; the mask leaves just the icon.
    UINT Icon() const { return boxes.empty() ? 0 : boxes.front().type & MB_ICONMASK; }
};

// The script has to exist before the reader runs, to record its boxes, and its records are taken
// before it goes out of scope. The reader belongs to the caller, so a test can go on querying the
// opened file.
Opened Open(CNiffRead& reader, const Bytes& bytes) {
    ly::ScriptedInteractions script;
    Opened o;
    o.result = reader.Open("in.nif", bytes);
    o.boxes = script.Records("MessageBox");
    return o;
}

// These texts are compared character by character, so the doubled quotes and the spacing around
// the file name count. The name is the one that Open() above passes in.
const char* kSizeMismatch = "File \"\"in.nif\"\" has size mismatch !";
const char* kNotNiff = "\"\"in.nif\"\" is not a valid NIFF file !";
const char* kNoMemory = "Could not allocate memory for file \"\"in.nif\"\"  !";
const char* kBadSetup = "Invalid NIFF Setup Section in file \"\"in.nif\"\" !";
const char* kBadData = "Errors in NIFF Data Section in file\"\"in.nif\"\" !";
const char* kGraphics = "File \"\"in.nif\"\" has not enough graphical data .";

TEST(NiffRead, APlainFileOpensSilently) {
    CNiffRead r;
    const Opened o = Open(r, Plain(2, 3).Build());
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(r.GetVersion(), 1);
    EXPECT_EQ(r.GetAbsoluteUnits(), 300);
    EXPECT_EQ(r.GetPageCount(), 1);
    EXPECT_EQ(r.GetSystemCount(0), 2);
    EXPECT_EQ(r.GetStaffCount(0, 1), 3);
    EXPECT_EQ(r.GetStaffLines(0, 1, 2), 5);
    // Page 1 and system 2 lie just past the last valid index; the counts answer -1 for them, not
    // 0.
    EXPECT_EQ(r.GetSystemCount(1), -1);
    EXPECT_EQ(r.GetStaffCount(0, 2), -1);
    const int c = r.OpenCursor();
    r.SelectPage(c, 0);
    r.SelectSystem(c, 1);
    r.SelectStaff(c, 2);
    // The edges of a placed staff are inclusive: 300 + 1800 - 1 = 2099 and 1000 + 80 - 1 = 1079.
    EXPECT_EQ(r.GetStaffRect(c), CRect(300, 1000, 2099, 1079));
    // The system's rectangle is the union of its staves, from the top of staff 0 at 700 to the
    // bottom of staff 2 at 1079.
    EXPECT_EQ(r.GetSystemRect(c), CRect(300, 700, 2099, 1079));
    EXPECT_EQ(r.GetStaffId(c), 2);
    EXPECT_EQ(r.GetPageSize(c), CSize(2550, 3300));
}

TEST(NiffRead, TheFormSizeDecidesTheLengthAndTrailingBytesAreIgnored) {
    // A string table of odd length makes the form's size odd: it needs one more byte.
    Niff n = Plain();
    n.strings.Add("x");
    Bytes bytes = n.Build();
    // This takes one from the low byte without a borrow. Were that byte 0 it would wrap to 0xFF,
    // and the length assertion below would stop the test.
    bytes[7] -= 1;  // the size field says one byte less: odd
    // RIFX stores its numbers with the highest byte first.
    const std::uint32_t size = (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7];
    ASSERT_EQ(size & 1, 1u);
    // An odd size field promises 8 bytes of header, the counted bytes and one padding byte, hence
    // size + 9.
    ASSERT_EQ(bytes.size(), size + 9);
    {
        CNiffRead r;
        EXPECT_EQ(Open(r, bytes).result, 1);
    }
    // Just the padding byte is gone here; every counted byte is still present, and the file is
    // refused all the same.
    Bytes shorter(bytes.begin(), bytes.end() - 1);
    {
        CNiffRead r;
        const Opened o = Open(r, shorter);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.Message(), kSizeMismatch);
    }
    Bytes longer = bytes;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    {
        CNiffRead r;
        EXPECT_EQ(Open(r, longer).result, 1);
    }
    // The largest size field asks for more than four gigabytes.
    Bytes huge = bytes;
    // The sum must not be formed in 32 bits: 0xFFFFFFFF + 9 would wrap to 8, which any real file
    // satisfies, and the damaged size would pass.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    CNiffRead r;
    EXPECT_EQ(Open(r, huge).Message(), kSizeMismatch);
}

TEST(NiffRead, OnlyNiffFormsAreRead) {
    Niff ffin = Plain();
    ffin.form = "FFIN";
    Bytes riff = Plain().Build();
    riff[3] = 'F';
    // Four ways to fail the identity check: another form type, RIFF in place of RIFX, twelve zero
    // bytes, and a file that ends before its size field. The last one shows that a short header
    // gives this message and not the size mismatch.
    const Bytes cases[] = {ffin.Build(), riff, Bytes(12, 0), Bytes{'R', 'I', 'F', 'X'}};
    for (const Bytes& bytes : cases) {
        CNiffRead r;
        const Opened o = Open(r, bytes);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.Message(), kNotNiff);
        EXPECT_EQ(o.Icon(), 0u);
    }
}

TEST(NiffRead, Versions) {
    // The whole version text is compared without regard to case: "6B" reads as 1 like "6b", while
    // "6bx" is refused although it starts with a known version. The -1 in refused rows is a filler
    // that is never compared.
    const struct {
        const char* version;
        int result;
        int read;
    } table[] = {{"6a", 1, 0}, {"6b", 1, 1}, {"6B", 1, 1}, {"6A", 1, 0}, {"6c", 0, -1}, {"6bx", 0, -1}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.version);
        Niff n = Plain();
        n.version = row.version;
        CNiffRead r;
        const Opened o = Open(r, n.Build());
        EXPECT_EQ(o.result, row.result);
        if (row.result) {
            EXPECT_EQ(r.GetVersion(), row.read);
        } else {
            EXPECT_EQ(o.Message(), "File \"\"in.nif\"\" :\nNIFF version " + std::string(row.version) +
                                       " is not supported .");
            EXPECT_EQ(o.Icon(), UINT(MB_ICONINFORMATION));
        }
    }
}

TEST(NiffRead, Units) {
    // A positive absolute value wins, even beside a standard of 0. An absolute value of 0 falls
    // back to the standard one, where 1, 2 and 3 give 300, 118 and 1 and other values are refused.
    // A negative absolute value is refused even when the standard is a known one.
    const struct {
        int standard, absolute, result, units;
    } table[] = {{1, 0, 1, 300}, {2, 0, 1, 118}, {3, 0, 1, 1},  {1, 1200, 1, 1200}, {0, 0, 0, 0},
                 {4, 0, 0, 0},   {-1, 0, 0, 0},  {1, -5, 0, 0}, {0, 300, 1, 300}};
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << row.standard << " " << row.absolute);
        Niff n = Plain();
        n.standardUnits = row.standard;
        n.absoluteUnits = row.absolute;
        CNiffRead r;
        const Opened o = Open(r, n.Build());
        EXPECT_EQ(o.result, row.result);
        if (row.result) {
            EXPECT_EQ(r.GetAbsoluteUnits(), row.units);
        } else {
            EXPECT_EQ(o.Message(), kGraphics);
            EXPECT_EQ(o.Icon(), UINT(MB_ICONINFORMATION));
        }
    }
}

TEST(NiffRead, LongPartDescriptionsWidenTheStringOffsets) {
    for (bool longForm : {false, true}) {
        Niff n = Plain();
        n.longForm = longForm;
        // The part made by Plain() was laid out before longForm was set, so it is dropped and
        // built again with the chosen offset width.
        n.parts.clear();
        n.parts.push_back(n.Part(0, "Violin", "Vl."));
        CNiffRead r;
        ASSERT_EQ(Open(r, n.Build()).result, 1);
        EXPECT_EQ(r.HasLongPartDescriptions(), longForm);
        const CNiffRead::Fixed part = r.GetFixed(r.GetPart(0));
        // Two bytes come first and four last, with two string offsets between them: 2 + 2 x 2 + 4
        // = 10 or 2 + 2 x 4 + 4 = 14.
        EXPECT_EQ(part.size, longForm ? 14u : 10u);
        EXPECT_EQ(r.GetStringAt(part, 2), "Violin");
        // The second offset follows the first directly, at byte 4 in the short form and at byte 6
        // in the long one.
        EXPECT_EQ(r.GetStringAt(part, 2 + r.OffsetWidth()), "Vl.");
    }
    // The length of "part" alone decides, whatever the version.
    Niff n = Plain();
    n.version = "6a";
    n.partLength = 14;
    n.parts.clear();
    // The flag is on just while Part() lays out its bytes and off again before Build(). The file
    // is then a short one throughout, except for this part and the length of 14 set for it in the
    // table.
    n.longForm = true;
    n.parts.push_back(n.Part(0, "Oboe", "Ob."));
    n.longForm = false;
    CNiffRead r;
    ASSERT_EQ(Open(r, n.Build()).result, 1);
    EXPECT_TRUE(r.HasLongPartDescriptions());
    EXPECT_EQ(r.GetStringAt(r.GetFixed(r.GetPart(0)), 2), "Oboe");
}

TEST(NiffRead, Strings) {
    Niff n = Plain();
    CNiffRead r;
    ASSERT_EQ(Open(r, n.Build()).result, 1);
    EXPECT_EQ(r.GetString(0), "Piano");
    EXPECT_EQ(r.GetString(6), "Pno.");
    EXPECT_EQ(r.GetString(-1), "");
    // The table holds 6 + 5 = 11 bytes, so offset 11 is the first one outside it. Negative and far
    // offsets give the empty string too.
    EXPECT_EQ(r.GetString(11), "");
    EXPECT_EQ(r.GetString(1 << 20), "");
    Niff none = Plain();
    // The part still carries its string offsets; a file without a table opens, and the lookups
    // come back empty.
    none.withStrings = false;
    CNiffRead without;
    ASSERT_EQ(Open(without, none.Build()).result, 1);
    EXPECT_EQ(without.GetString(0), "");
    // A table whose last string lacks its zero ends at the table's end.
    Niff open = Plain();
    // The three letters bring the table to 14 bytes, an even length, so no padding zero follows
    // that could end the string by chance.
    open.strings.bytes.insert(open.strings.bytes.end(), {'a', 'b', 'c'});
    CNiffRead cut;
    ASSERT_EQ(Open(cut, open.Build()).result, 1);
    EXPECT_EQ(cut.GetString(11), "abc");
}

TEST(NiffRead, StaffHeaderDefaults) {
    Niff n;
    n.parts.push_back(n.Part(0, "P", "P"));
    n.pages.push_back(
        Page(2550, 3300,
             {System({Staff(300, 300, 1800, 80, {}, -1), Staff(300, 500, 1800, 80, {}, 7, {Lines(4)})})}));
    CNiffRead r;
    ASSERT_EQ(Open(r, n.Build()).result, 1);
    EXPECT_EQ(r.GetStaffLines(0, 0, 0), 5);
    EXPECT_EQ(r.GetStaffLines(0, 0, 1), 4);
    const int c = r.OpenCursor();
    // No page or system was selected on this cursor; choosing a staff enters the first page and
    // the first system by itself.
    r.SelectStaff(c, 0);
    EXPECT_EQ(r.GetStaffId(c), -1);
    r.SelectStaff(c, CNiffRead::kNext);
    EXPECT_EQ(r.GetStaffId(c), 7);
}

// Two systems of two staves whose slices say how wide and high they are: measure starts at 0,
// 600 and 600 (so 1200 wide), at height 80.
Bytes EstimatedPage(int w, int h, bool firstPlaced) {
    // A width of 0 is what marks a staff as not placed. Only the slices of kind 1 add to the
    // estimated width; counting the one of kind 2 at 100 would give 1300 instead of 1200.
    auto staff = [&](bool placed, int y) {
        return Staff(300, y, placed ? 1800 : 0, 80,
                     {Slice(1, 0, 80), Slice(2, 100, 80), Stem({Height(70), LogPlace(1)}), Slice(1, 600, 80),
                      Slice(1, 600, 80)});
    };
    return Page(
        w, h,
        {System({staff(firstPlaced, 300), staff(true, 500)}), System({staff(true, 900), staff(true, 1100)})});
}

TEST(NiffRead, OneStaffWithoutPlacementMakesEveryStaffEstimated) {
    // margin (2000 - 1200) / 2 = 400; free 1000 - 800 - 4 x 80 = -120: no room for the gaps.
    Niff n = Plain();
    n.pages = {EstimatedPage(2000, 1000, false)};
    CNiffRead r;
    EXPECT_EQ(Open(r, n.Build()).Message(), kBadData);
    Niff tall = Plain();
    tall.pages = {EstimatedPage(2000, 2000, false)};
    CNiffRead t;
    ASSERT_EQ(Open(t, tall.Build()).result, 1);
    // margin 400, free 2000 - 800 - 320 = 880 over 4 + 2 - 2 = 4 gaps of 220.
    const int c = t.OpenCursor();
    // The margin of 400 applies above as well. The next staff follows one gap later, 480 + 220 =
    // 700, and a new system two gaps later, 780 + 440 = 1220. The last staff ends at 1600, which
    // leaves 400 below. Estimated edges are plain sums, 400 + 1200 = 1600, without the 1 that
    // placed staves take off.
    const CRect expected[] = {CRect(400, 400, 1600, 480), CRect(400, 700, 1600, 780),
                              CRect(400, 1220, 1600, 1300), CRect(400, 1520, 1600, 1600)};
    int k = 0;
    for (int s = 0; s < 2; ++s)
        for (int f = 0; f < 2; ++f) {
            t.SelectSystem(c, s);
            t.SelectStaff(c, f);
            EXPECT_EQ(t.GetStaffRect(c), expected[k++]) << s << " " << f;
        }
    t.SelectSystem(c, 1);
    EXPECT_EQ(t.GetSystemRect(c), CRect(400, 1220, 1600, 1600));
}

TEST(NiffRead, EstimatedGeometryFailures) {
    // Measures that exist but do not fit give the data message: the narrow page has a margin of
    // (1000 - 1200) / 2 = -100, the low one a free height of 200 - 800 - 320 = -920. A missing
    // placement or stem height gives the graphics message. Those two rows also have a single
    // staff, so the missing value is found before the gaps are counted.
    const struct {
        const char* what;
        Bytes page;
        const char* message;
    } table[] = {
        // One system of one staff: no gap to share out.
        {"one staff", Page(2000, 2000, {System({Staff(0, 0, 0, 0, {Slice(1, 600, 80)})})}), kBadData},
        {"narrow page", EstimatedPage(1000, 3000, false), kBadData},
        {"low page", EstimatedPage(2000, 200, false), kBadData},
        {"no measure start",
         Page(2000, 2000, {System({Staff(0, 0, 0, 0, {Slice(2, 6, 80)}), Staff(0, 0, 0, 0, {})})}), kBadData},
        {"slice without placement",
         Page(2000, 2000, {System({Staff(0, 0, 0, 0, {Chunk("tmsl", Cat({U8(1), U16(0), U16(1)}))})})}),
         kGraphics},
        {"stem without height",
         Page(2000, 2000, {System({Staff(0, 0, 0, 0, {Slice(1, 600, 80), Stem({LogPlace(1)})})})}),
         kGraphics},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        Niff n = Plain();
        n.pages = {row.page};
        CNiffRead r;
        EXPECT_EQ(Open(r, n.Build()).Message(), row.message);
    }
}

TEST(NiffRead, PagesThatDoNotHoldTheirSystemsAreTurnedOrLengthened) {
    for (bool square : {true, false}) {
        Niff n = Plain();
        // The lowest staff ends at 1950 + 90 - 1 = 2039, below both page heights. The 2000 x 1800
        // page gets its sides swapped and is not lengthened as well. Turning a square changes
        // nothing, so that page grows to 2039 + 178 + 1 = 2218.
        const int w = 2000, h = square ? 2000 : 1800;
        n.pages = {Page(w, h,
                        {System({Staff(100, 1200, 1500, 80, {}), Staff(100, 1500, 1500, 80, {}),
                                 Staff(100, 1950, 1500, 90, {})})})};
        CNiffRead r;
        ASSERT_EQ(Open(r, n.Build()).result, 1);
        const int c = r.OpenCursor();
        r.SelectPage(c, 0);
        // The union's bottom is 2039; the last staff is 89 high.
        EXPECT_EQ(r.GetPageSize(c), square ? CSize(2000, 2039 + 2 * 89 + 1) : CSize(1800, 2000));
    }
}

TEST(NiffRead, AnEmptyDataSectionCannotBeIndexed) {
    // Each case leaves one level without entries: no page, a page without systems, a system
    // without staves. The refusal uses the memory message and the error icon.
    const std::vector<Bytes> cases[] = {
        {},
        {Page(2550, 3300, {})},
        {Page(2550, 3300, {System({})})},
    };
    for (const auto& pages : cases) {
        Niff n = Plain();
        n.pages = pages;
        CNiffRead r;
        const Opened o = Open(r, n.Build());
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.Message(), kNoMemory);
        EXPECT_EQ(o.Icon(), UINT(MB_ICONERROR));
    }
}

TEST(NiffRead, TheSetupSectionNeedsItsChunks) {
    Niff noParts = Plain();
    noParts.parts.clear();
    Niff noTable = Plain();
    noTable.withLengthTable = false;
    Niff pageFirst = Plain();
    for (const Niff* n : {&noParts, &noTable}) {
        CNiffRead r;
        EXPECT_EQ(Open(r, n->Build()).Message(), kBadSetup);
    }
    // The data list first, the setup list second.
    const Bytes swapped = Form("NIFF", List("data", pageFirst.pages), pageFirst.Setup());
    CNiffRead r;
    EXPECT_EQ(Open(r, swapped).Message(), kBadSetup);
    // A page header that is not the first chunk of its page.
    Niff late = Plain();
    late.pages = {List("page", {RawChunk("syhd", {}), System({Staff(0, 0, 10, 10, {})})})};
    CNiffRead l;
    EXPECT_EQ(Open(l, late.Build()).Message(), kBadData);
    // A page header without its size.
    Niff sizeless = Plain();
    // The header has a width but no height. A missing measure counts as lacking graphics, not as
    // an error in the data section.
    sizeless.pages = {List("page", {Chunk("pghd", {}, {Width(100)}), System({Staff(0, 0, 10, 10, {})})})};
    CNiffRead s;
    EXPECT_EQ(Open(s, sizeless.Build()).Message(), kGraphics);
}

// Every chunk size of the file made larger, one at a time: a chunk that runs past its parent is
// refused with a message, never read beyond the image.
TEST(NiffRead, ChunksThatRunPastTheirParentsAreRefused) {
    Niff n = Plain(2, 2);
    n.info = {RawChunk("INAM", Text("Title"))};
    const Bytes good = n.Build();
    int refused = 0;
    // Offset 12 is the first one behind "RIFX", the size and the form type; the bound keeps a
    // whole eight-byte header inside the file.
    for (std::size_t at = 12; at + 8 <= good.size(); ++at) {
        // Only where a chunk header stands: four letters and a size that fits.
        bool letters = true;
        // This is a guess at headers and also matches plain text such as titles or list types.
        // Damage there may leave a file that still opens, so the loop does not demand a refusal at
        // each match.
        for (int i = 0; i < 4; ++i) letters = letters && (std::isalnum(good[at + i]) || good[at + i] == ' ');
        if (!letters) continue;
        Bytes bad = good;
        // Byte 4 of a header is the highest byte of the size, so the chunk now claims at least
        // 0x7F000000 bytes, far more than the file has.
        bad[at + 4] = 0x7F;
        CNiffRead r;
        const Opened o = Open(r, bad);
        if (o.result == 0) {
            ++refused;
            EXPECT_FALSE(o.Message().empty());
        }
    }
    // Without this count the test would pass even if no header was ever hit or refused.
    EXPECT_GT(refused, 10);
}

TEST(NiffRead, TruncatedFilesEndInAMessage) {
    const Bytes good = Plain(2, 2).Build();
    // An odd step makes the cuts fall on even and odd offsets alike, starting with the empty file,
    // and the bound keeps the whole file out. Which message appears depends on the cut, so just
    // one box is required.
    for (std::size_t n = 0; n < good.size(); n += 7) {
        Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        CNiffRead r;
        const Opened o = Open(r, cut);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.boxes.size(), 1u);
    }
}

TEST(NiffRead, TagsAndFixedPartsStayInsideTheirChunk) {
    Niff n = Plain();
    // A note whose fixed part is cut short and whose last tag claims more bytes than there are.
    const Bytes brokenTag = Cat({U8(18), U8(9), U16(5)});
    n.pages = {Page(2550, 3300,
                    {System({Staff(300, 300, 1800, 80,
                                   {Slice(1, 0, 80), RawChunk("note", Cat({U8(4)})),
                                    RawChunk("stem", Cat({Height(5), brokenTag})),
                                    RawChunk("rest", Cat({U8(4), U8(1), U16(1), U16(4), Voice(3)}))})})})};
    CNiffRead r;
    ASSERT_EQ(Open(r, n.Build()).result, 1);
    const int c = r.OpenCursor();
    // Step 0 starts over at the first object behind the staff header, step 1 goes on to the next
    // one, and kNone marks the end. The checks below therefore depend on the order of these calls.
    const CNiffRead::Ref slice = r.NextObject(c, 0);
    EXPECT_EQ(r.ChunkId(slice), MakeTypeTag("tmsl"));
    const CNiffRead::Ref note = r.NextObject(c, 1);
    const CNiffRead::Fixed fixed = r.GetFixed(note);
    // The fixed part is cut to what the chunk holds, one byte here, and reads beyond it yield 0.
    EXPECT_EQ(fixed.size, 1u);
    EXPECT_EQ(fixed.U8(0), 4u);
    EXPECT_EQ(fixed.U8(1), 0u);
    EXPECT_EQ(r.NextTag(note, CNiffRead::kNone), CNiffRead::kNone);
    const CNiffRead::Ref stem = r.NextObject(c, 1);
    // Height is tag 17 and stands before the broken tag, so it is still found. The tag that
    // overruns ends the search instead of being returned.
    EXPECT_NE(r.FindTag(stem, 17), CNiffRead::kNone);
    EXPECT_EQ(r.FindTag(stem, 18), CNiffRead::kNone);
    const CNiffRead::Ref rest = r.NextObject(c, 1);
    // The rest's fixed part is 1 + 1 + 2 + 2 = 6 bytes; the search has to skip exactly these to
    // meet the voice tag, 47.
    EXPECT_EQ(r.TagS16(r.FindTag(rest, 47)), 3);
    EXPECT_EQ(r.NextObject(c, 1), CNiffRead::kNone);
    // Walking again from behind the staff header.
    EXPECT_EQ(r.NextObject(c, 0), slice);
}

TEST(NiffRead, Cursors) {
    CNiffRead r;
    ASSERT_EQ(Open(r, Plain(3, 2).Build()).result, 1);
    int slots[8];
    for (int& s : slots) s = r.OpenCursor();
    EXPECT_EQ(slots[7], 7);
    // All eight slots are taken, so neither opening nor cloning finds a free one and both answer
    // -3. Using a slot that is closed or out of range answers -2.
    EXPECT_EQ(r.OpenCursor(), -3);
    EXPECT_EQ(r.CloneCursor(0), -3);
    EXPECT_EQ(r.CloseCursor(3), 0);
    EXPECT_EQ(r.CloseCursor(3), -2);
    const int c = r.OpenCursor();
    EXPECT_EQ(c, 3);
    // A fresh cursor's next system is the first system of page 0.
    EXPECT_EQ(r.SelectSystem(c, CNiffRead::kNext), 0);
    EXPECT_EQ(r.GetPageIndex(c), 0);
    EXPECT_EQ(r.SelectSystem(c, CNiffRead::kLast), 2);
    // Stepping past the end answers -1 and leaves the cursor on system 2, while an explicit index
    // out of range answers -4.
    EXPECT_EQ(r.SelectSystem(c, CNiffRead::kNext), -1);
    EXPECT_EQ(r.GetSystemIndex(c), 2);
    EXPECT_EQ(r.SelectSystem(c, 3), -4);
    // With no staff chosen yet, going back starts from the end and lands on the last of the two
    // staves.
    EXPECT_EQ(r.SelectStaff(c, CNiffRead::kPrevious), 1);
    // The current index comes back without resetting the level below.
    EXPECT_EQ(r.SelectSystem(c, 2), 2);
    EXPECT_EQ(r.GetStaffIndex(c), 1);
    // The slots are full again, so one must be freed before the clone can be made; the clone then
    // takes that slot.
    EXPECT_EQ(r.CloseCursor(5), 0);
    const int clone = r.CloneCursor(c);
    EXPECT_EQ(clone, 5);
    EXPECT_EQ(r.GetStaffIndex(clone), 1);
    // A change of system clears the staff, but only in the clone: the copy has its own position
    // and c stays on system 2.
    EXPECT_EQ(r.SelectSystem(clone, 0), 0);
    EXPECT_EQ(r.GetStaffIndex(clone), -1);
    EXPECT_EQ(r.GetSystemIndex(c), 2);
    // A reset clears the levels below too. The next staff step then enters system 0 by itself.
    EXPECT_EQ(r.SelectPage(c, CNiffRead::kReset), -1);
    EXPECT_EQ(r.GetSystemIndex(c), -1);
    EXPECT_EQ(r.SelectStaff(c, CNiffRead::kNext), 0);
    EXPECT_EQ(r.GetSystemIndex(c), 0);
    EXPECT_EQ(r.SelectPage(9, 0), -2);
}

TEST(NiffRead, TheImageAndIndexesAreReadOnlyAndReleased) {
    const std::size_t before = ly::VirtualBlockCount();
    {
        CNiffRead r;
        ASSERT_EQ(Open(r, Plain().Build()).result, 1);
        // An open file holds four blocks of virtual memory; the inner scope ends the reader so
        // that their release can be counted.
        EXPECT_EQ(ly::VirtualBlockCount(), before + 4);
        const std::uint8_t* data = r.ChunkData(r.GetPart(0));
        // The cast gets past the compiler, so it is the memory protection that has to stop the
        // write. The write happens in the death test's child process, and the block count here is
        // not disturbed.
        EXPECT_DEATH(const_cast<std::uint8_t*>(data)[0] = 1, "");
    }
    EXPECT_EQ(ly::VirtualBlockCount(), before);
    ly::ScopedVirtualAllocFailure fail(0);
    CNiffRead r;
    EXPECT_EQ(Open(r, Plain().Build()).Message(), kNoMemory);
    // A failed Open() must leave no block behind either.
    EXPECT_EQ(ly::VirtualBlockCount(), before);
}

TEST(NiffRead, AFileThatCannotBeOpenedIsReported) {
    lytest::TempDir dir;
    ly::ScriptedInteractions script;
    CNiffRead r;
    EXPECT_EQ(r.Open((dir / "missing.nif").string()), 0);
    // This one is fatal because the next line indexes the first record.
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_NE(script.Records("MessageBox")[0].text.find("missing.nif"), std::string::npos);
    const Niff n = Plain();
    n.Write(dir / "good.nif");
    // The same reader is used again, so a failed Open() must leave it ready for another file.
    EXPECT_EQ(r.Open((dir / "good.nif").string()), 1);
}

}  // namespace niff_read_test
