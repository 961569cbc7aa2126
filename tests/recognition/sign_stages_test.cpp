// The symbol stage sequencer on a synthetic page of one system of two staves: the order of its
// stages and twelve progress steps, a cancel, pages without staves, failed work buffers, the
// barline edges it sets, the barline items and the clean container at every page start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "platform/globalmem.h"
#include "platform/interaction.h"
#include "platform/progress.h"
#include "platform/services.h"
#include "recognition/driver/page_job.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/recognition_ui.h"
#include "recognition/symbols/loc_exc.h"
#include "tests/recognition/recording_builder.h"
#include "tests/recognition/recording_ui.h"
#include "tests/recognition/synthetic_page.h"

namespace sign_stages_test {

using lytest::RecordingBuilder;
using lytest::SyntheticPage;

// A page recogniser whose symbol stages note their calls, with the progress steps done so far,
// and let a test act inside them.
class StageRecorder : public CPageRecognizer {
public:
    // The box moves down 200 rows per stave, as the staves do on the page. The 2 returned here
    // must come back as the clef argument of the key stage, and the box's left 210 and the 2
    // reappear in the builder's "clef 210 2 0".
    int RecognizeClef(RECT* rect, int stave) override {
        Note("clef", stave);
        *rect = RECT{210, 90 + 200 * stave, 240, 190 + 200 * stave};
        return 2;
    }
    int RecognizeKeySignature(int stave, int clef, KeySignatureParts* parts) override {
        Note("key", stave);
        EXPECT_EQ(clef, 2);
        parts->value = 1;
        parts->count = 1;
        // The casts are needed because Rect16 holds 16-bit fields and brace initialisation rejects
        // a narrowing from int. The left edge 250 and the value 1 are what the builder later
        // reports as "key 250 1 32".
        parts->parts[0] = Rect16{250, std::int16_t(110 + 200 * stave), 258, std::int16_t(150 + 200 * stave)};
        return 0x201;
    }
    int RecognizeTimeSignature(int slot) override {
        Note("time", slot);
        return 1;
    }
    int PrepareBarSymbols(int bar, int stave) override {
        Note("bar", stave);
        (void)bar;
        return 0;
    }
    // The comma expression notes the call and then yields the 0 to return; the one-line overrides
    // below work the same way.
    int TraceNoteColumn(int stave) override { return Note("column", stave), 0; }
    int RecognizeClefChange(int stave) override { return Note("clefchange", stave), 0; }
    int RecognizeKeyChange(int stave) override { return Note("keychange", stave), 0; }
    int PrepareStaveSymbols(int stave) override { return Note("stave", stave), 1; }
    int ScanFretDiagrams(int stave) override { return Note("fret", stave), 1; }
    void RecognizeSignCandidates() override { Note("signs", 0); }

    // "name stave@steps"
    void Note(const char* name, int value) {
        // The position is a fraction of the whole line, so multiplying by kSignSteps gives the
        // steps done. Rounding keeps a product a hair under 3 from being cut to 2. Without a
        // progress line the count reads -1.
        const int steps = line ? static_cast<int>(std::lround(line->GetPosition() * kSignSteps)) : -1;
        calls.push_back(std::string(name) + " " + std::to_string(value) + "@" + std::to_string(steps));
        // The call is recorded before the hook runs, so a hook that cancels or throws still leaves
        // its own call in the list.
        if (inside) inside(calls.back());
    }

