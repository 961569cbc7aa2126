// The localisation container: its emission order, clearing, stave tables and claim queries; and
// the arpeggio collector it holds, on synthetic staves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/symbols/loc_exc.h"
#include "recognition/symbols/recognized_mask.h"
#include "score/part.h"
#include "symbols/arpeggio.h"
#include "tests/recognition/recording_builder.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace loc_container_test {

using lytest::RecordingBuilder;
using lytest::StaffPage;
using lytest::SyntheticPage;

// The tests that file this box look only at names, counts or exceptions, so its coordinates carry
// no meaning.
const RECT kBox{100, 100, 120, 130};

// The marks are filed in exactly the reverse of the expected order (grace first, key last), so an
// emission that simply followed the order of filing would fail.
TEST(LocContainer, EmitAllGoesThroughTheKindsInItsFixedOrder) {
    CLocContainer c(nullptr, nullptr);
    const Rect16 part{100, 100, 110, 120};
    c.GraceNotes().AddItem(0, kBox, 131);
    c.MultiMeasureRests().AddItem(0, kBox, 4);
    c.Jumps().AddCharItem(0, kBox, 'C');
    c.GuitarChords().AddChordItem(0, kBox, CGuitarChunkData{});
    c.Clefs().AddItem(0, kBox, 1);
    c.TimeSignatures().AddTimeSignatureItem(true, 0, kBox, 3, 4);
    c.KeySignatures().AddItemWithParts(0, 1, 1, &part);
    // Filed to be erased only: never emitted.
    c.Trash().AddSymbolItem(0, kBox);
    // A key of -1 is also what AddGuitarFrame files its frames under.
    c.Guitar().AddSymbolItem(-1, kBox);
    c.Barlines().InsertSorted(0, kBox);
    c.SF().AddSymbolItem(0, kBox);
    RecordingBuilder builder;
    c.EmitAll(builder, 0);
    // The whole list is compared, so a name emitted for the trash, guitar, barline or SF item
    // would fail the test just as a wrong order would.
    EXPECT_EQ(builder.Names(),
              (std::vector<std::string>{"key", "time", "clef", "chord", "jump", "rests", "grace"}));
}

TEST(LocContainer, ClearAllEmptiesEverythingButTheOssiasAndResetsTheStaves) {
    CLocContainer c(nullptr, nullptr);
    // The ossias are filled here but left out of the list checked after ClearAll. Key and time
    // signatures go the other way: they are filled below through their own calls, then checked
    // with the rest.
    for (CLocMgr* m : std::vector<CLocMgr*>{&c.Trash(), &c.Guitar(), &c.Text(), &c.Beams(), &c.Clefs(),
                                            &c.GuitarChords(), &c.Rests(), &c.Barlines(), &c.Jumps(),
                                            &c.MultiMeasureRests(), &c.GraceNotes(), &c.Ossias()})
        m->AddSymbolItem(0, kBox);
    const Rect16 part{};
    c.KeySignatures().AddItemWithParts(0, 0, 0, &part);
    c.TimeSignatures().AddTimeSignatureItem(true, 0, kBox, 2, 4);
    for (CSymbol* kind : c.SymbolKinds()) kind->AddSymbolItem(0, kBox);
    c.Arpeggios().AddBox(10, 10, 14, 60, 0);
    // The first request for a stave creates its table and later ones return the same pointer, so
    // the repeated request for stave 0 leaves the count at 3.
    CLocStemTable* first = c.GetStaveStems(0);
    c.GetStaveStems(1);
    c.GetStaveStems(2);
    EXPECT_EQ(c.GetStaveStems(0), first);
    EXPECT_EQ(c.GetStaveCount(), 3);
    // GetStaveInfo hands out a reference that can be written through, and it works for stave 5
    // although only staves 0 to 2 have stem tables. The values 7 and 8 differ from the cleared
    // state of 1 and 1, so the reset shows.
    c.GetStaveInfo(5) = LocStaveInfo{7, 8};

    c.ClearAll();
    for (CLocMgr* m :
         std::vector<CLocMgr*>{&c.Trash(), &c.Guitar(), &c.Text(), &c.Beams(), &c.Clefs(), &c.GuitarChords(),
                               &c.KeySignatures(), &c.TimeSignatures(), &c.Rests(), &c.Barlines(), &c.Jumps(),
                               &c.MultiMeasureRests(), &c.GraceNotes()})
        EXPECT_EQ(m->GetCount(), 0);
    for (CSymbol* kind : c.SymbolKinds()) EXPECT_EQ(kind->GetCount(), 0);
    EXPECT_EQ(c.Ossias().GetCount(), 1);
    EXPECT_EQ(c.Arpeggios().GetCount(), 0);
    EXPECT_EQ(c.GetStaveCount(), 0);
    // The loop covers the whole table, not just the staves used above. It looks through
    // StemTableAt because GetStaveStems would create the table whose absence is being checked.
    for (int s = 0; s < CLocContainer::kMaxStaves; ++s) {
        EXPECT_EQ(c.StemTableAt(s), nullptr) << s;
        EXPECT_EQ(c.GetStaveInfo(s).first, 1) << s;
        EXPECT_EQ(c.GetStaveInfo(s).second, 1) << s;
    }
    // A cleared container can be used again: the count starts over from 0 and the next request
    // makes it 1.
    c.GetStaveStems(0);
    EXPECT_EQ(c.GetStaveCount(), 1);
}

