// Questions asked of a whole grid (staves, voices) and of a whole score (marked parts, page
// images), the tempo carried from bar to bar, and the score's default tempo with its undo.
#include <array>

#include <gtest/gtest.h>

#include "platform/progress.h"
#include "score/score_table_ops.h"
#include "tests/wholescore/edited_score.h"

namespace {

using edited::Edited;

// A grid of STAVES x BARS with the symbol services in place.
struct Fixture {
    // The transaction records into `undo` and draws ids from the document's counter, so edits made
    // through `txn` can be undone, while the preparation done by `Plain` leaves no trace in
    // `undo`.
    Fixture(int staves, int bars)
        : symbols(&ly::CreateSymbolObject),
          factory(ly::GetNewSymbolFactory()),
          g(staves, bars),
          txn(&g.doc, &undo, &g.doc.counter) {}

    // Runs EDIT without undo history.
    void Plain(const std::function<void(CEditTransaction&)>& edit) {
        // A second transaction over the same document, with a null undo list but the same id
        // counter. The group counts that tests read from `undo` therefore come from the edit under
        // test alone, and ids handed out here do not collide with those `txn` gives later.
        CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
        plain.Begin(0);
        // A failed ASSERT inside EDIT returns from that lambda only, so End still runs and the
        // test goes on after `Plain`.
        edit(plain);
        plain.End();
    }
    // Puts a note, or a rest when REST is true, into VOICE of a new slice at position 0x100. Each
    // call inserts its own slice, so the tests here give every note a different staff or bar.
    void AddNote(int staff, int bar, int voice, bool rest = false) {
        Plain([&](CEditTransaction& t) {
            CVerticalEventChunk* slice = InsertVerticalEventChunk(t, g.Bar(bar)->GetMeasure(staff), 0x100);
            ASSERT_TRUE(slice);
            if (rest)
                ASSERT_TRUE(InsertRestChunk(t, slice, voice, 4));
            else
                ASSERT_TRUE(InsertStemChunk(t, slice, voice, 4));
        });
    }
    // Both the position inside the bar and the tempo matter to the callers: the position decides
    // which of several marks counts, and QUARTERBPM is stored with unit 4 and no dots, so it reads
    // back unconverted as quarters per minute.
    void AddTempoMark(int staff, int bar, std::int32_t position, std::int32_t quarterBpm) {
        Plain([&](CEditTransaction& t) {
            CTempoMarkChunk* mark =
                InsertTempoMarkChunk(t, *g.Bar(bar)->GetMeasure(staff), position, t.NextObjectId());
            ASSERT_TRUE(mark);
            mark->SetTempo(4, 0, quarterBpm, true);
        });
    }
    // The signature is inserted into the bar as a whole, not into one staff's measure, so no staff
    // is asked for.
    void SetTime(int bar, int numerator, int denominator) {
        Plain([&](CEditTransaction& t) {
            CTimeSignatureChunk* time = InsertTimeSignatureChunk(t, g.Bar(bar), t.NextObjectId());
            ASSERT_TRUE(time);
            time->Set(numerator, denominator, false);
        });
    }
    std::int32_t Tempo(int bar) { return g.Bar(bar)->GetTempo(); }
    // A second part of one staff and one bar.
    CPart* AddPart() {
        // Six ids are taken from the document's counter by hand, because CreatePart is given its
        // ids instead of drawing them from a transaction. With the counter at 40 the part gets 41
        // to 46 and the counter moves to 46. Without that step later insertions would hand out the
        // same ids again.
        const std::uint32_t n = g.doc.counter;
        g.doc.counter += 6;
        return g.score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6);
    }

    // The order of these members matters, as they are built top down and destroyed bottom up. The
    // scoped services come before the grid so that they are in place while its objects are made
    // and until they are gone, and `txn` comes last because it points into both `g` and `undo`.
    ly::ScriptedInteractions quiet;
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols;
    ly::ScopedService<ly::NewSymbolFactoryService> factory;
    gridtest::Grid g;
    CUndoList undo;
    CEditTransaction txn;
};

