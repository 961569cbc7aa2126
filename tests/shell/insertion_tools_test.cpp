// Every insertion tool of the palettes used once through the page view: the tool checked, one
// click where it belongs, the symbol found in the score (or the rule that refuses it), and
// Ctrl+Z back to the bytes the score had before the click.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "layout/page_output.h"
#include "platform/app_utils.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_view.h"
#include "symbols/clef.h"
#include "symbols/duration.h"
#include "symbols/long_chunk.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/pedal_line.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "tests/shell/insertion_session.h"
#include "tests/shell/score_app.h"
#include "tests/support/undo_bytes.h"

namespace insertion_tools_test {

using insertion_session::kMiddleLine;
using insertion_session::kSecondLine;

constexpr UINT kQuarterTool = 16403;
constexpr std::int32_t kBelowStaff = 0x87FFD;
constexpr std::int32_t kAboveChord = 0x88008;

// Where a row clicks.
enum class Target {
    EmptyStaff,  // the middle line, halfway through the empty second bar
    BelowStaff,  // below the staff, halfway through the second bar
    ChordAbove,  // the chord of the first bar, above its middle
    ChordBelow,  // the same chord at its head, below its middle
    Head,        // the head of that chord
    Barline,     // the barline between the two bars
};

struct Row {
    int tool;
    Target target;
    // Queued for the dialog the tool opens; empty for none.
    std::function<ly::DialogAnswer()> dialog;
    // Typed into the text the click opens, ended with Escape; empty for none.
    std::string typed;
    // False: the click leaves the score as it was (the rule named in the check's comment).
    bool changes;
    std::function<void(insertion_session::ScoreView&)> check;
};

// A new score (one treble staff in D major, two bars of 4/4 on one line) with a quarter G on the
// first beat, written once; every row opens a fresh copy of the file.
struct InsertionTools : lytest::FramedApp {
    std::string base;
    std::uint32_t savedMode = 0;
    std::uint16_t savedNumerator = 0;
    std::uint16_t savedDenominator = 0;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        savedMode = g_paletteSet.GetModeFlags();
        savedNumerator = CPaletteSet::s_timeNumerator;
        savedDenominator = CPaletteSet::s_timeDenominator;
        NewPartDescription part = insertion_session::Part({{0, 2 | 16 | 32, 1, 2}}, 1, 2);
        CLyrano4Doc* doc =
            OpenScore(insertion_session::WriteNewScore((dir / "made.enf").string(), part, "Tools"));
        ASSERT_NE(doc, nullptr);
        insertion_session::ScoreView s(doc);
        ASSERT_TRUE(s.Ready());
        s.Tool(kQuarterTool);
        s.Click(s.ClientPoint(s.QuarterX(0, 0), kSecondLine));
        ASSERT_NE(s.Chord(), nullptr);
        base = (dir / "base.enf").string();
        ASSERT_TRUE(doc->WriteScoreFile(base));
        doc->OnCloseDocument();
        ly::PumpMessages();
    }
    void TearDown() override {
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, savedMode);
        CPaletteSet::s_timeNumerator = savedNumerator;
        CPaletteSet::s_timeDenominator = savedDenominator;
        lytest::FramedApp::TearDown();
    }

    CPoint TargetPoint(insertion_session::ScoreView& s, Target target) {
        switch (target) {
            case Target::EmptyStaff:
                return s.ClientPoint(s.QuarterX(1, 2), kMiddleLine);
            case Target::BelowStaff:
                return s.ClientPoint(s.QuarterX(1, 2), kBelowStaff);
            case Target::ChordAbove:
                return s.ClientPoint(s.HeadX(), kAboveChord);
            case Target::ChordBelow:
                return s.ClientPoint(s.HeadX(), kSecondLine);
            case Target::Head:
                return s.ClientPoint(s.HeadX(), kSecondLine);
            case Target::Barline:
                return s.BarlinePoint(0);
        }
        return CPoint();
    }

    void RunRow(const Row& row, int n) {
        SCOPED_TRACE(testing::Message() << "tool " << row.tool);
        const std::string path = (dir / ("row" + std::to_string(n) + ".enf")).string();
        std::filesystem::copy_file(base, path);
        CLyrano4Doc* doc = OpenScore(path);
        ASSERT_NE(doc, nullptr);
        {
            insertion_session::ScoreView s(doc);
            ASSERT_TRUE(s.Ready());
            ly::ScriptedInteractions answers;
            if (row.dialog) answers.QueueDialog(row.dialog());
            const lytest::FileBytes before = lytest::SaveScore(*s.Score());

            s.Tool(static_cast<UINT>(row.tool));
            ASSERT_EQ(g_paletteSet.GetCurrentTool(), row.tool);
            s.Paint();
            // The mouse comes to the place over the staff, as a musician's does: a point off the
            // staff's lines keeps the row the mouse was on.
            s.Move(s.ClientPoint(s.QuarterX(1, 2), kMiddleLine));
            const CPoint at = TargetPoint(s, row.target);
            s.Move(at);
            if (row.target == Target::ChordAbove || row.target == Target::ChordBelow) {
                ASSERT_NE(s.Hover(), nullptr);
                EXPECT_EQ(s.Hover(), s.Chord());
            } else if (row.target == Target::Head) {
                ASSERT_NE(s.Hover(), nullptr);
                EXPECT_EQ(s.Hover(), s.Chord()->GetNotes()[0]);
            } else if (row.target == Target::Barline) {
                ASSERT_NE(s.Hover(), nullptr);
                EXPECT_EQ(s.Hover(), s.EndBarline(0));
            }
            s.Press(at);
            if (!row.typed.empty()) {
                EXPECT_TRUE(s.editor->HasTextEditor());
                s.Type(row.typed);
                s.view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
                ly::PumpMessages();
            }
            if (row.dialog) {
                EXPECT_EQ(answers.PendingDialogs(), 0) << "the tool's dialog was not asked";
            }
            row.check(s);

            if (row.changes) {
                EXPECT_NE(lytest::Differences(before, lytest::SaveScore(*s.Score())), "");
                s.CtrlKey('Z');
            }
            EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(*s.Score())), "");
        }
        g_paletteSet.ResetToolChecks(true);
        doc->OnCloseDocument();
        ly::PumpMessages();
    }
    void RunRows(const std::vector<Row>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) RunRow(rows[i], static_cast<int>(i));
    }
};