    // Borrowed from PageRun, which sets it only while RecognizePage runs; hooks may use it to
    // cancel.
    CProgressJob* line = nullptr;
    std::vector<std::string> calls;
    std::function<void(const std::string&)> inside;
};

// One system of two staves joined by a bracket, with barlines through both at 600 and 1000.
SyntheticPage TwoStaves() {
    SyntheticPage page(1600, 700);
    page.AddStave(200, 100, 1400);
    page.AddStave(200, 300, 1400);
    // The bracket stands just left of the staves' start at 200 and spans rows 92 to 390, past both
    // staves, which ties them into one system.
    page.FillRect(188, 92, 196, 390);
    page.AddBarline(0, 1, 600);
    page.AddBarline(0, 1, 1000);
    return page;
}

// A page recognised on a progress line of its own (run headless), with what it reported.
struct PageRun {
    // The whole page is recognised inside the constructor, so a test must set the recogniser's
    // hook before it creates a PageRun and can read the result and ops straight after.
    PageRun(StageRecorder& recognizer, const SyntheticPage& page, RecordingBuilder& builder) {
        ly::ScriptedInteractions script;
        RecogPageJob job;
        job.image = page.image();
        job.builder = &builder;
        builder.realSeeks = true;
        builder.NewPart();
        CProgressJob line(
            [&](CProgressJob* j, void*) {
                // The hooks and the step count in Note need the job that is running, and it is
                // known only inside this callback.
                recognizer.line = j;
                const int r = recognizer.RecognizePage(job, j);
                recognizer.line = nullptr;
                return r;
            },
            nullptr);
        result = line.Run();
        // The script has recorded the progress by the time Run returns. Only the first record is
        // read, and ops stays empty if there is none.
        const auto runs = script.Records("Progress");
        if (!runs.empty())
            for (const ly::ProgressEvent& e : runs[0].progress)
                ops.push_back(e.op + " " + std::to_string(e.n));
    }
    int result = -1;
    std::vector<std::string> ops;
};

std::vector<std::string> Steps(int n) {
    // Opening the stage is an entry of its own, so Steps(3) has four entries: "PushStage 12" and
    // three times "Step 1".
    std::vector<std::string> ops{"PushStage 12"};
    for (int i = 0; i < n; ++i) ops.push_back("Step 1");
    return ops;
}

TEST(SignStages, EveryStageRunsInOrderBetweenTheTwelveSteps) {
    const SyntheticPage page = TwoStaves();
    StageRecorder recognizer;
    RecordingBuilder builder;
    int largest = 0;
    recognizer.inside = [&](const std::string& call) {
        // The barline lists are already filled when the first clef is asked for. The count
        // includes record 0, which is no barline, so two barlines give at least 3.
        if (call == "clef 0@2") largest = recognizer.BarlinesOf(0)->Count();
    };
    PageRun run(recognizer, page, builder);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.ops, Steps(12));
    ASSERT_GE(largest, 3) << "the two barlines were not found";

    // Clefs of both staves come before any key signature, because the key stage is handed the
    // clef. Slot 0 is the time signature at the system's start.
    std::vector<std::string> expected{"clef 0@2", "clef 1@2", "key 0@2", "key 1@2", "time 0@2"};
    for (int s = 0; s < 2; ++s)
        for (const char* name : {"bar", "clefchange", "keychange"})
            expected.push_back(std::string(name) + " " + std::to_string(s) + "@3");
    // One slot follows for each further record of stave 0's list: a count of 3 gives "time 1@4"
    // and "time 2@4".
    for (int k = 1; k < largest; ++k) expected.push_back("time " + std::to_string(k) + "@4");
    for (int s = 0; s < 2; ++s)
        for (const char* name : {"stave", "fret"})
            expected.push_back(std::string(name) + " " + std::to_string(s) + "@5");
    expected.push_back("signs 0@5");
    // The bar number is not part of a note, so the three calls for one stave look alike. The list
    // is compared whole, so any stray call, such as a "column", would fail the test too.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 3; ++i) expected.push_back("bar " + std::to_string(s) + "@6");
    EXPECT_EQ(recognizer.calls, expected);
    // What the clef and key stages found reaches the page score, keys first.
    EXPECT_EQ(builder.calls,
              (std::vector<std::string>{"key 250 1 32", "key 250 1 32", "clef 210 2 0", "clef 210 2 0"}));
    // The clefs were emitted above, so an empty list here shows that the container is cleared by
    // the end of the page.
    EXPECT_EQ(recognizer.Container().Clefs().GetCount(), 0);
    EXPECT_EQ(builder.GetPageState(), CScoreBuilder::kPageEnded);
}