// Two staves answer yes to both questions; one and three staves each answer yes to only one of
// them.
TEST(GridQuestions, StaffCounts) {
    const struct {
        int staves;
        bool several, fewerThanThree;
    } table[] = {{1, false, true}, {2, true, true}, {3, true, false}, {5, true, false}};
    for (const auto& row : table) {
        gridtest::Grid g(row.staves, 1);
        EXPECT_EQ(g.grid->HasSeveralStaves(), row.several) << row.staves;
        EXPECT_EQ(g.grid->HasFewerThanThreeStaves(), row.fewerThanThree) << row.staves;
    }
}

// Staves: normal (voice 0), ossia (voice 2), normal (voices 1 and a rest in 3), normal (empty).
TEST(GridQuestions, VoiceUsageByStaffAndByNormalStaff) {
    // The notes go in with their staff index counted over all four staves, ossia included. The two
    // queries below differ in exactly that: the table keeps a row for the ossia staff, the masks
    // leave it out.
    Fixture f(4, 2);
    f.g.Staff(1)->SetOssiaKind(CStaff::kOssiaAbove);
    f.AddNote(0, 0, 0);
    f.AddNote(1, 1, 2);
    f.AddNote(2, 1, 1);
    f.AddNote(2, 0, 3, true);

    // Filled with 7 so that an entry the call does not write shows up; unused voices and rows past
    // the last staff must come back as 0.
    int table[400];
    std::fill(std::begin(table), std::end(table), 7);
    f.g.grid->GetVoiceUsageTable(table);
    // Four entries per staff, at index staff * 4 + voice. Voice 2 of staff 1 is entry 6, and
    // voices 1 and 3 of staff 2 are entries 9 and 11. The rest in voice 3 counts as use just as a
    // note does.
    const int expected[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(table[i], expected[i]) << i;
    for (int i = 16; i < 400; ++i) ASSERT_EQ(table[i], 0) << i;

    // The ossia staff is skipped; a fourth normal staff does not exist; bits above 3 stay.
    std::uint16_t masks[4] = {0xABCD, 0xABCD, 0xABCD, 0xABCD};
    // Bit v of a mask stands for voice v, and only the low four bits are rewritten. The second
    // normal staff is staff 2 with voices 1 and 3, bits 2 + 8 = 0xA, so 0xABCD becomes 0xABCA. The
    // fourth mask has no staff, yet its low bits are cleared too.
    f.g.grid->GetVoiceUsage(masks, 4);
    EXPECT_EQ(masks[0], 0xABC1);
    EXPECT_EQ(masks[1], 0xABCA);
    EXPECT_EQ(masks[2], 0xABC0);
    EXPECT_EQ(masks[3], 0xABC0);

    // The part's own query numbers the staves the same way: the second mask is again staff 2, not
    // the ossia staff.
    std::uint16_t partMasks[2] = {0, 0};
    f.g.part->GetVoiceUsage(partMasks, 2);
    EXPECT_EQ(partMasks[0], 0x1);
    EXPECT_EQ(partMasks[1], 0xA);
}

// The table has 100 * 4 = 400 entries. Voice 3 of staff 99 lands in the last one, 99 * 4 + 3 =
// 399, while staff 100 would start at entry 400, past the end of the array, and must be left out.
TEST(GridQuestions, VoiceUsageTableStopsAtAHundredStaves) {
    Fixture f(101, 1);
    f.AddNote(99, 0, 3);
    f.AddNote(100, 0, 0);
    int table[400] = {};
    f.g.grid->GetVoiceUsageTable(table);
    EXPECT_EQ(table[399], 1);
    EXPECT_EQ(std::count(std::begin(table), std::end(table), 1), 1);
}

// A bar's tempo is the one in force at its start. The mark inside bar 1 therefore leaves bar 1 at
// 100 and shows from bar 2 on, and it counts although it sits on the second staff.
TEST(GridTempo, ATempoMarkGovernsTheNextBar) {
    Fixture f(2, 4);
    f.g.Bar(0)->SetTempo(100);
    f.AddTempoMark(1, 1, 0x200, 90);
    f.g.grid->PropagateTempo();
    EXPECT_EQ(f.Tempo(0), 100);
    EXPECT_EQ(f.Tempo(1), 100);  // the tempo of bar 0, which has no change
    EXPECT_EQ(f.Tempo(2), 90);
    EXPECT_EQ(f.Tempo(3), 90);
}

// Both marks stand at 0x100 of bar 0. Bar 1 takes 72 from staff 0, not 144 from staff 1, and bar 0
// keeps the default because no tempo was set for it.
TEST(GridTempo, OnEqualTimesTheFirstStaffWins) {
    Fixture f(2, 2);
    f.AddTempoMark(0, 0, 0x100, 72);
    f.AddTempoMark(1, 0, 0x100, 144);
    f.g.grid->PropagateTempo();
    EXPECT_EQ(f.Tempo(0), CSystem::kDefaultTempo);
    EXPECT_EQ(f.Tempo(1), 72);
}

// One staff of four bars with clefs of the given kinds (0: none) at position 0 of each bar, and
// bars 1 and 2 taken as just pasted.
struct ClefFixture : Fixture {
    explicit ClefFixture(std::array<int, 4> kinds) : Fixture(1, 4) {
        Plain([&](CEditTransaction& t) {
            for (int b = 0; b < 4; ++b)
                if (kinds[std::size_t(b)]) AddClef(t, b, 0, kinds[std::size_t(b)]);
        });
        // Done once, after all the clefs are in, since the tests compare the start and end clefs
        // that bars take over from the bars before them.
        g.Staff(0)->RelinkMeasureChain();
    }
    void AddClef(CEditTransaction& t, int bar, std::int32_t position, int kind) {
        CClefChunk* clef = InsertClefChunk(t, g.Bar(bar)->GetMeasure(0), position, t.NextObjectId());
        ASSERT_TRUE(clef);
        clef->SetKind(kind);
    }
    CMeasure* M(int bar) { return g.Bar(bar)->GetMeasure(0); }
    // Counts the clef chunks that sit in the bar itself. A clef merely carried in from an earlier
    // bar is not counted, which is how the tests tell an inserted clef from an inherited one.
    int Clefs(int bar) {
        int n = 0;
        for (CMeasureChunk* chunk : M(bar)->GetChunks()) n += dynamic_cast<CClefChunk*>(chunk) ? 1 : 0;
        return n;
    }
    // The kind in force at the start of the bar, whichever bar holds the clef. It needs such a
    // clef to exist, as the pointer is used unchecked.
    int StartKind(int bar) { return static_cast<CClefChunk*>(M(bar)->GetStartClef())->GetKind(); }
    // Runs the mend as one undo step; undo gives the bytes back.
    void Mend() {
        const edited::Bytes before = lytest::SaveScore(g.score);
        txn.Begin(1);
        g.grid->FixClefsAroundPaste(txn, 1, 2);
        txn.End();
        after = lytest::SaveScore(g.score);
        // When the mend changed nothing there is no change to take back, so the undo check is
        // skipped. `after` is already set by then, because callers compare it even in this case.
        if (after == before) return;
        ASSERT_TRUE(undo.Undo());
        EXPECT_EQ(edited::Differences(before, lytest::SaveScore(g.score)), "") << "undo";
        // The redo also leaves the score mended, which is the state the callers inspect next.
        ASSERT_TRUE(undo.Redo());
        EXPECT_EQ(edited::Differences(after, lytest::SaveScore(g.score)), "") << "redo";
    }
    edited::Bytes after;
};

constexpr int kTreble = CClefChunk::kTreble;
constexpr int kBass = 3;

TEST(PastedClefs, AFirstClefRepeatingTheClefInForceGoes) {
    ClefFixture f({kTreble, kTreble, 0, 0});
    // Taken before the mend, so the checks below compare the very same clef object: once bar 1
    // loses its repeated treble clef, bars 1 to 3 are governed by the clef of bar 0.
    CMeasureChunk* governing = f.M(0)->GetEndClef();
    f.Mend();
    EXPECT_EQ(f.Clefs(1), 0);
    EXPECT_EQ(f.M(1)->GetStartClef(), governing);
    EXPECT_EQ(f.M(3)->GetStartClef(), governing);
    EXPECT_EQ(f.Clefs(3), 0);
}

// Bar 3 was read in treble before the bass clef arrived in bar 1. The mend gives bar 3 a visible
// treble clef of its own, while bar 2, still inside the paste, goes on in bass.
TEST(PastedClefs, TheBarAfterThePasteGetsTheEarlierClefBack) {
    ClefFixture f({kTreble, kBass, 0, 0});
    f.Mend();
    EXPECT_EQ(f.Clefs(1), 1);
    ASSERT_EQ(f.Clefs(3), 1);
    EXPECT_EQ(f.StartKind(3), kTreble);
    EXPECT_EQ(f.StartKind(2), kBass);
    EXPECT_FALSE(f.M(3)->GetStartClef()->IsHidden());
}

TEST(PastedClefs, ClefsThatAlreadyFitStay) {
    const struct {
        std::array<int, 4> kinds;
    } table[] = {
        {{kTreble, kBass, 0, kBass}},    // the bar after has its own clef
        {{kTreble, 0, 0, 0}},            // nothing changes in the paste
        {{0, kBass, 0, 0}},              // no clef in force before the paste
        {{kTreble, kBass, kTreble, 0}},  // the paste ends in the earlier kind
    };
    for (const auto& row : table) {
        ClefFixture f(row.kinds);
        const edited::Bytes before = lytest::SaveScore(f.g.score);
        f.Mend();
        EXPECT_EQ(edited::Differences(before, f.after), "")
            << row.kinds[0] << row.kinds[1] << row.kinds[2] << row.kinds[3];
    }
}

TEST(ScoreTempo, DefaultTempoInQuartersPerMinute) {
    const struct {
        // Quarters are bpm times the length of the unit in quarters, and a dot adds half: a dotted
        // quarter at 72 gives 72 * 1.5 = 108, an eighth at 120 gives 60, and a dotted half at 40
        // gives 40 * 3 = 120.
        std::int32_t unit, dots, bpm, quarters;  // note values: 2 whole, 3 half, 4 quarter, 5 eighth
    } table[] = {{4, 0, 120, 120}, {5, 0, 120, 60}, {4, 1, 72, 108},
                 {3, 0, 40, 80},   {2, 0, 30, 120}, {3, 1, 40, 120}};
    CScore score;
    for (const auto& row : table) {
        score.StoreDefaultTempo(row.unit, row.dots, row.bpm);
        EXPECT_EQ(score.GetDefaultQuarterBpm(), row.quarters)
            << row.unit << " " << row.dots << " " << row.bpm;
    }
}

TEST(ScoreTempo, SetDefaultTempoIsUndoable) {
    Edited e;
    edited::ExpectUndoRedoBytes(e, [](Edited& e) { e.Score().SetDefaultTempo(e.txn, 8, 1, 50); });
    std::int32_t unit, dots, bpm;
    // The helper ends with the edit undone, so it has to be redone before the new values can be
    // read.
    ASSERT_TRUE(e.undo.Redo());
    e.Score().GetDefaultTempo(unit, dots, bpm);
    EXPECT_EQ(unit, 8);
    EXPECT_EQ(dots, 1);
    EXPECT_EQ(bpm, 50);
}

TEST(ScoreTempo, SetDefaultTempoIsItsOwnNamedStep) {
    Fixture f(1, 1);
    // Called without Begin and End around it: the method opens and closes its own undo group. A
    // whole note at 40 is 160 quarters, and undo returns to the initial 120.
    f.g.score.SetDefaultTempo(f.txn, 2, 0, 40);
    ASSERT_EQ(f.undo.GetGroupCount(), 1u);
    EXPECT_EQ(f.g.score.GetDefaultQuarterBpm(), 160);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.g.score.GetDefaultQuarterBpm(), 120);
}

