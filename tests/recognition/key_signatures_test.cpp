// Key signatures on engraved pages: the fifteen major keys after treble and bass clefs, key
// changes inside a stave (with and without cancelling naturals), and keys reaching the score
// that the recogniser saves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "platform/gdi.h"
#include "recognition/locate/loc_container.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace key_signatures_test {

namespace fs = std::filesystem;

// These tests run the recogniser's clef, key, clef-change and time searches on engraved or drawn
// pages and compare the codes left in its signature slots. A fixture loads a page, finds its
// staves and barlines, and lends the recogniser slot and chord storage that the fixture itself
// owns. The opening clef and key of a stave go into slot 0 first; then the bars are prepared and
// their note columns traced, and only then are key changes sought. In a key code 0x100 stands for
// sharps and 0x200 for flats, with the count in the low byte; 0 means no key, and a negative
// number counts naturals standing alone. The last test instead runs the separate recogniser
// program and reads the score it saves.
fs::path LilyDir() { return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily"; }

// One page of an engraved fixture with its staves and barlines found, and the symbol stage's
// signature slots and chord buffers as it clears them for a page.
struct Fixture {
    // A file that does not open leaves both pages and ink null, while an index past the last page
    // leaves pages set and ink null. In both cases page stays null, so ok() is false and the
    // destructor has nothing to undo.
    Fixture(const std::string& name, int pageIndex) {
        int code = 0;
        pages.reset(ly::OpenImageFileBilevel((LilyDir() / name).string(), false, &code));
        // The index is checked here so that a caller can count upwards until ink stays null, as
        // the fifteen-key test does to reach the end of a file.
        if (!pages || pageIndex >= ly::GetImageCount(pages.get())) return;
        Prepare(ly::GetImageAt(pages.get(), pageIndex));
    }
    // A page the test drew (it stays the caller's).
    explicit Fixture(const ly::RasterImage* drawn) { Prepare(drawn); }
    // The order matters: the staves are found while StaffPage is built, the barlines need those
    // staves, and the buffers are attached last. When no result comes back the function stops
    // before attaching anything, and ok() reports it.
    void Prepare(const ly::RasterImage* inkPage) {
        ink = inkPage;
        page = std::make_unique<lytest::StaffPage>(ink);
        if (!page->result()) return;
        page->recognizer().GetBarlines();
        SignStageBuffers& buffers = page->recognizer().SignBuffers();
        // The vector must reach its final size before data() is taken, because the recogniser
        // keeps the raw pointer. Growing slots later would leave that pointer dangling.
        slots.resize(40);
        buffers.slots = slots.data();
        buffers.slotCount = static_cast<int>(slots.size());
        // Ten zeroed buffers of 32000 16-bit values, 64000 bytes each. Like slots, neither the
        // outer nor the inner vectors may be resized once their addresses are handed over below.
        chords.assign(10, std::vector<std::int16_t>(8 * 4000, 0));
        // The recogniser takes byte pointers, but the storage is made of 16-bit values, so it is
        // aligned for 16-bit access. The first two values of each buffer start at 4 and the rest
        // at 0.
        for (int k = 0; k < 10; ++k) {
            buffers.chord[k] = reinterpret_cast<std::uint8_t*>(chords[static_cast<std::size_t>(k)].data());
            chords[static_cast<std::size_t>(k)][0] = chords[static_cast<std::size_t>(k)][1] = 4;
        }
    }
    // Members are destroyed in reverse order of declaration, so chords and slots go before page
    // and the recogniser inside it. Taking the pointers back here keeps the recogniser from
    // holding addresses of freed storage while it is torn down.
    ~Fixture() {
        if (!page) return;
        SignStageBuffers& buffers = page->recognizer().SignBuffers();
        buffers.slots = nullptr;
        buffers.slotCount = 0;
        // This walks the recogniser's whole pointer array, so it needs no change if Prepare fills
        // a different number of entries.
        for (auto& chord : buffers.chord) chord = nullptr;
    }
    // Has to be true before recognizer() or OpeningKey() is used, since both go through page
    // without checking it.
    bool ok() const { return page && page->result(); }
    CPageRecognizer& recognizer() { return page->recognizer(); }
    // The opening clef and key of STAVE as the sequencer finds them: the key code.
    int OpeningKey(int s, KeySignatureParts* parts) {
        // The key search is given only the stave, the clef kind and the parts, so the clef's box
        // reaches it through slot 0: entry 0 of the stave's key record holds the clef, and the
        // accidentals follow from entry 1. The clef must therefore be stored before
        // RecognizeKeySignature is called. Starting the box at zeros gives that entry defined
        // values even if the clef search leaves the box alone.
        RECT box{0, 0, 0, 0};
        const int kind = recognizer().RecognizeClef(&box, s);
        slots[0].clefs[s] = static_cast<std::int16_t>(kind);
        MakeRect16(&slots[0].keyRecords[s].entries[0], box.left, box.top, box.right, box.bottom);
        return recognizer().RecognizeKeySignature(s, kind, parts);
    }

    // An opening barline at STAVE's start, as the system layout puts it there.
    void AddOpeningBarline(int s) {
        // Returns nothing because ASSERT_TRUE can only be used in a void function. A failure
        // leaves this function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
        // as well.
        CPageRecognizer& r = recognizer();
        BarlineList& list = *r.BarlinesOf(s);
        const int start = r.Staves()->staves[s].startX;
        // The new record goes to index 1 because record 0 is a header: its right field is read
        // elsewhere as the index of the first bar. Top and bottom are copied from the barline that
        // stood at index 1 before the insertion, since the arguments are evaluated first. The
        // record is one Unit() wide, starting at the stave's first column.
        ASSERT_TRUE(
            list.Insert(1, BarlineRecord{std::int16_t(start), list[1].top, std::int16_t(start + r.Unit()),
                                         list[1].bottom, kBarOpening}));
        list.BottomEnds() = 1;
    }

    // The key codes of STAVE's first BARS bars as the sequencer finds them, the opening key's item
    // added as it adds it, into CODES.
    void KeysOfBars(int s, int bars, std::vector<int>* codes) {
        // Runs the stages in the order they depend on each other: opening barline, opening clef
        // and key, the key's item, the note columns of the bars, then the key changes. If the
        // barline cannot be inserted, the function returns with CODES untouched, so callers must
        // test HasFatalFailure() before using the result.
        CPageRecognizer& r = recognizer();
        ASSERT_NO_FATAL_FAILURE(AddOpeningBarline(s));
        KeySignatureParts parts;
        const int opening = OpeningKey(s, &parts);
        // A stave in C has no accidentals to file, so no item is added for it. The count of empty
        // items in the key-change test relies on this: an item without parts can then only come
        // from a change.
        if (opening != 0)
            r.Container().KeySignatures().AddItemWithParts(s, parts.value, parts.count, parts.parts);
        // Starts at the index kept in the header record, not at 1, and stops at the first bar that
        // cannot be prepared or at the list's capacity. PrepareBarSymbols selects the bar that
        // TraceNoteColumn then works on, so the two calls must stay paired.
        for (int a = r.BarlinesOf(s)->records[0].right;
             a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
            r.TraceNoteColumn(s);
        // Called once for the stave, after the loop, and it fills the slots of the bars after the
        // first; slot 0 already holds the opening key.
        r.RecognizeKeyChange(s);
        codes->clear();
        // Slot k belongs to bar k, counted from 0 at the stave's start. BARS may not exceed the
        // forty slots made in Prepare.
        for (int k = 0; k < bars; ++k) codes->push_back(slots[static_cast<std::size_t>(k)].keys[s]);
    }

    // Declared before page so that it is destroyed after it: ink points into this list, and page
    // was built on ink. For a drawn page it stays empty and the caller has to keep the image
    // alive.
    imgtest::ListPtr pages;
    const ly::RasterImage* ink = nullptr;
    std::unique_ptr<lytest::StaffPage> page;
    std::vector<SignatureSlot> slots;
    // One inner vector for each chord pointer. Only the inner storage is handed out, and it stays
    // put as long as the vectors are not reassigned.
    std::vector<std::vector<std::int16_t>> chords;
};

// The page's WIDTH x HEIGHT from (X0, Y0) with BOXES framed (red), into the test output folder.
void SavePicture(const Fixture& fixture, const std::vector<Rect16>& boxes, const std::string& name, int x0,
                 int y0, int width, int height) {
    // The pictures are for looking at and decide nothing about recognition, though a picture that
    // cannot be made or saved still fails the test. The function is void because it uses
    // ASSERT_TRUE, and such a failure does not stop the calling test.
    const ly::RasterImage* ink = fixture.ink;
    // The size is cut to what remains of the page right of X0 and below Y0, so callers may ask for
    // more than there is. The corner itself must lie on the page, or the size would turn negative.
    const int w = std::min(width, ly::GetImageWidth(ink) - x0),
              h = std::min(height, ly::GetImageHeight(ink) - y0);
    // One 32-bit value per pixel, row after row from the top, so the pixel at column x of row y
    // has index y * w + x.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Ink is drawn as dark grey instead of black so that the red frames stand out where
            // they touch it.
            const std::uint32_t grey = lytest::InkAt(ink, x0 + x, y0 + y) ? 60 : 255;
            // The top byte is opaque alpha and the same grey fills the three colour bytes: ink at
            // 60 gives 0xFF3C3C3C and paper at 255 gives 0xFFFFFFFF.
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    for (const Rect16& b : boxes) {
        // Takes page coordinates and shifts them into the crop. Points outside are dropped, so a
        // box that lies partly or wholly beyond the crop needs no test of its own.
        auto plot = [&](int x, int y) {
            x -= x0, y -= y0;
            if (x >= 0 && x < w && y >= 0 && y < h) pixels[static_cast<std::size_t>(y) * w + x] = 0xFFE00000u;
        };
        // The frame runs along left - 1, top - 1, right and bottom. With right and bottom
        // exclusive, that is one pixel outside the box: a box from column 10 to 14 covers columns
        // 10 to 13 and is framed at 9 and 14, leaving its ink visible.
        for (int x = b.left - 1; x <= b.right; ++x) plot(x, b.top - 1), plot(x, b.bottom);
        for (int y = b.top - 1; y <= b.bottom; ++y) plot(b.left - 1, y), plot(b.right, y);
    }
    CBitmap bitmap;
    // The pixel vector is handed over as one plane of 32 bits, which needs its rows packed without
    // padding, as they are here.
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

// The codes of all staves are gathered across the pages of a file in reading order and compared as
// one list. A stave that is missed or found twice therefore fails the test too, because it shifts
// or lengthens the list.
TEST(KeySignatures, TheFifteenMajorKeysGiveTheirCountAndKind) {
    // C, then G to C sharp (one to seven sharps), then F to C flat (one to seven flats)
    std::vector<int> expected = {0};
    // The kind and the count share one number: three sharps are 0x100 | 3 = 0x103, and seven flats
    // are 0x207. With the leading 0 for C this makes fifteen entries.
    for (int n = 1; n <= 7; ++n) expected.push_back(0x100 | n);
    for (int n = 1; n <= 7; ++n) expected.push_back(0x200 | n);
    for (const char* file : {"keys-treble.tif", "keys-bass.tif"}) {
        std::vector<int> codes;
        // The loop has no upper bound because the page count is not known here; it ends at the
        // first index for which the fixture has no ink. If the file does not open, it ends at once
        // with no codes, and the comparison with the expected list fails.
        for (int pageIndex = 0;; ++pageIndex) {
            Fixture fixture(file, pageIndex);
            // Only a page that does not exist ends the loop quietly. One that exists but yields no
            // staves passes this line and fails the assertion after it.
            if (!fixture.pages || !fixture.ink) break;
            ASSERT_TRUE(fixture.ok()) << file << " page " << pageIndex;
            std::vector<Rect16> boxes;
            for (int s = 0; s < fixture.page->count(); ++s) {
                KeySignatureParts parts;
                const int code = fixture.OpeningKey(s, &parts);
                codes.push_back(code);
                // The search both returns the code and stores it in slot 0. The later stages read
                // the slot, so the two have to agree.
                EXPECT_EQ(fixture.slots[0].keys[s], code);
                // C major has no accidentals, so there are no parts to compare and nothing to
                // frame.
                if (code == 0) continue;
                // the accidentals left to right, each in the stave's key record too
                EXPECT_EQ(parts.count, code & 0xFF);
                // The parts carry the kind in a separate value, zero for sharps and nonzero for
                // flats, which must match the 0x200 bit of the code.
                EXPECT_EQ(parts.value != 0, (code & 0x200) != 0);
                for (int i = 0; i < parts.count; ++i) {
                    boxes.push_back(parts.parts[i]);
                    // The index is one higher in the key record because entry 0 is the clef's box:
                    // the first accidental, parts[0], is entry 1.
                    EXPECT_EQ(fixture.slots[0].keyRecords[s].entries[i + 1].left, parts.parts[i].left);
                    // Strictly greater, so one accidental reported twice at the same place fails
                    // as well as a wrong order.
                    if (i > 0) EXPECT_GT(parts.parts[i].left, parts.parts[i - 1].left) << s << " " << i;
                }
            }
            // Two pictures are saved for each page: the left strip over the full height, where the
            // clefs and keys stand, and a small crop near the top. The name combines the file's
            // stem and the page index, so treble and bass pages do not overwrite each other.
            SavePicture(fixture, boxes,
                        "keys-" + fs::path(file).stem().string() + "-" + std::to_string(pageIndex) + ".png",
                        0, 0, 700, 3508);
            SavePicture(
                fixture, boxes,
                "keys-" + fs::path(file).stem().string() + "-" + std::to_string(pageIndex) + "-top.png", 100,
                60, 320, 260);
        }
        // Compared for each file separately, so a fault under one clef is reported with its file
        // name and the other file is still checked.
        EXPECT_EQ(codes, expected) << file;
    }
}

// Six flats after a treble clef on a page turned by a degree and turned back in place, drawn pixel
// for pixel from a song's page (the clef left out, its box set where it ended): the stems of the
// second and the sixth flat have a ragged column on their left, and all six flats are read.
TEST(KeySignatures, FlatsWithRaggedStemsOnATurnedBackPageAreAllRead) {
    // Declared before the fixture below, which only borrows the image, so that the drawing
    // outlives it.
    lytest::SyntheticPage drawn(2480, 400);
    // the lines as they run into the crop, three rows each
    const int lineTops[5] = {97, 113, 130, 147, 163};
    // The crop's top-left corner on the page. It is used both for clearing and for drawing; the
    // two must cover the same rectangle, from (208, 76) to (336, 167).
    const int left = 208, top = 76;
    // The tops lie 16, 17, 17 and 16 rows apart, the slightly uneven spacing of a real page. Drawn
    // from 100 to 2300, the lines are long enough to be found as a stave although the crop covers
    // only 128 columns of them.
    for (const int y : lineTops) drawn.FillRect(100, y, 2300, y + 3);
    // The solid lines are wiped inside the crop first, because the rows drawn next bring their own
    // pieces of them. Those pieces have gaps, and a solid line left beneath would fill the gaps
    // in.
    drawn.EraseRect(left, top, left + 128, top + 91);
    // A row is written as two adjacent string literals, which the language joins into one string
    // of 128 columns. The comma belongs after the second literal only; one after the first would
    // split the row in two and push everything below it down. The line pieces must also meet the
    // lines outside: the first line's top, 97, is row 97 - 76 = 21, counted from 0.
    drawn.DrawRows(left, top,
                   {
                       "....................................................................................."
                       "...........................................",
                       "...................................##................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###................................................"
                       "...........................................",
                       "..................................###...............................##..............."
                       "...........................................",
                       "..................................###..............................###..............."
                       "...........................................",
                       "..................................###..............................###..............."
                       "...........................................",
                       "..................................###..............................###..............."
                       "...........................................",
                       "..................................###..............................###..............."
                       "...........................................",
                       "..................................###..............................###..............."
                       "...........................................",
                       "..................................###..............................###..............."
                       "...........................................",
                       "..................................###..............................###..............."
                       "..............#............................",
                       "..................................###..............................###..............."
                       "...............###.........................",
                       "..................................###..............................###..............."
                       "...............###.........................",
                       ".............................###########...........................###..............."
                       ".#################.........................",
                       "#####################################################################################"
                       "###########################################",
                       "#####################################################################################"
                       "###########################################",
                       "#############################.....###################################################"
                       "#..............############################",
                       "..................................#####.#########..................###..............."
                       "...............###.........................",
                       "..................................####......#####..................###..............."
                       "...............###.........................",
                       "..................................####......#####..................###..............."
                       "...............###.........................",
                       "..................##..............####......#####..................###..............."
                       "...............###.........................",
                       "..................###..............###.......#####..................###.............."
                       "...............###.........................",
                       "..................###..............###.......#####..................###....#####....."
                       "................###........................",
                       "..................###..............###.......####...................###..########...."
                       "................###........................",
                       "..................###..............###.......####...................##############..."
                       "................###........................",
                       "..................###..............###......####....................##############..."
                       "................###........................",
                       "..................###..............###.....####.....................#####.....#####.."
                       "................###........................",
                       "..................###..............###.....####.....................####......#####.."
                       "................###........................",
                       "..................###..............###....####......##..............###.......#####.."
                       "................###........................",
                       "..................###........#################.....###.............####.......#####.."
                       ".##############.###........................",
                       "#####################################################################################"
                       "###########################################",
                       "#####################################################################################"
                       "###########################################",
                       "#############################......####.#############################################"
                       "#..............############################",
                       "..................###..............###.............###..............###.....#####...."
                       "................###############............",
                       "..................###..............................###..............###.....####....."
                       "................#####.....#####............",
                       "..................###..............................###..............###.....####....."
                       "................####......#####............",
                       "..................###..............................###..............###....####......"
                       "##..............###.......#####............",
                       "..................###..............................###..............###..#####......#"
                       "##..............###.......#####............",
                       "..................###..............................###..............########........#"
                       "##..............###.......#####............",
                       "..................###....######....................###..............#######.........#"
                       "##..............###.......####.............",
                       "..................###..#########...................###..............######..........#"
                       "##..............###.......####.............",
                       "..................##############...................###..............####............#"
                       "##..............###......####..............",
                       "..................###############..................###..............###.............#"
                       "##..............###.....####...............",
                       "..................#####.....#####..................###..............................#"
                       "##..............###.....####...............",
                       "..................####......#####..................###..............................#"
                       "##..............###....####................",
                       "..................###.......#####..................###..............................#"
                       "##..............###..#####.................",
                       "..................###.......############...........###..............................#"
                       "###############.#########..................",
                       "#####################################################################################"
                       "###########################################",
                       "#####################################################################################"
                       "###########################################",
                       "###############################.........#############################################"
                       "##.............############################",
                       "..................###.....####.....................###############..................#"
                       "##..............###........................",
                       "..................###.....####.....................#####.....#####..................#"
                       "##.........................................",
                       "..................###.....###......................####......#####..................#"
                       "##.........................................",
                       "..................###...#####......................###.......#####..................#"
                       "##.........................................",
                       ".................###..#####........................###.......#####..................#"
                       "##....#####................................",
                       ".................########.........................###.......#####..................##"
                       "#..########................................",
                       ".................######...........................###.......####...................##"
                       "############...............................",
                       ".................######...........................###.......####...................##"
                       "############...............................",
                       ".................####.............................###......####....................##"
                       "###.....#####..............................",
                       ".................###..............................###.....####.....................##"
                       "##......#####..............................",
                       "..................................................###.....###......................##"
                       "#.......#####..............................",
                       "..................................................###....####......................##"
                       "#.......#####..............................",
                       "..................................................###..#####.......................##"
                       "#.......#####..............................",
                       "............................############..........#########........................##"
                       "###############............................",
                       "#####################################################################################"
                       "###########################################",
                       "#####################################################################################"
                       "###########################################",
                       "############################............#############################################"
                       "#.....####.....############################",
                       "..................................................###..............................##"
                       "#.....####.................................",
                       "...................................................................................##"
                       "#....####..................................",
                       "...................................................................................##"
                       "#..#####...................................",
                       "...................................................................................##"
                       "######.....................................",
                       "..................................................................................###"
                       "####.......................................",
                       "..................................................................................###"
                       "###........................................",
                       "..................................................................................###"
                       "#..........................................",
                       "..................................................................................###"
                       "...........................................",
                       "..................................................................................###"
                       "...........................................",
                       "....................................................................................."
                       "...........................................",
                       "....................................................................................."
                       "...........................................",
                       "...............................................#....................................."
                       "...........................................",
                       "............................###########........##...................................."
                       "##############.............................",
                       "#####################################################################################"
                       "###########################################",
                       "#####################################################################################"
                       "###########################################",
                       "############################...........##############################################"
                       "..............#############################",
                       "....................................................................................."
                       "...........................................",
                   });
    // Uses the constructor for drawn pages, so pages stays empty and ok() depends on the stave
    // search alone.
    Fixture fixture(drawn.image());
    ASSERT_TRUE(fixture.ok());
    ASSERT_EQ(fixture.page->count(), 1);
    // the treble clef ended just left of the crop
    fixture.slots[0].clefs[0] = 1;
    // OpeningKey() cannot be used here because the drawing has no clef to find, so the two things
    // it would store are set by hand: the clef kind above and the clef's box in entry 0. The box
    // ends at column 206, two columns left of the crop at 208, which puts the first flat to its
    // right.
    MakeRect16(&fixture.slots[0].keyRecords[0].entries[0], 164, 98, 206, 164);
    KeySignatureParts parts;
    // 0x200 for flats with 6 in the low byte. The kind passed in is the same 1 that was stored in
    // the slot, as OpeningKey() would do it.
    EXPECT_EQ(fixture.recognizer().RecognizeKeySignature(0, 1, &parts), 0x206);
    EXPECT_EQ(parts.count, 6);
}

// Digits stand where a key's first accidental would, directly right of the clef, so they are the
// nearest thing to be mistaken for one. The page is used with its opening clefs only; no bars are
// prepared.
TEST(KeySignatures, TimeDigitsRightAfterAClefAreNoKeyAccidentals) {
    // a treble stave in C opening with 2/4 digits
    Fixture fixture("times.tif", 0);
    // Both assertions guard the loop: without a single stave it would run zero times and the test
    // would pass without checking anything.
    ASSERT_TRUE(fixture.ok());
    ASSERT_GE(fixture.page->count(), 1);
    for (int s = 0; s < fixture.page->count(); ++s) {
        KeySignatureParts parts;
        EXPECT_EQ(fixture.OpeningKey(s, &parts), 0) << s;
        // The slot is checked besides the returned code, because a key left there would be taken
        // up by later stages even if the call itself returned 0.
        EXPECT_EQ(fixture.slots[0].keys[s], 0) << s;
    }
}

// Follows two staves over four bars each and checks three results of one run: the codes in the
// slots, the items filed for the saved score, and the naturals put in the trash container.
TEST(KeySignatures, KeyChangesNeedTheirNaturalsAndNaturalsAloneCancelTheKey) {
    Fixture fixture("key-changes.tif", 0);
    ASSERT_TRUE(fixture.ok());
    ASSERT_EQ(fixture.page->count(), 2);
    CPageRecognizer& r = fixture.recognizer();
    std::vector<std::vector<int>> keys(2);
    std::vector<Rect16> boxes;
    for (int s = 0; s < 2; ++s) {
        // Slot k is shared by the staves and holds one key for each, so running the second stave
        // does not overwrite the first one's codes.
        fixture.KeysOfBars(s, 4, &keys[static_cast<std::size_t>(s)]);
        // An assertion that fails inside KeysOfBars only leaves that function, so the test has to
        // stop itself before it compares codes that were never filled in.
        if (HasFatalFailure()) return;
    }
    // line 1: D major, A major (more sharps), C major by three naturals alone, E-flat major;
    // line 2: G major, F major without naturals (refused), E major (more sharps), A major (fewer,
    // its D sharp cancelled first)
    const std::vector<std::vector<int>> expected = {
        {0x102, 0x103, -3, 0x203},
        {0x101, 0, 0x104, 0x103},
    };
    EXPECT_EQ(keys, expected);
    // the naturals of the change to C major are claimed, and the change is an item of no accidentals
    const CLocMgrKeySign& items = r.Container().KeySignatures();
    // Counts the items without accidentals over both staves. Items that have parts add their boxes
    // to the picture instead.
    int empty = 0;
    for (int i = 0; i < items.GetCount(); ++i) {
        // The container hands out its items by their base type, and the parts are only in the
        // derived one. The cast gives null for an item of another type, which the assertion
        // catches before it is used.
        const auto* item = dynamic_cast<const TLocMgrPartsData*>(items.GetItem(i));
        ASSERT_TRUE(item);
        if (item->partCount == 0) ++empty;
        for (int p = 0; p < item->partCount; ++p)
            boxes.push_back(Rect16{std::int16_t(item->parts[p].left), std::int16_t(item->parts[p].top),
                                   std::int16_t(item->parts[p].right), std::int16_t(item->parts[p].bottom)});
    }
    // Exactly one, for the bar with code -3. An item filed for the refused change as well would
    // make it two.
    EXPECT_EQ(empty, 1);
    // Only a lower bound, so the test does not depend on whether the naturals are claimed as one
    // box or as several.
    EXPECT_GE(r.Container().Trash().GetCount(), 1);
    // The claimed boxes are framed in the same picture as the accidentals, which shows at a glance
    // which signs were taken for naturals.
    for (int i = 0; i < r.Container().Trash().GetCount(); ++i) {
        const RECT& t = r.Container().Trash().GetItem(i)->rect;
        boxes.push_back(
            Rect16{std::int16_t(t.left), std::int16_t(t.top), std::int16_t(t.right), std::int16_t(t.bottom)});
    }
    SavePicture(fixture, boxes, "key-changes.png", 0, 0, 2480, 560);
    SavePicture(fixture, boxes, "key-changes-e-flat.png", 1700, 60, 260, 220);
    // Comes after the last use of the items and boxes read above, since they belong to the
    // containers emptied here.
    r.Container().ClearAll();
}

// Edits the page in memory and then runs it like the unedited one, so any difference from the
// codes of the test before comes from the missing naturals.
TEST(KeySignatures, AChangeFromSharpsToSeveralFlatsNeedsNoNaturals) {
    // the key-change page with the three naturals of line 1's change to C major wiped off (the
    // staff lines through them kept): A major then goes straight to E-flat major
    int code = 0;
    // The file is opened here and not by the fixture, because the pixels have to be changed before
    // any analysis. The list is declared before the fixture and so outlives it, as the fixture
    // only borrows the page.
    imgtest::ListPtr pages(ly::OpenImageFileBilevel((LilyDir() / "key-changes.tif").string(), false, &code));
    ASSERT_TRUE(pages);
    ly::RasterImage* page = ly::GetImageAt(pages.get(), 0);
    ASSERT_TRUE(page);
    auto setInk = [&](int x, int y, bool on) {
        // top points at the first row, and later rows lie at lower addresses, so row y is y *
        // stride bytes before it. The cast to a signed type is made before multiplying so that the
        // negative offset is computed at full pointer width.
        std::uint8_t& byte = page->top[-static_cast<std::ptrdiff_t>(y) * page->stride + (x >> 3)];
        // The leftmost pixel of a byte is its highest bit. Column 1260 is in byte 1260 >> 3 = 157,
        // and 1260 & 7 = 4 gives the mask 0x80 >> 4 = 0x08.
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        // A set bit is ink. Only the one bit changes, so the other seven pixels in the byte keep
        // their values even where the wiped strip does not begin or end on a byte boundary.
        byte = on ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
    };
    // column 1255 lies between the barline and the naturals and holds only the lines
    for (int y = 100; y < 215; ++y)
        for (int x = 1260; x < 1320; ++x) setInk(x, y, lytest::InkAt(page, 1255, y));
    // Built only after the wiping, because the constructor finds the staves and barlines straight
    // away.
    Fixture fixture(page);
    ASSERT_TRUE(fixture.ok());
    ASSERT_EQ(fixture.page->count(), 2);
    std::vector<std::vector<int>> keys(2);
    for (int s = 0; s < 2; ++s) {
        fixture.KeysOfBars(s, 4, &keys[static_cast<std::size_t>(s)]);
        if (HasFatalFailure()) return;
    }
    // line 1: D major, A major, no change, E-flat major read over A major's sharps; line 2 as
    // printed, its single flat after one sharp still no key
    const std::vector<std::vector<int>> expected = {
        {0x102, 0x103, 0, 0x203},
        {0x101, 0, 0x104, 0x103},
    };
    EXPECT_EQ(keys, expected);
    fixture.recognizer().Container().ClearAll();
}

// Keys and times are sought on the same ground right of a barline, so this test runs both searches
// in the order they share a page: the opening keys of all staves, the time in slot 0, the key
// changes of all staves, then the times in the other slots.
TEST(KeySignatures, TimeChangesAreStillFoundRightOfBarlinesWithoutAKeyChange) {
    // a time change in every bar and no key: the key search at each measure start leaves the
    // time signature after the barline where the time stage finds it
    Fixture fixture("times.tif", 0);
    ASSERT_TRUE(fixture.ok());
    CPageRecognizer& r = fixture.recognizer();
    const int staves = fixture.page->count();
    // The openings of all staves come first, because the time search that follows is called once
    // for a slot and not once for a stave.
    for (int s = 0; s < staves; ++s) {
        ASSERT_NO_FATAL_FAILURE(fixture.AddOpeningBarline(s));
        KeySignatureParts parts;
        EXPECT_EQ(fixture.OpeningKey(s, &parts), 0) << s;
    }
    // Slot 0 is searched by itself, right after the opening keys; the remaining slots wait until
    // the key-change search has recorded where their measures start.
    r.RecognizeTimeSignature(0);
    for (int s = 0; s < staves; ++s) {
        for (int a = r.BarlinesOf(s)->records[0].right;
             a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
            r.TraceNoteColumn(s);
        // No key is expected here, but the call is still needed: the loop below checks the measure
        // starts it leaves in entry 0 of the key records.
        r.RecognizeKeyChange(s);
    }
    // each measure's signs are recorded from its barline's right edge, where a time change that
    // follows the barline closely is searched from
    for (int s = 0; s < staves; ++s) {
        // Record 0 is the header, and its right field is the index of the first bar's barline, so
        // measure k starts at barline list[0].right + k.
        const BarlineList& list = *r.BarlinesOf(s);
        // k starts at 1 because entry 0 of slot 0 holds the clef's box, not a barline. The bound
        // leaves out the barline that closes the stave: with list[0].right = 1 and a count of 5, k
        // takes 1 and 2, for the barlines at 2 and 3, and record 4 is only an end.
        for (int k = 1; list[0].right + k + 1 < list.Count(); ++k)
            EXPECT_EQ(fixture.slots[static_cast<std::size_t>(k)].keyRecords[s].entries[0].right,
                      list[list[0].right + k].right)
                << s << " " << k;
    }
    // Goes through all the remaining slots, including those beyond the last measure of a stave.
    for (int k = 1; k < static_cast<int>(fixture.slots.size()); ++k) r.RecognizeTimeSignature(k);
    // the codes in force, stave by stave and slot by slot, a repeat (the warning at a line's end
    // and the next line's start) left out
    std::vector<int> codes;
    // Slots without a time hold 0 and are skipped, and a code equal to the last one kept is
    // dropped. Since the list runs on from one stave to the next, a time printed at the end of a
    // line and again at the start of the following one is kept once.
    for (int s = 0; s < staves; ++s)
        for (const SignatureSlot& slot : fixture.slots)
            if (slot.times[s] != 0 && (codes.empty() || codes.back() != slot.times[s]))
                codes.push_back(slot.times[s]);
    // The numerator is in the high byte and the denominator in the low one: 2/4 is 2 * 256 + 4 =
    // 516 and 12/8 is 3080. Nothing is reduced, so 4/4 (1028) and 8/8 (2056) stay different codes.
    auto fraction = [](int n, int d) { return n * 256 + d; };
    const std::vector<int> expected = {fraction(2, 4), fraction(3, 4), fraction(4, 4),  fraction(5, 4),
                                       fraction(6, 8), fraction(9, 8), fraction(12, 8), fraction(3, 16),
                                       fraction(8, 8), fraction(1, 4), fraction(3, 2)};
    // Compares the order as well as the values, so a time that is missed, invented or read in the
    // wrong bar order fails.
    EXPECT_EQ(codes, expected);
    r.Container().ClearAll();
}

// Checks the clef-change search after the key search has run on the same stave. Accidentals right
// of the opening clef are the signs that could be taken for another clef, above all the four
// sharps of the tenor stave.
TEST(KeySignatures, NoClefChangeIsSoughtAmongTheKeysAccidentals) {
    // bass with one sharp, alto with two flats, tenor with four sharps, treble with four flats
    Fixture fixture("clefs-keys.tif", 0);
    ASSERT_TRUE(fixture.ok());
    ASSERT_EQ(fixture.page->count(), 4);
    CPageRecognizer& r = fixture.recognizer();
    std::vector<int> keys;
    // For each stave the key is read first, then the opening clef is filed, and only then are clef
    // changes sought, so that search finds both the key's record and the opening clef's item in
    // place.
    for (int s = 0; s < 4; ++s) {
        KeySignatureParts parts;
        keys.push_back(fixture.OpeningKey(s, &parts));
        RECT box;
        // The clef is sought a second time because OpeningKey() keeps its box to itself, and the
        // item filed next needs both box and kind.
        const int kind = r.RecognizeClef(&box, s);
        r.Container().Clefs().AddItem(s, box, kind);
        r.RecognizeClefChange(s);
    }
    // One sharp, two flats, four sharps and four flats. If a key were misread, the clef check
    // below would no longer be testing what it means to.
    EXPECT_EQ(keys, (std::vector<int>{0x101, 0x202, 0x104, 0x204}));
    // each stave's opening clef, and at the end of the first three the next line's clef (alto,
    // tenor, treble); nothing among the sharps of the tenor stave
    std::vector<int> values;
    // Reads the items in the container's own order, which the expected list relies on: stave by
    // stave, and the opening clef before the change at the line's end.
    const CLocMgrClef& clefs = r.Container().Clefs();
    for (int i = 0; i < clefs.GetCount(); ++i) {
        const auto* item = dynamic_cast<const TLocMgrValueData*>(clefs.GetItem(i));
        ASSERT_TRUE(item);
        values.push_back(item->value);
        // A change carries 128 plus the clef kind, so a value of 128 or more marks one. It has to
        // stand right of column 2000, at the end of the line; one further left would have been
        // found among the key's accidentals.
        if (item->value >= 128) EXPECT_GT(item->rect.left, 2000) << item->key;
    }
    // The kinds are 2 for bass, 4 for alto, 5 for tenor and 1 for treble, so 132, 133 and 129 are
    // changes to alto, tenor and treble. Each equals 128 plus the opening clef of the next stave,
    // and the last stave has no change after it.
    EXPECT_EQ(values, (std::vector<int>{2, 132, 4, 133, 5, 129, 1}));
    r.Container().ClearAll();
}

}  // namespace key_signatures_test

namespace key_signatures_test {

// The MusicXML the recogniser saves for the LilyPond fixture NAME (empty when it made none).
std::string RecognisedXml(const std::string& name, const fs::path& work) {
    // The program is looked for in the directory of the running test binary. With the error code
    // passed, a link that cannot be read gives an empty path instead of an exception, and the
    // existence check then decides.
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) return {};
    // Only the MIDI path is passed to the program; the MusicXML is read from the same folder under
    // the same stem. Using the fixture's name for the files lets several cases share one folder.
    const fs::path midi = work / (name + ".mid");
    // Each path is quoted separately, so spaces in the build or temporary folder do not split it.
    // Both output streams go to a log file beside the results.
    lytest::RunShell(lytest::ShellQuoted(program.string()) + " " + lytest::ShellQuoted(midi.string()) + " " +
                     lytest::ShellQuoted((LilyDir() / (name + ".tif")).string()) + " > " +
                     lytest::ShellQuoted((work / (name + ".log")).string()) + " 2>&1");
    // A file that could not be opened yields no characters, so the result is an empty string, the
    // same as when the program is not there.
    std::ifstream in(work / (name + ".xml"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks the whole way from page to saved score: the key must be written as such, and it must also
// change the pitches of the notes that follow it.
TEST(KeySignatures, RecognisedKeysReachTheSavedScoreAndAlterTheirNotes) {
    struct Case {
        const char* fixture;
        // The key as MusicXML counts it: positive for sharps, negative for flats, so three flats
        // are -3.
        int fifths;
        std::string altered;  // the steps the key alters
        // The change in semitones expected on those steps; notes on other steps must have 0.
        int alter;
    };
    const Case cases[] = {{"keys-e-flat", -3, "EAB", -1}, {"keys-a", 3, "FCG", 1}};
    // One temporary folder for both cases, kept until the loop is over.
    const lytest::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string xml = RecognisedXml(c.fixture, folder.path());
        // Skipping leaves the whole test, not just this round of the loop.
        if (xml.empty()) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
        std::smatch m;
        // Takes the first key in the score. The match refers to positions inside xml, which is why
        // xml is a named string that lives to the end of the round.
        ASSERT_TRUE(std::regex_search(xml, m, std::regex("<fifths>(-?[0-9]+)</fifths>")));
        EXPECT_EQ(std::stoi(m[1]), c.fifths);
        // every pitch of the scale: the key's steps altered, the others not
        const std::regex pitch("<step>([A-G])</step>\\s*(<alter>(-?[0-9]+)</alter>)?");
        // Numbers the notes for the failure message and shows at the end that the loop really met
        // some.
        int notes = 0;
        // The iterator keeps a pointer to the expression, so pitch has to be a named object that
        // outlives the loop.
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), pitch); it != std::sregex_iterator();
             ++it) {
            const std::string step = (*it)[1];
            // The alter element is optional, and its number is the third group. A note without it
            // leaves that group unmatched, which counts as 0: step E with alter -1 gives -1, step
            // D alone gives 0.
            const int alter = (*it)[3].matched ? std::stoi((*it)[3]) : 0;
            // A step is looked up among the letters the key alters. In E-flat major, E is found in
            // EAB and must have -1, while G is not found and must have 0.
            EXPECT_EQ(alter, c.altered.find(step) != std::string::npos ? c.alter : 0)
                << step << " note " << notes;
            ++notes;
        }
        // Without this bound a score with no notes, or one whose pitches the expression does not
        // match, would pass unchecked.
        EXPECT_GE(notes, 12);
    }
}

}  // namespace key_signatures_test