TEST(SignStages, ACancelDuringTheClefsTakesEffectAtTheThirdStepAndEmitsNothing) {
    const SyntheticPage page = TwoStaves();
    StageRecorder recognizer;
    RecordingBuilder builder;
    recognizer.inside = [&](const std::string& call) {
        // The match includes the step count, so the cancel comes after two steps, with the rest of
        // that step's stages still to run.
        if (call == "clef 0@2") recognizer.line->Cancel();
    };
    PageRun run(recognizer, page, builder);
    EXPECT_EQ(run.result, 0);
    // The third step is still recorded, and the bar stages that would be noted with "@3" never
    // start.
    EXPECT_EQ(run.ops, Steps(3));
    EXPECT_EQ(recognizer.calls,
              (std::vector<std::string>{"clef 0@2", "clef 1@2", "key 0@2", "key 1@2", "time 0@2"}));
    EXPECT_TRUE(builder.calls.empty());
    EXPECT_EQ(recognizer.Container().Clefs().GetCount(), 0);
    EXPECT_EQ(recognizer.Container().KeySignatures().GetCount(), 0);
    EXPECT_EQ(recognizer.Container().Barlines().GetCount(), 0);
}

TEST(SignStages, APageWithoutStavesFailsWithoutOpeningAStage) {
    // Without staff detection the recogniser holds no stave.
    StageRecorder recognizer;
    RecordingBuilder builder;
    RecogPageJob job;
    ly::ScriptedInteractions script;
    // RecognizeSigns is called directly, since RecognizePage would run the staff detection first.
    CProgressJob line([&](CProgressJob* j, void*) { return recognizer.RecognizeSigns(builder, job, j); },
                      nullptr);
    EXPECT_EQ(line.Run(), 0);
    const auto runs = script.Records("Progress");
    ASSERT_EQ(runs.size(), 1u);
    // The run itself is recorded, but not even a "PushStage" is in it.
    EXPECT_TRUE(runs[0].progress.empty());
    EXPECT_TRUE(recognizer.calls.empty());
}

TEST(SignStages, AFailedWorkBufferShowsItsBoxAndFailsThePageWithoutLeaks) {
    const SyntheticPage page = TwoStaves();
    struct Case {
        const char* what;
        std::function<bool(SIZE_T)> fails;
        UINT text;
    };
    // Buffers are picked out by their size in bytes. The first test takes multiples of 7800 from
    // 23400 up; the chord buffers do not match it, as 204800 leaves a remainder of 2000 and 12800
    // is too small.
    const std::vector<Case> cases = {
        {"signature slots", [](SIZE_T b) { return b >= 3 * 7800 && b % 7800 == 0; }, 24657},
        {"first chord buffer", [](SIZE_T b) { return b == 2008; }, 24656},
        {"fifth chord buffer", [](SIZE_T b) { return b == 8 * 1600; }, 24656},
        {"ninth chord buffer", [](SIZE_T b) { return b == 204800; }, 24656},
        {"tenth chord buffer", [](SIZE_T b) { return b == 206848; }, 24656},
    };
    for (const Case& c : cases) {
        lytest::RecordingUi ui;
        ly::ScopedService<ly::RecognitionUiService> installed(&ui);
        StageRecorder recognizer;
        RecordingBuilder builder;
        // Counted after the recogniser and builder exist, so their own blocks are in the number
        // and only what the page leaves behind can change it.
        const std::size_t blocks = ly::GlobalBlockCount();
        int result = -1;
        {
            // With -1 no allocation fails by itself; the predicate set next decides from the size.
            ly::ScopedGlobalAllocFailure failing(-1);
            ly::SetGlobalAllocFailurePredicate(c.fails);
            PageRun run(recognizer, page, builder);
            result = run.result;
        }
        EXPECT_EQ(result, 0) << c.what;
        // Comparing the whole list also proves that the box is shown once, not again by an outer
        // stage.
        EXPECT_EQ(ui.texts, std::vector<UINT>{c.text}) << c.what;
        EXPECT_EQ(ui.captions, std::vector<UINT>{24642}) << c.what;
        EXPECT_EQ(ui.shown, std::vector<std::string>{c.text == 24657 ? "RecognizeSigns: Not enough memory."
                                                                     : "RecognizeChords: Not enough memory."})
            << c.what;
        EXPECT_EQ(ly::GlobalBlockCount(), blocks) << c.what;
        EXPECT_TRUE(builder.calls.empty()) << c.what;
    }
}