TEST(ScoreTempo, MetronomeDefaultOnlyForTwoFour) {
    const struct {
        int numerator, denominator;  // 0: no time signature
        std::int32_t quarters;
    } table[] = {{2, 4, 60}, {3, 4, 96}, {2, 2, 96}, {4, 0, 96}, {0, 0, 96}};
    // Only the numerator decides whether a signature is inserted, so the row 4 and 0 does insert
    // one and the last row does not. The stored tempo of 96 differs from both 60 and the initial
    // 120, so a wrongly changed or reset tempo would show.
    for (const auto& row : table) {
        Fixture f(1, 2);
        f.g.score.StoreDefaultTempo(4, 0, 96);
        if (row.numerator) f.SetTime(0, row.numerator, row.denominator);
        f.g.score.SetMetronomeDefault(f.txn);
        EXPECT_EQ(f.g.score.GetDefaultQuarterBpm(), row.quarters) << row.numerator << "/" << row.denominator;
        // The stored tempo and the signature were set outside `undo`, so a group can only come
        // from SetMetronomeDefault, and a call that changes nothing must not leave an empty one.
        EXPECT_EQ(f.undo.GetGroupCount(), row.quarters == 60 ? 1u : 0u);
    }
}

TEST(ScoreTempo, MetronomeDefaultAfterTwoFourIsUndone) {
    Fixture f(2, 2);
    f.SetTime(0, 2, 4);
    f.g.score.SetMetronomeDefault(f.txn);
    std::int32_t unit, dots, bpm;
    f.g.score.GetDefaultTempo(unit, dots, bpm);
    EXPECT_EQ(unit, 4);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(bpm, 60);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.g.score.GetDefaultQuarterBpm(), 120);
}