// ---- checks

// A slice in the second bar whose voice 1 is a chord (or rest) of DURATION.
template <class Chunk>
std::function<void(insertion_session::ScoreView&)> DurationIn2ndBar(int duration) {
    return [duration](insertion_session::ScoreView& s) {
        const std::vector<CVerticalEventChunk*> slices = s.Slices(1);
        ASSERT_EQ(slices.size(), 1u);
        auto* chunk = dynamic_cast<Chunk*>(slices[0]->GetVoiceChunk(0));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetDurationType(), duration);
    };
}

// The symbol of TAG and KIND stands in the second bar, once.
std::function<void(insertion_session::ScoreView&)> MarkIn2ndBar(TypeTag tag, int kind) {
    return [tag, kind](insertion_session::ScoreView& s) {
        const std::vector<CSimpleMeasureChunk*> marks = s.Marks(1, tag);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->GetKind(), kind);
    };
}

std::function<void(insertion_session::ScoreView&)> Articulation(int byte, std::uint8_t value) {
    return [byte, value](insertion_session::ScoreView& s) {
        ASSERT_NE(s.Chord(), nullptr);
        EXPECT_EQ(int(s.Chord()->GetArticulations().bytes[std::size_t(byte)]), int(value));
    };
}

std::function<void(insertion_session::ScoreView&)> Nothing() {
    return [](insertion_session::ScoreView&) {};
}

TEST_F(InsertionTools, NotesRestsDotsAndAccidentals) {
    std::vector<Row> rows;
    // Notes: a chord of the tool's value where the click is.
    for (int tool = 16400; tool <= 16408; ++tool)
        rows.push_back({tool, Target::EmptyStaff, {}, {}, true, DurationIn2ndBar<CStemChunk>(tool - 16399)});
    // Rests: a rest of the tool's value.
    for (int tool = 16422; tool <= 16430; ++tool)
        rows.push_back({tool, Target::EmptyStaff, {}, {}, true, DurationIn2ndBar<CRestChunk>(tool - 16421)});
    // Dots on the chord.
    for (int dots = 1; dots <= 2; ++dots)
        rows.push_back(
            {16431 + dots, Target::ChordBelow, {}, {}, true, [dots](insertion_session::ScoreView& s) {
                 EXPECT_EQ(s.Chord()->GetDots(), dots);
             }});
    // Accidentals on the head: sharp, double sharp, flat, double flat, natural.
    const int codes[] = {0x80, 0xC0, 0x20, 0x30, 0x08};
    for (int tool = 16416; tool <= 16420; ++tool) {
        const int code = codes[tool - 16416];
        rows.push_back({tool, Target::Head, {}, {}, true, [code](insertion_session::ScoreView& s) {
                            EXPECT_EQ(s.Chord()->GetNotes()[0]->GetAccidental() & 0xFC, code);
                        }});
    }
    // The cluster tool adds a head to the chord a step above.
    rows.push_back({16409, Target::ChordAbove, {}, {}, true, [](insertion_session::ScoreView& s) {
                        EXPECT_EQ(s.Chord()->GetNotes().size(), 2u);
                    }});
    RunRows(rows);
}

TEST_F(InsertionTools, BarlinesEndingsAndJumps) {
    std::vector<Row> rows;
    // Barline and Double Barline clicked inside the second bar split it there: the new barline
    // has the tool's kind, the two outer barlines keep theirs.
    for (int tool = 16456; tool <= 16457; ++tool) {
        const int kind = tool - 16455;
        rows.push_back({tool, Target::EmptyStaff, {}, {}, true, [kind](insertion_session::ScoreView& s) {
                            ASSERT_EQ(s.Grid()->GetSystemCount(), 3);
                            EXPECT_EQ(s.EndBarline(0)->GetKind(), 1);
                            EXPECT_EQ(s.EndBarline(1)->GetKind(), kind);
                            EXPECT_EQ(s.EndBarline(2)->GetKind(), s.LastKindBefore());
                        }});
    }
    // The others clicked on the barline between the bars change its kind.
    for (int tool = 16458; tool <= 16461; ++tool) {
        const int kind = tool - 16455;
        rows.push_back({tool, Target::Barline, {}, {}, true, [kind](insertion_session::ScoreView& s) {
                            ASSERT_EQ(s.Grid()->GetSystemCount(), 2);
                            EXPECT_EQ(s.EndBarline(0)->GetKind(), kind);
                        }});
    }
    // Start of an ending: boxes 1 and 3 of the Repeats dialog store 5; the palette moves on to the
    // end tool.
    rows.push_back({16468,
                    Target::Barline,
                    [] { return ly::DialogAnswer(215).Check(1040).Check(1042).Press(IDOK); },
                    {},
                    true,
                    [](insertion_session::ScoreView& s) {
                        EXPECT_EQ(s.EndBarline(0)->GetEndingNumbers(), 5u);
                        EXPECT_EQ(g_paletteSet.GetCurrentTool(), 16469);
                    }});
    // Cancel in the Repeats dialog leaves the barline alone; the palette still moves on.
    rows.push_back({16468,
                    Target::Barline,
                    [] { return ly::DialogAnswer(215).Check(1040).Press(IDCANCEL); },
                    {},
                    false,
                    [](insertion_session::ScoreView& s) {
                        EXPECT_EQ(s.EndBarline(0)->GetEndingNumbers(), 0u);
                        EXPECT_EQ(g_paletteSet.GetCurrentTool(), 16469);
                    }});
    // End of an ending: the end mark, and the palette back to the start tool.
    rows.push_back({16469, Target::Barline, {}, {}, true, [](insertion_session::ScoreView& s) {
                        EXPECT_TRUE(s.EndBarline(0)->HasEndingEnd());
                        EXPECT_EQ(g_paletteSet.GetCurrentTool(), 16468);
                    }});
    // Jumps attach to the barline with the kind of the tool.
    const int jumps[][2] = {{16462, 1}, {16463, 3}, {16464, 2}, {16465, 4},  {16466, 5}, {16467, 6},
                            {16470, 7}, {16471, 8}, {16472, 9}, {16559, 11}, {16560, 12}};
    for (const auto& jump : jumps) {
        const int kind = jump[1];
        rows.push_back({jump[0], Target::Barline, {}, {}, true, [kind](insertion_session::ScoreView& s) {
                            ASSERT_EQ(s.EndBarline(0)->GetJumps().size(), 1u);
                            EXPECT_EQ(s.EndBarline(0)->GetJumps()[0]->GetKind(), kind);
                        }});
    }
    // A jump needs a barline under the mouse: on the empty staff nothing is attached anywhere.
    rows.push_back({16559, Target::EmptyStaff, {}, {}, false, [](insertion_session::ScoreView& s) {
                        EXPECT_TRUE(s.EndBarline(0)->GetJumps().empty());
                        EXPECT_TRUE(s.EndBarline(1)->GetJumps().empty());
                    }});
    RunRows(rows);
}