TEST(LocContainer, StaveNumbersOutsideTheTablesThrowBadNumStave) {
    CLocContainer c(nullptr, nullptr);
    // The container throws a pointer, so the handler must catch by pointer and delete the
    // exception itself. A call that returns normally reaches ADD_FAILURE. The exception has to
    // carry the rejected stave number.
    auto expectBadStave = [](auto call, int stave) {
        try {
            call();
            ADD_FAILURE() << stave;
        } catch (CLocExc_BadNumStave* e) {
            EXPECT_EQ(e->index, stave);
            delete e;
        }
    };
    for (int stave : {64, -1}) {
        expectBadStave([&] { c.GetStaveStems(stave); }, stave);
        expectBadStave([&] { c.GetStaveInfo(stave); }, stave);
    }
    // A stave without a table has no stems.
    expectBadStave([&] { c.GetStem(3, 0); }, 3);
    // None of the rejected calls left a table behind; GetStem in particular does not create one
    // for stave 3.
    EXPECT_EQ(c.GetStaveCount(), 0);
}

TEST(LocContainer, AMarkClaimsEveryRectangleMeetingIt) {
    CLocContainer c(nullptr, nullptr);
    c.FP().AddSymbolItem(0, RECT{100, 100, 140, 130});
    // This rectangle shares only the corner point (140, 130) with the mark, so touching edges
    // count as meeting. On success the argument is overwritten with the mark's own rectangle: left
    // goes from 140 to 100 and bottom from 150 to 130, where a union would have kept 150.
    RECT meeting{140, 130, 150, 150};
    EXPECT_TRUE(c.IsClaimed(&meeting));
    EXPECT_EQ(meeting.left, 100);
    EXPECT_EQ(meeting.bottom, 130);
    // One column further right, 141 against the mark's right edge of 140, there is no contact.
    RECT apart{141, 100, 150, 150};
    EXPECT_FALSE(c.IsClaimed(&apart));
}

TEST(LocContainer, TheChordNameZoneRunsFromADiagramsHeightToHalfItAboveIt) {
    CLocContainer c(nullptr, nullptr);
    // The diagram is 60 high with its top at 200, so the zone runs from 200 - 60 = 140 to 200 - 30
    // = 170, over the diagram's columns 100 to 160.
    c.GuitarChords().AddChordItem(0, RECT{100, 200, 160, 260}, CGuitarChunkData{});  // zone 140..170
    struct Case {
        RECT r;
        bool beside;
    };
    // All four limits are exclusive. A bottom of 140 misses and 141 hits; a top of 170 misses and
    // 169 hits; a left of 160 misses; a right of 100 misses and 101 hits.
    for (const Case& k : {Case{{110, 150, 120, 160}, true}, Case{{110, 300, 120, 320}, false},
                          Case{{110, 210, 120, 240}, false}, Case{{110, 100, 120, 140}, false},
                          Case{{110, 100, 120, 141}, true}, Case{{110, 170, 120, 180}, false},
                          Case{{110, 169, 120, 180}, true}, Case{{160, 150, 170, 160}, false},
                          Case{{90, 150, 100, 160}, false}, Case{{90, 150, 101, 160}, true}})
        EXPECT_EQ(c.IsBesideChordSymbol(k.r), k.beside)
            << k.r.left << "," << k.r.top << "," << k.r.right << "," << k.r.bottom;
}