// A score without a part, or whose first part has no bar, keeps its tempo and records nothing.
TEST(ScoreTempo, MetronomeDefaultWithoutAPartOrABar) {
    // The score has a document but no part, so there is no first bar to look at. The fixture
    // further down covers the other case, a part whose grid has no bars.
    gridtest::Document doc;
    CScore empty;
    empty.SetDocument(&doc);
    CUndoList undo;
    CEditTransaction txn(&doc, &undo, &doc.counter);
    empty.SetMetronomeDefault(txn);
    EXPECT_EQ(empty.GetDefaultQuarterBpm(), 120);
    EXPECT_EQ(undo.GetGroupCount(), 0u);

    Fixture f(1, 0);
    ASSERT_EQ(f.g.grid->GetSystemCount(), 0);
    f.g.score.SetMetronomeDefault(f.txn);
    EXPECT_EQ(f.g.score.GetDefaultQuarterBpm(), 120);
    EXPECT_EQ(f.undo.GetGroupCount(), 0u);
}

TEST(ScoreParts, MarkedPartsAreCountedAndFound) {
    Fixture f(1, 2);
    CScore& score = f.g.score;
    CPart* second = f.AddPart();
    ASSERT_TRUE(second);
    // An unselected mark must not count, hence the zero below. It also makes sure that bar 1 holds
    // a chunk for `front()` to return later on.
    f.AddTempoMark(0, 1, 0x100, 90);
    EXPECT_EQ(score.CountPartsWithMarkState(), 0);
    EXPECT_EQ(score.FindPartWithMarkedFlag(), nullptr);

    CTempoMarkChunk* mark = nullptr;
    f.Plain([&](CEditTransaction& t) {
        mark =
            InsertTempoMarkChunk(t, *second->GetGrid()->GetSystem(0)->GetMeasure(0), 0x100, t.NextObjectId());
    });
    ASSERT_TRUE(mark);
    mark->Select();
    EXPECT_EQ(score.CountPartsWithMarkState(), 1);
    EXPECT_EQ(score.FindPartWithMarkedFlag(), second);

    // With a selected chunk in both parts the search returns the earlier part, although the later
    // one was marked first.
    f.g.Bar(1)->GetMeasure(0)->GetChunks().front()->Select();
    EXPECT_EQ(score.CountPartsWithMarkState(), 2);
    EXPECT_EQ(score.FindPartWithMarkedFlag(), f.g.part);
}