TEST_F(InsertionTools, ClefsAndSignatures) {
    std::vector<Row> rows;
    // A clef clicked inside the second bar is a clef of that bar, at the click, of the tool's kind.
    for (int tool = 16447; tool <= 16455; ++tool) {
        const int kind = tool - 16446;
        rows.push_back({tool, Target::EmptyStaff, {}, {}, true, [kind](insertion_session::ScoreView& s) {
                            std::vector<CClefChunk*> clefs;
                            for (CScoreObject* object : s.Measure(1)->GetChunks())
                                if (auto* clef = dynamic_cast<CClefChunk*>(object)) clefs.push_back(clef);
                            ASSERT_EQ(clefs.size(), 1u);
                            EXPECT_EQ(clefs[0]->GetKind(), kind);
                            EXPECT_GT(clefs[0]->GetPosition(), 0);
                        }});
    }
    // The percussion clef starts the staff with kind 10 and takes every key signature away.
    rows.push_back({16553, Target::EmptyStaff, {}, {}, true, [](insertion_session::ScoreView& s) {
                        auto* clef = dynamic_cast<CClefChunk*>(s.Measure(0)->FindStartClef());
                        ASSERT_NE(clef, nullptr);
                        EXPECT_EQ(clef->GetKind(), 10);
                        for (int bar = 0; bar < 2; ++bar) {
                            auto* key =
                                dynamic_cast<CKeySignatureChunk*>(s.Measure(bar)->GetKeySignatureChunk());
                            if (key) {
                                EXPECT_EQ(key->GetCount(), 0) << bar;
                            }
                        }
                    }});
    // Time signatures: the bar clicked starts a signature of the tool's values (the custom
    // values of the palette set for the last tool).
    const int times[][3] = {{16474, 4, 0}, {16475, 2, 0}, {16476, 2, 2}, {16477, 2, 4}, {16478, 3, 4},
                            {16479, 4, 4}, {16480, 3, 8}, {16481, 6, 8}, {16497, 5, 4}};
    for (const auto& time : times) {
        const int numerator = time[1];
        const int denominator = time[2];
        const bool custom = time[0] == 16497;
        rows.push_back({time[0],
                        Target::EmptyStaff,
                        {},
                        {},
                        true,
                        [numerator, denominator](insertion_session::ScoreView& s) {
                            auto* signature =
                                dynamic_cast<CTimeSignatureChunk*>(s.Measure(1)->GetBarTimeSignature());
                            ASSERT_NE(signature, nullptr);
                            EXPECT_EQ(signature->GetFirstBar(), s.Grid()->GetSystem(1));
                            EXPECT_EQ(signature->GetNumerator(), numerator);
                            EXPECT_EQ(signature->GetDenominator(), denominator);
                            // The symbol forms last a whole note.
                            if (denominator == 0) {
                                EXPECT_EQ(signature->GetBarLength(), 172032);
                            }
                        }});
        if (custom) {
            CPaletteSet::s_timeNumerator = 5;
            CPaletteSet::s_timeDenominator = 4;
        }
    }
    // Key signatures: the second bar starts a key of the tool's accidentals.
    for (int tool = 16482; tool <= 16496; ++tool) {
        const int kind = tool == 16482 ? 0 : tool <= 16489 ? 128 : 32;
        const int count = tool == 16482 ? 0 : tool <= 16489 ? tool - 16482 : tool - 16489;
        rows.push_back(
            {tool, Target::EmptyStaff, {}, {}, true, [kind, count](insertion_session::ScoreView& s) {
                 auto* key = dynamic_cast<CKeySignatureChunk*>(s.Measure(1)->GetKeySignatureChunk());
                 ASSERT_NE(key, nullptr);
                 EXPECT_EQ(key->GetFirstMeasure(), s.Measure(1));
                 EXPECT_EQ(key->GetKind(), kind);
                 EXPECT_EQ(key->GetCount(), count);
             }});
    }
    RunRows(rows);
}