TEST(SignStages, TheOssiaPassGetsTheSameChordBuffersAsTheSignStages) {
    const SyntheticPage page = TwoStaves();
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.NewSettingSet();
    settings.AddIntItem(CPageRecognizer::kOssiasSetting, false, 1);
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    std::vector<SIZE_T> sizes;
    StageRecorder recognizer;
    RecordingBuilder builder;
    {
        ly::ScopedGlobalAllocFailure watching(-1);
        // The predicate only listens: it notes each size and returns false, so every allocation
        // goes through.
        ly::SetGlobalAllocFailurePredicate([&](SIZE_T bytes) {
            sizes.push_back(bytes);
            return false;
        });
        PageRun run(recognizer, page, builder);
        EXPECT_EQ(run.result, 1);
    }
    auto count = [&](SIZE_T bytes) { return std::count(sizes.begin(), sizes.end(), bytes); };
    // One buffer of this size for the sign stages and one for the ossia pass. The 12800-byte size
    // is used twice in each pass, hence 4 below.
    EXPECT_EQ(count(204800), 2);
    EXPECT_EQ(count(206848), 2);
    EXPECT_EQ(count(8 * 1600), 4);
    EXPECT_EQ(count(4), 0);
}

TEST(SignStages, TheInitialHeadWidthsStopAt255) {
    struct Case {
        int d, first, second;
    };
    // The expected widths are d/32 and d/16, each rounded half up, plus d/4. For 80 that is 3 + 20
    // and 5 + 20. For 820 the first is 231, while the second would be 51 + 205 = 256 and stops at
    // 255, so each width is capped on its own.
    for (const Case& c : {Case{40, 1 + 10, 3 + 10}, Case{80, 3 + 20, 5 + 20}, Case{800, 25 + 200, 50 + 200},
                          Case{820, 26 + 205, 255}, Case{2000, 255, 255}}) {
        int first = -1, second = -1;
        CPageRecognizer::InitialHeadWidths(c.d, &first, &second);
        EXPECT_EQ(first, c.first) << c.d;
        EXPECT_EQ(second, c.second) << c.d;
    }
}

TEST(SignStages, TheOpeningBarlinesEndWithTheSignsAndLaterOnesReachTheirTimeSignatures) {
    const SyntheticPage page = TwoStaves();
    StageRecorder recognizer;
    RecordingBuilder builder;
    int count0 = 0, count1 = 0;
    std::int16_t pastList = -1, second = -1;
    std::vector<BarlineList> seen(2);
    recognizer.inside = [&](const std::string& call) {
        SignatureSlot* slots = recognizer.SignBuffers().slots;
        if (call == "clef 0@2") {
            BarlineList& zero = *recognizer.BarlinesOf(0);
            BarlineList& one = *recognizer.BarlinesOf(1);
            count0 = zero.Count();
            count1 = one.Count();
            // Stave 0's barline k is record 1 + k; stave 1's lies past its list.
            zero[0].right = 1;
            // The right field of record 0 is the index where the stave's barlines start. Set to
            // the count, it sends barline 1 to record count1 + 1, beyond the list, which must then
            // be left alone.
            one[0].right = static_cast<std::int16_t>(count1);
            second = zero[2].right;
            pastList = one[count1 + 1].right;
        }
        if (call == "time 0@2") {
            // The hook runs inside the time stage, so these ends are in place before the barline
            // edges are worked out. The two staves differ on purpose: the larger, 320, must win
            // for both.
            slots[0].keyRecords[0].entries[8].right = 300;
            slots[0].keyRecords[1].entries[8].right = 320;
        }
        if (call == "time 1@4") {
            slots[1].keyRecords[0].entries[8].right = 1300;
            slots[1].keyRecords[1].entries[8].right = 1300;
        }
        if (call == "stave 0@5") {
            // The lists are copied here because all the time signature stages are over by now and
            // the edges are final.
            seen[0] = *recognizer.BarlinesOf(0);
            seen[1] = *recognizer.BarlinesOf(1);
        }
    };
    PageRun run(recognizer, page, builder);
    EXPECT_EQ(run.result, 1);
    ASSERT_GE(count0, 3);
    // Barline 1 must end left of 1300 beforehand, or the check for 1300 below would prove nothing.
    ASSERT_LT(second, 1300);
    // The opening barlines of the system end where its staves' signs end farthest.
    EXPECT_EQ(seen[0][1].right, 320);
    EXPECT_EQ(seen[1][1].right, 320);
    // Barline 1 of stave 0 reaches the time signature after it; stave 1's is not in its list.
    EXPECT_EQ(seen[0][2].right, 1300);
    EXPECT_EQ(seen[1][count1 + 1].right, pastList);
}