TEST(ScoreParts, PageImagesOfAnyPart) {
    Fixture f(1, 1);
    CScore& score = f.g.score;
    CPart* second = f.AddPart();
    ASSERT_TRUE(second);
    EXPECT_FALSE(score.HasPageBitmaps());
    // One entry in the second part is enough, even though the first part has no images.
    ASSERT_TRUE(second->GetPageImages().SetEntry(0, "", 0, ""));
    EXPECT_TRUE(score.HasPageBitmaps());
}

// A new part of one staff and one bar goes as one undo step and comes back byte for byte.
TEST(ScoreParts, RemovingAPartIsOneUndoableStep) {
    Fixture f(2, 2);
    CPart* second = f.AddPart();
    ASSERT_TRUE(second);
    // AddPart records nothing, so these bytes with two parts are the state undo must reach, and
    // the single group counted below is the removal.
    const auto before = lytest::SaveScore(f.g.score);
    f.txn.Begin(1);
    f.g.score.RemovePart(second, f.txn);
    f.txn.End();
    ASSERT_EQ(f.undo.GetGroupCount(), 1u);
    ASSERT_EQ(f.g.score.GetPartCount(), 1);
    const auto after = lytest::SaveScore(f.g.score);
    ASSERT_TRUE(f.undo.Undo());
    ASSERT_EQ(f.g.score.GetPartCount(), 2);
    // Undo must put the part back in its old place with its old index, not merely back into the
    // score.
    EXPECT_EQ(f.g.score.GetPart(1)->GetPartIndex(), 1);
    EXPECT_EQ(edited::Differences(before, lytest::SaveScore(f.g.score)), "") << "undo";
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(edited::Differences(after, lytest::SaveScore(f.g.score)), "") << "redo";
}