TEST_F(InsertionTools, ArticulationsAndFermata) {
    std::vector<Row> rows;
    // Placed marks: 255 above the chord's middle, 1 below it.
    const int placed[][2] = {
        {16434, StemArticulations::kStaccato},       {16435, StemArticulations::kTenuto},
        {16437, StemArticulations::kAccent},         {16438, StemArticulations::kSoftAccent},
        {16548, StemArticulations::kTurn},           {16441, StemArticulations::kMordent},
        {16442, StemArticulations::kInvertedMordent}};
    for (const auto& mark : placed) {
        rows.push_back({mark[0], Target::ChordAbove, {}, {}, true, Articulation(mark[1], 255)});
        rows.push_back({mark[0], Target::ChordBelow, {}, {}, true, Articulation(mark[1], 1)});
    }
    // Tremolo strokes, bowing and sforzato marks.
    for (int tool = 16443; tool <= 16446; ++tool)
        rows.push_back({tool,
                        Target::ChordAbove,
                        {},
                        {},
                        true,
                        Articulation(StemArticulations::kTremolo, std::uint8_t(tool - 16442))});
    rows.push_back({16549, Target::ChordAbove, {}, {}, true, Articulation(StemArticulations::kBowing, 255)});
    rows.push_back({16550, Target::ChordAbove, {}, {}, true, Articulation(StemArticulations::kBowing, 254)});
    rows.push_back({16517, Target::ChordAbove, {}, {}, true, Articulation(StemArticulations::kSforzato, 2)});
    rows.push_back({16516, Target::ChordAbove, {}, {}, true, Articulation(StemArticulations::kSforzato, 1)});
    // An articulation needs a chord: on the empty staff the chord stays unmarked.
    rows.push_back({16434, Target::EmptyStaff, {}, {}, false, Articulation(StemArticulations::kStaccato, 0)});
    // Fermata: -1 above, +1 below.
    rows.push_back({16439, Target::ChordAbove, {}, {}, true, [](insertion_session::ScoreView& s) {
                        EXPECT_EQ(s.Chord()->GetFermata(), -1);
                    }});
    rows.push_back({16439, Target::ChordBelow, {}, {}, true, [](insertion_session::ScoreView& s) {
                        EXPECT_EQ(s.Chord()->GetFermata(), 1);
                    }});
    RunRows(rows);
}

TEST_F(InsertionTools, DynamicsPedalsBreathAndRehearsalMarks) {
    std::vector<Row> rows;
    const int dynamics[][2] = {{16508, 3}, {16509, 4},  {16510, 5},  {16511, 6},  {16512, 7}, {16513, 8},
                               {16514, 9}, {16515, 10}, {16554, 13}, {16555, 14}, {16558, 15}};
    for (const auto& d : dynamics)
        rows.push_back({d[0], Target::BelowStaff, {}, {}, true, MarkIn2ndBar(tags::kDynamics, d[1])});
    rows.push_back({16532, Target::BelowStaff, {}, {}, true, MarkIn2ndBar(tags::kPedal, 1)});
    rows.push_back({16533, Target::BelowStaff, {}, {}, true, MarkIn2ndBar(tags::kPedal, 0)});
    rows.push_back({16551, Target::BelowStaff, {}, {}, true, MarkIn2ndBar(tags::kBreath, 0)});
    for (int tool = 16536; tool <= 16545; ++tool)
        rows.push_back(
            {tool, Target::BelowStaff, {}, {}, true, MarkIn2ndBar(tags::kRehearsal, tool - 16536)});
    RunRows(rows);
}

TEST_F(InsertionTools, TempoWordsAndMetronomeMarks) {
    std::vector<Row> rows;
    for (int tool = 16518; tool <= 16525; ++tool)
        rows.push_back(
            {tool, Target::BelowStaff, {}, {}, true, MarkIn2ndBar(tags::kTempoSymbol, tool - 16517)});
    rows.push_back({16562, Target::BelowStaff, {}, {}, true, MarkIn2ndBar(tags::kTempoSymbol, 9)});
    // The metronome mark takes the Tempo dialog's answer: quarter = 100.
    rows.push_back({16528,
                    Target::BelowStaff,
                    [] { return ly::DialogAnswer(171).Select(1136, 1).SetText(1152, "100").Press(IDOK); },
                    {},
                    true,
                    [](insertion_session::ScoreView& s) {
                        std::vector<CTempoMarkChunk*> marks;
                        for (CScoreObject* object : s.Measure(1)->GetChunks())
                            if (auto* mark = dynamic_cast<CTempoMarkChunk*>(object)) marks.push_back(mark);
                        ASSERT_EQ(marks.size(), 1u);
                        std::int32_t unit = 0, dots = -1, bpm = 0;
                        marks[0]->GetTempo(unit, dots, bpm);
                        EXPECT_EQ(unit, 4);
                        EXPECT_EQ(dots, 0);
                        EXPECT_EQ(bpm, 100);
                    }});
    // Cancel in the Tempo dialog inserts nothing.
    rows.push_back({16528,
                    Target::BelowStaff,
                    [] { return ly::DialogAnswer(171).Press(IDCANCEL); },
                    {},
                    false,
                    Nothing()});
    RunRows(rows);
}

// A dialog opened by the press takes the capture from the view: the release is the dialog's, and
// the next click elsewhere (a palette button) does not come back to the view as a press.
TEST_F(InsertionTools, ADialogOpenedByAPressTakesTheMouseCaptureFromTheView) {
    const std::string path = (dir / "capture.enf").string();
    std::filesystem::copy_file(base, path);
    CLyrano4Doc* doc = OpenScore(path);
    ASSERT_NE(doc, nullptr);
    {
        insertion_session::ScoreView s(doc);
        ASSERT_TRUE(s.Ready());
        ly::ScriptedInteractions answers;
        answers.QueueDialog(ly::DialogAnswer(171).Press(IDCANCEL));
        s.Tool(16528);
        s.Paint();
        const CPoint at = TargetPoint(s, Target::BelowStaff);
        s.Move(at);
        s.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        ly::PumpMessages();
        EXPECT_EQ(answers.PendingDialogs(), 0);
        EXPECT_NE(CWnd::GetCapture(), s.view);
    }
    g_paletteSet.ResetToolChecks(true);
    doc->OnCloseDocument();
    ly::PumpMessages();
}