TEST(SignStages, BarlinesAreFiledAndEveryPageStartsWithAnEmptyContainer) {
    const SyntheticPage page = TwoStaves();
    StageRecorder recognizer;
    std::vector<int> filed;
    int expected = 0;
    int throwOn = 1;  // pages 1 to 3 fail inside a stage
    recognizer.inside = [&](const std::string& call) {
        if (call != "clef 0@2") return;
        filed.push_back(recognizer.Container().Barlines().GetCount());
        // Every barline of each stave, and the strokes in the gap above it within two units.
        expected = 0;
        for (int s = 0; s < 2; ++s) {
            const BarlineList& bars = *recognizer.BarlinesOf(s);
            const BarlineList& gap = *recognizer.GapStrokesOf(s);
            // Record 0 is skipped in both lists. Each barline counts once, plus once for every gap
            // stroke at most two units away across, so a stroke near two barlines counts twice.
            for (int i = 1; i < bars.Count(); ++i) {
                ++expected;
                for (int g = 1; g < gap.Count(); ++g)
                    if (std::abs(gap[g].left - bars[i].left) <= 2 * recognizer.Unit()) ++expected;
            }
        }
        EXPECT_EQ(recognizer.Container().Clefs().GetCount(), 0);
        // This item is left behind on purpose: each page, failed or not, must have removed it by
        // its end.
        recognizer.Container().Jumps().AddCharItem(0, RECT{1, 1, 2, 2}, 'S');
        // These two are thrown as pointers to heap objects, which the language does not free, so
        // the handler has to; the block count below watches for leaks. The third is thrown by
        // value and needs a handler of its own.
        if (throwOn == 1) throw new CLocExc_NoMemory;
        if (throwOn == 2) throw new CLocExc_BadNumStave(70);
        if (throwOn == 3) throw std::invalid_argument("index");
    };
    // The hook reads this same variable by reference. The recogniser is shared by all four pages,
    // so page 4 succeeds only if the three failures left nothing harmful in it.
    for (throwOn = 1; throwOn <= 4; ++throwOn) {
        RecordingBuilder builder;
        const std::size_t blocks = ly::GlobalBlockCount();
        PageRun run(recognizer, page, builder);
        EXPECT_EQ(run.result, throwOn == 4 ? 1 : 0) << throwOn;
        EXPECT_EQ(builder.GetPageState(), CScoreBuilder::kPageEnded) << throwOn;
        EXPECT_EQ(ly::GlobalBlockCount(), blocks) << throwOn;
        EXPECT_EQ(recognizer.Container().Jumps().GetCount(), 0) << throwOn;
        // Exactly one entry per page, and a guard for the back() that follows.
        ASSERT_EQ(filed.size(), static_cast<std::size_t>(throwOn));
        EXPECT_EQ(filed.back(), expected) << throwOn;
    }
    EXPECT_GE(expected, 4);  // two barlines on each stave at least
}

}  // namespace sign_stages_test