TEST(LocContainer, GuitarFramesAreGrownKeptOnceAndFoundASixthHigher) {
    CLocContainer c(nullptr, nullptr);
    c.AddGuitarFrame(0, RECT{100, 100, 150, 150});
    c.AddGuitarFrame(0, RECT{104, 97, 154, 150});  // within 5 of the grown frame on every side
    ASSERT_EQ(c.Guitar().GetCount(), 1);
    const TLocMgrData* frame = c.Guitar().GetItem(0);
    EXPECT_EQ(frame->key, -1);
    // The frame was filed with right and bottom at 150, and each has been moved out by 3.
    EXPECT_EQ(frame->rect.right, 153);
    EXPECT_EQ(frame->rect.bottom, 153);
    // The left edge is now 5 away from the stored 100, which is enough for a second frame; the 4
    // of the box at 104 was not.
    c.AddGuitarFrame(0, RECT{105, 100, 150, 150});
    EXPECT_EQ(c.Guitar().GetCount(), 2);
    // Found up to (153 - 100) / 6 = 8 above its top; the frame itself is written back.
    RECT above{120, 80, 130, 92};
    EXPECT_TRUE(c.FindGuitarFrame(&above));
    EXPECT_EQ(above.top, 100);
    // The lowest bottom edge that still finds the frame is 100 - 8 = 92, so 91 falls just short.
    RECT higher{120, 80, 130, 91};
    EXPECT_FALSE(c.FindGuitarFrame(&higher));
}

// The span stage reads the page as it was before symbols were erased: the saved page is swapped
// in, the run images are rebuilt from it, and the page gets its own bits back (also when the
// container is cleared while the saved page is in).
TEST(LocContainer, TheSpanStageSeesTheSavedPageAndThePageGetsItsBitsBack) {
    SyntheticPage sheet(1200, 700);
    sheet.AddStave(100, 300, 1100);
    sheet.FillRect(500, 100, 540, 140);
    StaffPage page(sheet.image());
    ASSERT_EQ(page.count(), 1);
    CPageRecognizer& recognizer = page.recognizer();
    CLocContainer& c = recognizer.Container();
    CRecognizedMask& mask = c.Mask();
    // The mask works on the page's own bits. The pointer taken next lets the test check that the
    // same buffer is in use after every swap.
    mask.Build(recognizer.Page(), ly::GetImageBits(page.page()), *recognizer.Staves(),
               CLocContainer::kMaskLevel);
    std::uint8_t* own = mask.Bits();
    // This asks the run images, which are built separately from the bitmap and can differ from it.
    // FindRowRun writes to its arguments, so x is passed by value, and 0 is taken as ink found.
    auto inkAt = [&](int x, int row) {
        int end = 0;
        return recognizer.Rle().FindRowRun(&x, &end, row) == 0;
    };
    // ink is a clear bit, rows bottom-up
    auto bitInk = [&](int x, int row) {
        // For a page 700 rows high, row 120 is stored as row 700 - 1 - 120 = 579, and column 520
        // is the top bit of byte 65.
        const PageImageDesc& d = recognizer.Page();
        return (own[(d.height - 1 - row) * d.stride + x / 8] & (0x80 >> (x % 8))) == 0;
    };
    EXPECT_FALSE(c.HasSavedPageBitmap());
    c.RecognizeSlursTupletsEndings();  // nothing saved: nothing swapped
    EXPECT_EQ(mask.Bits(), own);
    EXPECT_TRUE(bitInk(520, 120));

    // The copy has to be taken before MarkRect erases the square, since it is the only place where
    // that ink survives.
    c.SavePageBitmap();
    ASSERT_TRUE(c.HasSavedPageBitmap());
    mask.MarkRect(500, 100, 540, 140);
    // Erasing changes the bitmap; the run images are rebuilt here so that they lose the square as
    // well.
    ASSERT_TRUE(mask.BuildLocalRunImages());
    EXPECT_FALSE(inkAt(520, 120));
    c.RecognizeSlursTupletsEndings();
    EXPECT_EQ(mask.Bits(), own);
    EXPECT_FALSE(bitInk(520, 120));
    // After the stage the two views disagree: the bitmap has the square erased while the run
    // images still show it. Code that needs the erased state from the runs must rebuild them.
    EXPECT_TRUE(inkAt(520, 120));  // the run images are those of the saved page

    // The saved page is left in on purpose. bitInk reads through the old pointer, so seeing the
    // square again means that the contents of that buffer were exchanged.
    c.SwapPageBitmap();
    EXPECT_TRUE(bitInk(520, 120));
    // ClearAll has to put the erased page back before it drops the saved copy.
    c.ClearAll();
    EXPECT_EQ(mask.Bits(), own);
    EXPECT_FALSE(bitInk(520, 120));
    EXPECT_FALSE(c.HasSavedPageBitmap());
}