TEST_F(InsertionTools, ExpressionsAndTexts) {
    std::vector<Row> rows;
    rows.push_back({16563,
                    Target::BelowStaff,
                    [] { return ly::DialogAnswer(349).SetText(2036, "dolce").Press(IDOK); },
                    {},
                    true,
                    [](insertion_session::ScoreView& s) {
                        const std::vector<CSimpleMeasureChunk*> marks = s.Marks(1, tags::kExpression);
                        ASSERT_EQ(marks.size(), 1u);
                        EXPECT_EQ(marks[0]->GetText(), "dolce");
                    }});
    // An empty expression text inserts nothing.
    rows.push_back({16563,
                    Target::BelowStaff,
                    [] { return ly::DialogAnswer(349).SetText(2036, "").Press(IDOK); },
                    {},
                    false,
                    Nothing()});
    // The Text tool opens a text at an empty place; Escape ends the typing and keeps the text.
    rows.push_back({16529, Target::BelowStaff, {}, "Tutti", true, [](insertion_session::ScoreView& s) {
                        EXPECT_FALSE(s.editor->HasTextEditor());
                        std::vector<CTextChunk*> texts;
                        for (CScoreObject* object : s.Measure(1)->GetChunks())
                            if (auto* text = dynamic_cast<CTextChunk*>(object)) texts.push_back(text);
                        ASSERT_EQ(texts.size(), 1u);
                        ASSERT_FALSE(texts[0]->GetTextBlock().lines.empty());
                        EXPECT_EQ(texts[0]->GetTextBlock().lines[0], "Tutti");
                    }});
    RunRows(rows);
}

// ---- an eight-bar piano session

// One slice of a staff: its value, dots and the pitches of its heads (none for a rest).
struct Event {
    int type;
    int dots;
    std::vector<int> pitches;
};

// A note or rest clicked in: the eighth of the 3/4 bar it starts on (0-5), the staff step of
// each head (the first clicked first), an explicit sharp on the first head.
struct Entry {
    int bar;
    int staff;
    int eighth;
    int type;
    bool dotted;
    std::vector<std::int32_t> steps;
    bool sharp = false;
};

// Staff steps: treble from E4 on the bottom line, bass from G2.
enum : std::int32_t {
    F4 = 0x88001,
    G4 = 0x88002,
    A4 = 0x88003,
    B4 = 0x88004,
    C5 = 0x88005,
    D5 = 0x88006,
    E5 = 0x88007,
    F5 = 0x88008,
    G5 = 0x88009,
    G2 = 0x88000,
    A2 = 0x88001,
    B2 = 0x88002,
    C3 = 0x88003,
    D3 = 0x88004,
};
constexpr int kHalf = 3, kQuarter = 4, kEighth = 5;
constexpr int kRest = 0;  // no steps: a rest

// The opening of the Minuet in G major from the Notebook for Anna Magdalena Bach: the melody as
// written, the left hand simplified to chords and dotted halves in the low octave.
std::vector<Entry> MinuetEntries() {
    std::vector<Entry> e;
    auto rh = [&e](int bar, int eighth, int type, std::int32_t step, bool dotted = false,
                   bool sharp = false) {
        e.push_back({bar, 0, eighth, type, dotted, {step}, sharp});
    };
    auto lh = [&e](int bar, int eighth, int type, std::vector<std::int32_t> steps, bool dotted = false) {
        e.push_back({bar, 1, eighth, type, dotted, std::move(steps)});
    };
    rh(0, 0, kQuarter, D5), rh(0, 2, kEighth, G4), rh(0, 3, kEighth, A4), rh(0, 4, kEighth, B4),
        rh(0, 5, kEighth, C5);
    rh(1, 0, kQuarter, D5), rh(1, 2, kQuarter, G4), rh(1, 4, kQuarter, G4);
    rh(2, 0, kQuarter, E5), rh(2, 2, kEighth, C5), rh(2, 3, kEighth, D5), rh(2, 4, kEighth, E5);
    rh(2, 5, kEighth, F5, false, true);
    rh(3, 0, kQuarter, G5), rh(3, 2, kQuarter, G4), rh(3, 4, kQuarter, G4);
    rh(4, 0, kQuarter, C5), rh(4, 2, kEighth, D5), rh(4, 3, kEighth, C5), rh(4, 4, kEighth, B4),
        rh(4, 5, kEighth, A4);
    rh(5, 0, kQuarter, B4), rh(5, 2, kEighth, C5), rh(5, 3, kEighth, B4), rh(5, 4, kEighth, A4),
        rh(5, 5, kEighth, G4);
    rh(6, 0, kQuarter, F4), rh(6, 2, kEighth, G4), rh(6, 3, kEighth, A4), rh(6, 4, kEighth, B4),
        rh(6, 5, kEighth, G4);
    rh(7, 0, kHalf, A4, true);
    // Chords: the lowest head first; the stem goes up and the higher heads land on it.
    lh(0, 0, kHalf, {G2, B2, D3}), lh(0, 4, kQuarter, {});
    lh(1, 0, kHalf, {B2}, true);
    lh(2, 0, kHalf, {C3}, true);
    lh(3, 0, kHalf, {B2}, true);
    lh(4, 0, kHalf, {A2}, true);
    lh(5, 0, kHalf, {G2}, true);
    lh(6, 0, kQuarter, {D3}), lh(6, 2, kQuarter, {B2}), lh(6, 4, kQuarter, {G2});
    lh(7, 0, kHalf, {A2, D3}), lh(7, 4, kQuarter, {});
    return e;
}

// What the saved score holds, bar by bar: MIDI pitches in G major (F sharp from the key).
std::vector<std::vector<Event>> ExpectedRightHand() {
    return {
        {{4, 0, {74}}, {5, 0, {67}}, {5, 0, {69}}, {5, 0, {71}}, {5, 0, {72}}},
        {{4, 0, {74}}, {4, 0, {67}}, {4, 0, {67}}},
        {{4, 0, {76}}, {5, 0, {72}}, {5, 0, {74}}, {5, 0, {76}}, {5, 0, {78}}},
        {{4, 0, {79}}, {4, 0, {67}}, {4, 0, {67}}},
        {{4, 0, {72}}, {5, 0, {74}}, {5, 0, {72}}, {5, 0, {71}}, {5, 0, {69}}},
        {{4, 0, {71}}, {5, 0, {72}}, {5, 0, {71}}, {5, 0, {69}}, {5, 0, {67}}},
        {{4, 0, {66}}, {5, 0, {67}}, {5, 0, {69}}, {5, 0, {71}}, {5, 0, {67}}},
        {{3, 1, {69}}},
    };
}
std::vector<std::vector<Event>> ExpectedLeftHand() {
    return {
        {{3, 0, {43, 47, 50}}, {4, 0, {}}},
        {{3, 1, {47}}},
        {{3, 1, {48}}},
        {{3, 1, {47}}},
        {{3, 1, {45}}},
        {{3, 1, {43}}},
        {{4, 0, {50}}, {4, 0, {47}}, {4, 0, {43}}},
        {{3, 0, {45, 50}}, {4, 0, {}}},
    };
}