TEST(ScoreParts, RemovingTheFirstPartRenumbersTheRest) {
    Edited e;
    // The id identifies the part that is left: the flute moves from index 1 to index 0 but keeps
    // its id.
    const std::uint32_t fluteId = e.Flute()->GetObjectId();
    e.txn.Begin(1);
    e.Score().RemovePart(e.Piano(), e.txn);
    e.txn.End();
    ASSERT_EQ(e.Score().GetPartCount(), 1);
    EXPECT_EQ(e.Score().GetPart(0)->GetObjectId(), fluteId);
    EXPECT_EQ(e.Score().GetPart(0)->GetPartIndex(), 0);
}

TEST(ScoreParts, RemovingAPartWithoutHistory) {
    Fixture f(2, 2);
    CPart* second = f.AddPart();
    ASSERT_TRUE(second);
    // The same removal through a transaction with a null undo list. `second` is not used again
    // afterwards.
    f.Plain([&](CEditTransaction& t) { f.g.score.RemovePart(second, t); });
    ASSERT_EQ(f.g.score.GetPartCount(), 1);
    EXPECT_EQ(f.g.score.GetPart(0), f.g.part);
}

}  // namespace

namespace {

// Page setup for every part: each part takes the layout, the paper and the four templates, keeps
// its own templates of single pages (a recognised page), and undo gives back the file's bytes.
TEST(ScoreEdits, PageSetupOfEveryPartKeepsEachPartsOwnPageTemplates) {
    Edited e;
    PageTemplate recognised;
    recognised.SetDefaults();
    recognised.paperWidth = ly::kA4Width;
    // Added directly, before the undoable edit, so the page belongs to the state that undo has to
    // give back.
    e.Flute()->GetPageTemplates().AddRecognizedPage(recognised);
    const std::size_t pianoPages = e.Piano()->GetPageTemplates().GetPages().size();
    PageTemplateList setup = e.Piano()->GetPageTemplates();
    // The setup starts as a copy of the piano's templates, and its list of single pages is
    // emptied. If applying it replaced that list too, the flute would lose its recognised page and
    // the size check below would fail.
    setup.GetPages().clear();
    setup.SetLayoutMode(ly::kLayoutFacing);
    PageTemplate wide = setup.GetTemplate(0);
    wide.paperWidth = ly::kLegalWidth + 1000;
    setup.SetTemplate(0, wide);
    edited::ExpectUndoRedoBytes(e, [&](Edited& e) { e.Score().ApplyPageTemplates(e.txn, setup); });
    ASSERT_TRUE(e.undo.Redo());
    for (CPart* part : {e.Piano(), e.Flute()}) {
        EXPECT_EQ(part->GetPageTemplates().GetLayoutMode(), ly::kLayoutFacing);
        EXPECT_EQ(part->GetPageTemplates().GetTemplate(0).paperWidth, ly::kLegalWidth + 1000);
    }
    ASSERT_EQ(e.Flute()->GetPageTemplates().GetPages().size(), 1u);
    EXPECT_EQ(e.Flute()->GetPageTemplates().GetPages()[0].paperWidth, ly::kA4Width);
    EXPECT_EQ(e.Piano()->GetPageTemplates().GetPages().size(), pianoPages);
    // Through a progress job: one step per part.
    CProgressJob job(
        [&](CProgressJob* j, void*) {
            // The setup is already in force after the redo, yet a step is still reported for each
            // part. The stage is opened with the number of parts, 2, and closed at the end.
            e.Score().ApplyPageTemplates(e.txn, setup, j);
            return 1;
        },
        nullptr);
    EXPECT_EQ(job.Run(), 1);
    const auto runs = e.quiet.Records("Progress");
    ASSERT_EQ(runs.size(), 1u);
    std::vector<std::string> ops;
    for (const auto& event : runs[0].progress)
        ops.push_back(std::string(event.op) + " " + std::to_string(event.n));
    EXPECT_EQ(ops, (std::vector<std::string>{"PushStage 2", "Step 1", "Step 1", "PopStage 0"}));
}

}  // namespace