// ---------------------------------------------------------------- arpeggios

// Staves at 100, 300 (and 500) of a page of joined staves, lines 20 apart: the bottom line of
// stave k lies near 181 + 200 k and its top line near 101 + 200 k.
struct Staves {
    // The filled bar left of the staves joins them. For two staves it runs from row 92, above the
    // first top line, to 390, below the last bottom line.
    explicit Staves(int count) : synthetic(1600, 300 + 200 * count) {
        for (int k = 0; k < count; ++k) synthetic.AddStave(200, 100 + 200 * k, 1400);
        synthetic.FillRect(188, 92, 196, 190 + 200 * (count - 1));
        page = std::make_unique<StaffPage>(synthetic.image());
        // Creates the stem table of each stave drawn, so the container's stave count matches the
        // page. This needs the page to exist already, as container() goes through it.
        for (int k = 0; k < count; ++k) container().GetStaveStems(k);
    }
    CLocContainer& container() { return page->recognizer().Container(); }
    // Declared before page, so the image is there when the page is built from it and is destroyed
    // after it.
    SyntheticPage synthetic;
    std::unique_ptr<StaffPage> page;
};

TEST(ArpeggioCollector, TwoBoxesOneAboveTheOtherBecomeOneEntryOverBothStavesAndOneContinuedArpeggio) {
    Staves staves(2);
    ASSERT_EQ(staves.page->count(), 2) << staves.page->Describe();
    CArpeggioCollector& arpeggios = staves.container().Arpeggios();
    EXPECT_EQ(arpeggios.AddBox(580, 100, 590, 200, 0), 1);
    // The second box starts 5 rows below the first and 1 column to the right, close enough to
    // extend that entry instead of opening another.
    EXPECT_EQ(arpeggios.AddBox(581, 205, 591, 380, 1), 1);
    ASSERT_EQ(arpeggios.GetCount(), 1);
    EXPECT_EQ(arpeggios.GetEntry(0).top, 100);
    EXPECT_EQ(arpeggios.GetEntry(0).bottom, 380);
    EXPECT_EQ(arpeggios.GetFirstStave(0), 0);
    EXPECT_EQ(arpeggios.GetLastStave(0), 1);
    // Both boxes are 10 wide, so this mean is not the plain box width. Search distances scale with
    // it.
    EXPECT_DOUBLE_EQ(arpeggios.GetWidthMean(), 20.0);

    // A rest on each stave just after the entry takes it, as one arpeggio across both staves.
    RecordingBuilder builder;
    builder.realSeeks = true;
    builder.NewPart();
    builder.BeginPage("", 1, PageTemplate{}, 300);
    builder.SetSystemsFromStaves(*staves.page->recognizer().Staves());
    // The rests begin at 600, about 10 right of the entry and well within one and a half means
    // (30).
    for (int s = 0; s < 2; ++s) {
        ASSERT_TRUE(builder.SeekMeasure(0, s));
        ASSERT_NE(builder.AddRest(0, 600, 4, 0, RECT{600, 130 + 200 * s, 612, 160 + 200 * s}), nullptr);
    }
    // The result is 1 although two chunks are made, one per stave; the second is given the first
    // as its predecessor. Emission also empties the collector.
    EXPECT_EQ(arpeggios.EmitAll(builder, 0), 1);
    ASSERT_EQ(builder.arpeggiosMade.size(), 2u);
    ASSERT_NE(builder.arpeggiosMade[0], nullptr);
    EXPECT_EQ(builder.arpeggioPrevious, (std::vector<CArpeggioChunk*>{nullptr, builder.arpeggiosMade[0]}));
    EXPECT_EQ(builder.arpeggiosMade[0]->GetNext(), builder.arpeggiosMade[1]);
    EXPECT_EQ(arpeggios.GetCount(), 0);
}