std::vector<Event> EventsOf(const insertion_session::ScoreView& s, int bar, int staff) {
    std::vector<Event> events;
    for (CVerticalEventChunk* slice : s.Slices(bar, staff)) {
        CDurationChunk* chunk = slice->GetVoiceChunk(0);
        if (!chunk) continue;
        Event event{chunk->GetDurationType(), chunk->GetDots(), {}};
        if (auto* chord = dynamic_cast<CStemChunk*>(chunk))
            for (CNoteChunk* head : chord->GetNotes()) event.pitches.push_back(head->GetPitch());
        std::sort(event.pitches.begin(), event.pitches.end());
        events.push_back(event);
    }
    return events;
}

std::string Describe(const std::vector<Event>& events) {
    std::string text;
    for (const Event& e : events) {
        text += "[" + std::to_string(e.type) + (e.dots ? "." : "");
        for (int pitch : e.pitches) text += " " + std::to_string(pitch);
        text += "]";
    }
    return text;
}

struct PianoSession : InsertionTools {
    // The client point of eighth EIGHTH (0-5) of the 3/4 bar BAR on STAFF at STEP; with AFTER moved
    // right of the symbols already there as a musician moves on along the bar.
    static CPoint At(insertion_session::ScoreView& s, int bar, int staff, int eighth, std::int32_t step,
                     bool after = true) {
        s.Paint();
        const CMeasure* m = s.Measure(bar, staff);
        LineStaff* row = s.RowOf(m);
        std::int32_t x = 0;
        for (CMeasure* before : row->GetMeasures()) {
            if (before == m) break;
            x += before->GetBarWidth();
        }
        x += m->GetContentLeft() + m->GetContentWidth() * (2 * eighth + 1) / 12;
        std::vector<const CChunk*> chunks;
        if (after)
            for (CVerticalEventChunk* slice : s.Slices(bar, staff)) {
                chunks.push_back(slice);
                if (CDurationChunk* chunk = slice->GetVoiceChunk(0)) chunks.push_back(chunk);
            }
        for (const CChunk* chunk : chunks)
            if (const HitRect* r = insertion_session::ScoreView::HitOf(row, chunk))
                x = std::max(x, r->right + 400);
        return s.PointOnRow(row, x, (step & 0xFFFF) << 8);
    }
    // A click at eighth EIGHTH of BAR on STAFF at STEP, the mouse coming over the staff first.
    static void ClickAt(insertion_session::ScoreView& s, int bar, int staff, int eighth, std::int32_t step) {
        s.Paint();
        s.Move(At(s, bar, staff, eighth, kMiddleLine));
        s.Click(At(s, bar, staff, eighth, step));
    }
    // A click at STEP under or over the first chord of BAR on STAFF, where its dynamic or tempo goes.
    static void ClickAtFirstChord(insertion_session::ScoreView& s, int bar, int staff, std::int32_t step) {
        s.Paint();
        const std::int32_t x = ChordX(s, bar, staff, 0);
        ASSERT_GE(x, 0);
        LineStaff* row = s.RowOf(s.Measure(bar, staff));
        s.Move(s.PointOnRow(row, x, (kMiddleLine & 0xFFFF) << 8));
        s.Click(s.PointOnRow(row, x, (step & 0xFFFF) << 8));
    }
    // The minuet's time and key, then its notes and rests entered with the tools.
    static void EnterMinuet(insertion_session::ScoreView& s) {
        // 3/4 from the first bar; G major on both staves.
        s.Tool(16478);
        ClickAt(s, 0, 0, 2, kMiddleLine);
        s.Tool(16483);
        ClickAt(s, 0, 0, 2, kMiddleLine);
        ClickAt(s, 0, 1, 2, kMiddleLine);

        // The notes and rests, then the heads of the chords, the dots and the sharp.
        const std::vector<Entry> entries = MinuetEntries();
        for (const Entry& e : entries) {
            SCOPED_TRACE(testing::Message()
                         << "bar " << e.bar + 1 << " staff " << e.staff << " eighth " << e.eighth);
            const std::size_t index = s.Slices(e.bar, e.staff).size();
            if (e.steps.empty()) {
                s.Tool(static_cast<UINT>(16421 + e.type));
                ClickAt(s, e.bar, e.staff, e.eighth, kMiddleLine);
            } else {
                s.Tool(static_cast<UINT>(16399 + e.type));
                ClickAt(s, e.bar, e.staff, e.eighth, e.steps[0]);
            }
            ASSERT_EQ(s.Slices(e.bar, e.staff).size(), index + 1);
            // On the chord's head: each click lays the bar out again, so the head is found anew.
            auto onHead = [&](std::int32_t step) {
                s.Paint();
                const std::int32_t x = ChordX(s, e.bar, e.staff, index);
                EXPECT_GE(x, 0);
                return s.PointOnRow(s.RowOf(s.Measure(e.bar, e.staff)), x, (step & 0xFFFF) << 8);
            };
            for (std::size_t h = 1; h < e.steps.size(); ++h) s.Click(onHead(e.steps[h]));
            if (e.dotted || e.sharp) {
                const UINT tool = e.dotted ? 16432 : 16416;
                s.Release(static_cast<UINT>(16399 + e.type));
                s.Tool(tool);
                s.Click(onHead(e.steps[0]));
                s.Release(tool);
                ASSERT_FALSE(g_paletteSet.IsToolCheckedAndEnabled(static_cast<int>(tool)));
            }
        }
    }
    // The head x of the chord that starts on EIGHTH of BAR on STAFF, from the row's left edge.
    static std::int32_t ChordX(insertion_session::ScoreView& s, int bar, int staff, std::size_t index) {
        const std::vector<CVerticalEventChunk*> slices = s.Slices(bar, staff);
        if (index >= slices.size()) return -1;
        auto* chord = dynamic_cast<CStemChunk*>(slices[index]->GetVoiceChunk(0));
        if (!chord || chord->GetNotes().empty()) return -1;
        const HitRect* r =
            insertion_session::ScoreView::HitOf(s.RowOf(s.Measure(bar, staff)), chord->GetNotes()[0]);
        return r ? (r->left + r->right) / 2 : -1;
    }
};

TEST_F(PianoSession, EightBarsOfAMinuetEnteredWithTheToolsAreSavedAsPlayedAndDrawnOnThePage) {
    NewPartDescription part = insertion_session::Part({{0, 2 | 16 | 32, 1, 0}, {0, 2 | 16 | 32, 2, 0}}, 2, 4);
    CLyrano4Doc* doc =
        OpenScore(insertion_session::WriteNewScore((dir / "new.enf").string(), part, "Minuet in G"));
    ASSERT_NE(doc, nullptr);
    insertion_session::ScoreView s(doc);
    ASSERT_TRUE(s.Ready());
    ASSERT_EQ(s.Grid()->GetSystemCount(), 8);

    ASSERT_NO_FATAL_FAILURE(EnterMinuet(s));

    // "p" under the first bar, "f" under the fifth, quarter = 100 above the first.
    s.Tool(16510);
    ClickAtFirstChord(s, 0, 0, 0x87FFD);
    s.Tool(16513);
    ClickAtFirstChord(s, 4, 0, 0x87FFD);
    {
        ly::ScriptedInteractions answers;
        answers.QueueDialog(ly::DialogAnswer(171).Select(1136, 1).SetText(1152, "100").Press(IDOK));
        s.Tool(16528);
        ClickAtFirstChord(s, 0, 0, 0x8800E);
        EXPECT_EQ(answers.PendingDialogs(), 0) << "the Tempo dialog was not asked";
    }
    g_paletteSet.ResetToolChecks(true);

    // Saved, opened again, and read bar by bar.
    const std::string saved = (dir / "minuet.enf").string();
    ASSERT_TRUE(doc->WriteScoreFile(saved));
    CLyrano4Doc* again = OpenScore(saved);
    ASSERT_NE(again, nullptr);
    insertion_session::ScoreView r(again);
    ASSERT_TRUE(r.Ready());
    ASSERT_EQ(r.Grid()->GetSystemCount(), 8);
    // The first page, for a person to look at (written first: it shows what went wrong too).
    const std::filesystem::path png = lytest::OutputDir() / "piano_session_page_1.png";
    ASSERT_TRUE(ly::WritePagePng(*r.Score()->GetPart(0), 0, 100, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    const auto right = ExpectedRightHand();
    const auto left = ExpectedLeftHand();
    for (int bar = 0; bar < 8; ++bar) {
        SCOPED_TRACE(testing::Message() << "bar " << bar + 1);
        EXPECT_EQ(Describe(EventsOf(r, bar, 0)), Describe(right[std::size_t(bar)]));
        EXPECT_EQ(Describe(EventsOf(r, bar, 1)), Describe(left[std::size_t(bar)]));
    }
    auto* time = dynamic_cast<CTimeSignatureChunk*>(r.Measure(0)->GetBarTimeSignature());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 3);
    EXPECT_EQ(time->GetDenominator(), 4);
    EXPECT_EQ(time->GetBars().size(), 8u);
    for (int staff = 0; staff < 2; ++staff) {
        auto* key = dynamic_cast<CKeySignatureChunk*>(r.Measure(0, staff)->GetKeySignatureChunk());
        ASSERT_NE(key, nullptr) << staff;
        EXPECT_EQ(key->GetKind(), 128) << staff;
        EXPECT_EQ(key->GetCount(), 1) << staff;
    }
    const std::vector<CSimpleMeasureChunk*> piano = r.Marks(0, tags::kDynamics);
    ASSERT_EQ(piano.size(), 1u);
    EXPECT_EQ(piano[0]->GetKind(), 5);
    const std::vector<CSimpleMeasureChunk*> forte = r.Marks(4, tags::kDynamics);
    ASSERT_EQ(forte.size(), 1u);
    EXPECT_EQ(forte[0]->GetKind(), 8);
    std::vector<CTempoMarkChunk*> marks;
    for (CScoreObject* object : r.Measure(0)->GetChunks())
        if (auto* mark = dynamic_cast<CTempoMarkChunk*>(object)) marks.push_back(mark);
    ASSERT_EQ(marks.size(), 1u);
    std::int32_t unit = 0, dots = -1, bpm = 0;
    marks[0]->GetTempo(unit, dots, bpm);
    EXPECT_EQ(unit, 4);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(bpm, 100);
}

}  // namespace insertion_tools_test