TEST(ArpeggioCollector, AnEntryOverThreeStavesIsFoundOnEachAndOnlyWithinOneAndAHalfMeans) {
    Staves staves(3);
    ASSERT_EQ(staves.page->count(), 3) << staves.page->Describe();
    CArpeggioCollector& arpeggios = staves.container().Arpeggios();
    // Rows 150 to 550 reach from inside stave 0 to inside stave 2, so the first and last stave
    // come from the box's extent and not from the stave number 1 passed in.
    arpeggios.AddBox(580, 150, 590, 550, 1);  // mean 20: found up to 30 right of its right edge
    ASSERT_EQ(arpeggios.GetFirstStave(0), 0);
    ASSERT_EQ(arpeggios.GetLastStave(0), 2);
    struct Case {
        int stave, left, right;
        bool found;
    };
    // The entry's right edge is 590 and the reach is 30, so a left of 619 is found and 620 is not.
    // The right edge must also pass 590: 591 is found, 590 is not.
    for (const Case& c : {Case{0, 619, 630, true}, Case{1, 619, 630, true}, Case{2, 619, 630, true},
                          Case{1, 620, 630, false}, Case{1, 570, 590, false}, Case{1, 570, 591, true}}) {
        Rect16 entry;
        int index = -1;
        EXPECT_EQ(arpeggios.FindEntry(c.stave, c.left, 300, c.right, 340, &entry, &index), c.found ? 1 : 0)
            << c.stave << " " << c.left << " " << c.right;
        if (c.found) EXPECT_EQ(index, 0);
    }
}

TEST(ArpeggioCollector, TheHundredAndFirstSeparateBoxIsDropped) {
    CLocContainer c(nullptr, nullptr);
    CArpeggioCollector& arpeggios = c.Arpeggios();
    // The boxes are 10 wide and 100 apart, so none joins its neighbour and each takes an entry of
    // its own.
    for (int i = 0; i < CArpeggioCollector::kMaxEntries; ++i)
        ASSERT_EQ(arpeggios.AddBox(100 * i, 0, 100 * i + 10, 10, 0), 1);
    EXPECT_EQ(arpeggios.AddBox(20000, 0, 20010, 10, 0), 0);
    EXPECT_EQ(arpeggios.GetCount(), 100);
    // A box continuing an entry still joins it.
    EXPECT_EQ(arpeggios.AddBox(102, 12, 112, 30, 0), 1);
    // Box 102 to 112 starts 2 rows below entry 1 and extends it from 10 to 30, so joining works
    // even when the table is full.
    EXPECT_EQ(arpeggios.GetEntry(1).bottom, 30);
    EXPECT_EQ(arpeggios.Clear(), 1);
    EXPECT_EQ(arpeggios.GetCount(), 0);
    // Clearing also resets the mean, so widths from earlier boxes do not affect later searches.
    EXPECT_DOUBLE_EQ(arpeggios.GetWidthMean(), 0.0);
}

}  // namespace loc_container_test