namespace insertion_tools_test {

// The spanning symbols drawn with the mouse over the minuet: the button goes down at one note,
// the mouse moves with it held to another, and the button comes up there.
struct SpanSession : PianoSession {
    static void Drag(insertion_session::ScoreView& s, CPoint from, CPoint to) {
        s.Paint();
        s.Move(from);
        s.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        for (int step = 1; step <= 4; ++step) {
            const CPoint at(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
            s.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        }
        s.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        s.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        ly::PumpMessages();
    }
    // The client point at the head of chord INDEX of BAR on STAFF, STEPS staff steps above it.
    // DX page units right of it.
    static CPoint Head(insertion_session::ScoreView& s, int bar, int staff, std::size_t index,
                       std::int32_t step, std::int32_t dx = 0) {
        s.Paint();
        return s.PointOnRow(s.RowOf(s.Measure(bar, staff)), ChordX(s, bar, staff, index) + dx,
                            (step & 0xFFFF) << 8);
    }
    static int CountLongChunks(insertion_session::ScoreView& s, TypeTag tag, int staff) {
        int count = 0;
        for (CScoreObject* object : s.Grid()->GetStaff(staff)->GetLongChunks())
            if (object->GetTypeTag() == tag) ++count;
        return count;
    }
};

TEST_F(SpanSession, SlursHairpinsOttavaAndPedalLineDrawnOverTheMinuetWithTheMouse) {
    NewPartDescription part = insertion_session::Part({{0, 2 | 16 | 32, 1, 0}, {0, 2 | 16 | 32, 2, 0}}, 2, 4);
    CLyrano4Doc* doc =
        OpenScore(insertion_session::WriteNewScore((dir / "new.enf").string(), part, "Minuet in G"));
    ASSERT_NE(doc, nullptr);
    insertion_session::ScoreView s(doc);
    ASSERT_TRUE(s.Ready());
    ASSERT_NO_FATAL_FAILURE(EnterMinuet(s));
    const std::size_t before = doc->GetUndoList()->UndoCount();

    struct Span {
        UINT tool;
        int bar;
        int staff;
        std::size_t first, last;
        std::int32_t fromStep, toStep;
        TypeTag tag;
    };
    // Slurs over the eighths of bars 1, 3 and 5 (dragged down: above the notes), a crescendo
    // under bar 3 and a decrescendo under bar 6 (dragged up: below them), an ottava over bar 2.
    const Span spans[] = {
        {16436, 0, 0, 1, 4, 0x88010, 0x87FFC, MakeTypeTag("slu-")},
        {16436, 2, 0, 1, 4, 0x88010, 0x87FFC, MakeTypeTag("slu-")},
        {16436, 4, 0, 1, 4, 0x88010, 0x87FFC, MakeTypeTag("slu-")},
        {16504, 2, 0, 0, 4, 0x87FFC, 0x88010, MakeTypeTag("dyn-")},
        {16505, 5, 0, 0, 4, 0x87FFC, 0x88010, MakeTypeTag("dyn-")},
        {16546, 1, 0, 0, 2, 0x88010, 0x87FFC, MakeTypeTag("al8-")},
    };
    for (const Span& span : spans) {
        SCOPED_TRACE(testing::Message() << "tool " << span.tool << " bar " << span.bar + 1);
        const int had = CountLongChunks(s, span.tag, span.staff);
        s.Tool(span.tool);
        // A band from before the first note to after the last, over the notes' height.
        // The mouse comes over the staff first, as a hand moving to the notes does.
        s.Move(Head(s, span.bar, span.staff, span.first, kMiddleLine));
        Drag(s, Head(s, span.bar, span.staff, span.first, span.fromStep, -300),
             Head(s, span.bar, span.staff, span.last, span.toStep, 300));
        ASSERT_EQ(CountLongChunks(s, span.tag, span.staff), had + 1);
        // From just before the first covered note to just after the last, in that bar.
        auto* made = dynamic_cast<CLongChunkData*>(s.Grid()->GetStaff(span.staff)->GetLongChunks().back());
        ASSERT_NE(made, nullptr);
        const std::vector<CVerticalEventChunk*> slices = s.Slices(span.bar, span.staff);
        EXPECT_EQ(made->GetStartAnchor()->GetMeasure(), s.Measure(span.bar, span.staff));
        EXPECT_EQ(made->GetEndAnchor()->GetMeasure(), s.Measure(span.bar, span.staff));
        EXPECT_EQ(made->GetStartAnchor()->GetPosition(), slices[span.first]->GetPosition() - 1);
        EXPECT_EQ(made->GetEndAnchor()->GetPosition(), slices[span.last]->GetPosition() + 1);
        EXPECT_EQ(s.editor->GetDragKind(), 0);
    }
    // A pedal line under the left hand's second bar, from the band's two ends.
    s.Tool(16535);
    s.Move(s.PointInBar(1, s.BarX(1, 1, 1), kMiddleLine, 1));
    Drag(s, s.PointInBar(1, s.BarX(1, 1, 1), 0x87FFC, 1), s.PointInBar(1, s.BarX(1, 15, 1), 0x87FFA, 1));
    ASSERT_EQ(CountLongChunks(s, tags::kPedalLineData, 1), 1);
    auto* pedal = dynamic_cast<CLongPedalChunkData*>(s.Grid()->GetStaff(1)->GetLongChunks().back());
    ASSERT_NE(pedal, nullptr);
    ASSERT_EQ(pedal->GetSteps().size(), 2u);
    EXPECT_EQ(pedal->GetSteps()[0]->GetMeasure(), s.Measure(1, 1));
    EXPECT_EQ(pedal->GetSteps()[1]->GetMeasure(), s.Measure(1, 1));
    EXPECT_LT(pedal->GetSteps()[0]->GetPosition(), pedal->GetSteps()[1]->GetPosition());
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), before + std::size(spans) + 1);
    g_paletteSet.ResetToolChecks(true);

    // Saved and opened again, the spans are there; the page for a person to look at.
    const std::string saved = (dir / "minuet_spans.enf").string();
    ASSERT_TRUE(doc->WriteScoreFile(saved));
    CLyrano4Doc* again = OpenScore(saved);
    ASSERT_NE(again, nullptr);
    insertion_session::ScoreView r(again);
    ASSERT_TRUE(r.Ready());
    EXPECT_EQ(CountLongChunks(r, MakeTypeTag("slu-"), 0), 3);
    EXPECT_EQ(CountLongChunks(r, MakeTypeTag("dyn-"), 0), 2);
    EXPECT_EQ(CountLongChunks(r, tags::kPedalLineData, 1), 1);
    const std::filesystem::path png = lytest::OutputDir() / "span_session_page_1.png";
    ASSERT_TRUE(ly::WritePagePng(*r.Score()->GetPart(0), 0, 100, png.string()));
}

}  // namespace insertion_tools_test
