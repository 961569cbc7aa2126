// The karaoke view on a MIDI file with lyric events: the lines it lays out, the syllable lit at
// each time of playback, pictures of a scripted session, and its rules one by one: verses on
// repeated passes, the ball's height, the fade, the options as remembered settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "midi/views/karaoke_view.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "tests/midi/smf_bytes.h"
#include "tests/shell/score_app.h"

namespace karaoke_view_test {

using Karaoke = CMidiKaraokeView;
using Syllable = CMidiKaraokeView::Syllable;

// The syllables of the song: tick and lyric text.
struct Sung {
    std::uint32_t tick;
    const char* text;
};
// Bars 1 and 2 a quarter a syllable, bar 3 without words, bar 4 again.
const std::vector<Sung> kWords = {{0, "Twin-"},  {120, "kle "},  {240, "twin-"}, {360, "kle "},
                                  {480, "lit-"}, {600, "tle "},  {720, "star "}, {1440, "How "},
                                  {1560, "I "},  {1680, "won-"}, {1800, "der "}};

// Format 1 at 120 ticks per quarter, 4/4, four bars: the conductor and a melody whose every note
// carries its syllable as a lyric event (FF 05) just before it; bar 3 has notes only.
std::vector<std::uint8_t> LyricSong() {
    using namespace miditest;
    Bytes conductor{0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x58, 4, 4, 2, 24, 8};
    VarLen(conductor, 4 * 480);
    conductor.insert(conductor.end(), {0xFF, 0x2F, 0});
    std::vector<std::pair<std::uint32_t, const char*>> notes;
    for (const Sung& s : kWords) notes.emplace_back(s.tick, s.text);
    notes.emplace_back(960, nullptr);
    notes.emplace_back(1200, nullptr);
    std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes body;
    std::uint32_t now = 0;
    for (const auto& [tick, text] : notes) {
        VarLen(body, tick - now);
        now = tick;
        if (text) {
            const std::string word(text);
            body.insert(body.end(), {0xFF, 0x05, static_cast<std::uint8_t>(word.size())});
            body.insert(body.end(), word.begin(), word.end());
            body.push_back(0);
        }
        body.insert(body.end(), {0x90, 67, 90, 0x78, 0x80, 67, 0});
        now += 120;
    }
    body.insert(body.end(), {0, 0xFF, 0x2F, 0});
    return Cat({Header(1, 2, 120), Track(conductor), Track(body)});
}

struct KaraokeView : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        // The karaoke options are program settings, in the test's own profile.
        app.BuildProgramPreferences();
        app.RegisterProgramSettings();
        doc = OpenMidiBytes(LyricSong());
        ASSERT_NE(doc, nullptr);
    }
    // Window > Karaoke View, in a frame of 800 x 400.
    Karaoke* Open() {
        std::vector<CView*> before;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) before.push_back(doc->GetNextView(pos));
        doc->OnCmdMsg(CLyrano4Doc::kKaraokeView, CN_COMMAND, nullptr, nullptr);
        Karaoke* view = nullptr;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (CView* v = doc->GetNextView(pos); std::find(before.begin(), before.end(), v) == before.end())
                view = dynamic_cast<Karaoke*>(v);
        if (!view) return nullptr;
        frame->MoveWindow(0, 0, 840, 480);
        view->GetParentFrame()->MoveWindow(0, 0, 800, 400);
        ly::PumpMessages();
        return view;
    }
    // Playback at TICK, as the player tells the views.
    void PlayAt(std::int32_t tick) {
        CPlayTimeHint time(doc->GetMidi(), {tick}, tick, true, false, true);
        doc->UpdateMidiViews(kHintPlayTime, &time);
    }
    static const Karaoke::Line* SungLine(const Karaoke* view) {
        for (const Karaoke::Line& line : view->GetLines())
            if (line.track && line.height > 0) return &line;
        return nullptr;
    }
    void Picture(Karaoke* view, const std::string& name) {
        ly::PumpMessages();
        view->UpdateWindow();
        EXPECT_TRUE(ly::SaveWindowPicture(view->m_hWnd, (lytest::OutputDir() / name).string()));
    }
};

// The melody's line: a syllable per lyric event at its tick, the empty bar 3 as 100 pixels of
// nothing; playing lights each syllable from its tick on. Pictures at four times, then with the
// ball travelling over the page.
TEST_F(KaraokeView, EachSyllableIsLitAtItsTime) {
    Karaoke* view = Open();
    ASSERT_NE(view, nullptr);
    CRect client;
    view->GetClientRect(&client);
    const int width = client.Width();
    const Karaoke::Line* line = SungLine(view);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->track, doc->GetMidi()->GetPart(0)->GetTrack(1));
    std::vector<std::int32_t> ticks;
    std::vector<std::string> texts;
    for (const Syllable& s : line->syllables) {
        ticks.push_back(s.tick);
        texts.push_back(s.text);
    }
    EXPECT_EQ(ticks,
              (std::vector<std::int32_t>{0, 120, 240, 360, 480, 600, 720, 960, 1440, 1560, 1680, 1800}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Twin", "kle ", "twin", "kle ", "lit", "tle ", "star ", "",
                                               "How ", "I ", "won", "der "}));
    const Syllable& rest = line->syllables[7];
    EXPECT_EQ(rest.xEnd - rest.xStart, Karaoke::kEmptyBarWidth);
    EXPECT_EQ(rest.length, 480);
    for (std::size_t i = 1; i < line->syllables.size(); ++i)
        EXPECT_EQ(line->syllables[i].xStart, line->syllables[i - 1].xEnd) << i;

    const struct {
        std::int32_t tick;
        int current;
        const char* picture;
    } times[] = {{0, 0, "karaoke-1-start.png"},
                 {130, 1, nullptr},
                 {250, 2, nullptr},
                 {610, 5, "karaoke-2-little.png"},
                 {1000, 7, "karaoke-3-empty-bar.png"},
                 {1690, 10, "karaoke-4-wonder.png"}};
    for (const auto& at : times) {
        SCOPED_TRACE(at.tick);
        PlayAt(at.tick);
        EXPECT_EQ(view->GetShownTick(), at.tick);
        EXPECT_EQ(SungLine(view)->current, at.current);
        // The lyrics scroll under a ball a tenth of the width from the left.
        EXPECT_EQ(view->GetBallX(), width / 10);
        if (at.picture) Picture(view, at.picture);
    }

    view->OnCmdMsg(Karaoke::kScrollBall, CN_COMMAND, nullptr, nullptr);
    view->OnCmdMsg(Karaoke::kLargest, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(view->IsBallScrolling());
    EXPECT_EQ(view->GetTextSize(), 60);
    PlayAt(300);
    Picture(view, "karaoke-5-ball-mode.png");
    EXPECT_EQ(SungLine(view)->current, 2);
}

// The song converted to a score: the lyrics are now the score's, under its notes, and the
// karaoke view of the score sings them at the same ticks.
TEST_F(KaraokeView, AScoreSingsTheLyricsUnderItsNotes) {
    ly::InstallScoreMidiRenderer();
    script.QueueDialog(ly::DialogAnswer(178).Press(IDOK));  // the conversion's options
    frame->SendMessage(WM_COMMAND, 32890, 0);               // Convert MIDI to ENF
    ly::PumpMessages();
    CLyrano4Doc* midiDoc = doc;
    for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* tmpl = app.GetNextDocTemplate(t);
        for (POSITION d = tmpl->GetFirstDocPosition(); d;)
            if (auto* other = dynamic_cast<CLyrano4Doc*>(tmpl->GetNextDoc(d)); other && other != midiDoc)
                doc = other;
    }
    ASSERT_NE(doc, midiDoc);
    ASSERT_TRUE(doc->HasOwnScore());
    Karaoke* view = Open();
    ASSERT_NE(view, nullptr);
    const Karaoke::Line* line = SungLine(view);
    ASSERT_NE(line, nullptr);
    std::vector<std::int32_t> ticks;
    std::vector<std::string> texts;
    for (const Syllable& syllable : line->syllables) {
        ticks.push_back(syllable.tick);
        texts.push_back(syllable.text);
    }
    EXPECT_EQ(ticks,
              (std::vector<std::int32_t>{0, 120, 240, 360, 480, 600, 720, 960, 1440, 1560, 1680, 1800}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Twin", "kle ", "twin", "kle ", "lit", "tle ", "star ", "",
                                               "How ", "I ", "won", "der "}));
    PlayAt(1690);
    EXPECT_EQ(SungLine(view)->current, 10);
}

// In ball mode the lyrics stay and the ball travels; past nine tenths of the width the page
// jumps by nine tenths, and back at the start it jumps back.
TEST_F(KaraokeView, BallModeTurnsPages) {
    Karaoke* view = Open();
    ASSERT_NE(view, nullptr);
    view->OnCmdMsg(Karaoke::kScrollBall, CN_COMMAND, nullptr, nullptr);
    view->OnCmdMsg(Karaoke::kLargest, CN_COMMAND, nullptr, nullptr);
    CRect client;
    view->GetClientRect(&client);
    const int w = client.Width();
    PlayAt(0);
    EXPECT_EQ(view->GetPageOffset(), -(w / 10));
    EXPECT_EQ(view->GetBallX(), w / 10);
    const Karaoke::Line* line = SungLine(view);
    ASSERT_NE(line, nullptr);
    ASSERT_GT(line->width, w);
    // The first tick whose x passes nine tenths of the width turns the page.
    std::int32_t turned = -1;
    for (std::int32_t t = 0; t < 1920 && turned < 0; t += 10) {
        PlayAt(t);
        if (view->GetPageOffset() != -(w / 10)) turned = t;
    }
    ASSERT_GE(turned, 0);
    EXPECT_EQ(view->GetPageOffset(), -(w / 10) + (w - w / 10));
    EXPECT_LE(view->GetBallX(), w - w / 10);
    Picture(view, "karaoke-6-next-page.png");
    PlayAt(5);
    EXPECT_EQ(view->GetPageOffset(), -(w / 10));
}

// Verses: the first pass sings verse 1, the second verse 2, a third pass over two verses verse 2
// again; a position with fewer verses lowers the pass for the rest of the bar.
TEST(KaraokeLayout, PassesSingTheirVerses) {
    const Karaoke::TextMeasure measure = [](const std::string& text) {
        return CSize(static_cast<int>(text.size()) * 10, 20);
    };
    const std::vector<MidiLyricEntry> bar = {
        {{0, 0, "one "}, {0, 0, "two "}}, {{120, 0, "a-"}}, {{240, 0, "x "}, {240, 0, "y "}}};
    const struct {
        int pass;
        std::vector<std::string> texts;
    } rows[] = {{0, {"one ", "a", "x "}}, {1, {"two ", "a", "x "}}, {2, {"two ", "a", "x "}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pass);
        Karaoke::Line line;
        int x = 50;
        Karaoke::LayoutColumn(line, bar, 960, row.pass, 480, false, measure, x);
        std::vector<std::string> texts;
        for (const Syllable& s : line.syllables) texts.push_back(s.text);
        EXPECT_EQ(texts, row.texts);
        ASSERT_EQ(line.syllables.size(), 3u);
        EXPECT_EQ(line.syllables[0].tick, 960);
        EXPECT_EQ(line.syllables[1].tick, 1080);
        EXPECT_EQ(line.syllables[0].xStart, 50);
        // "a" is within a word: no blank after it.
        EXPECT_EQ(line.syllables[1].xEnd - line.syllables[1].xStart, 10);
        EXPECT_EQ(line.height, 20);
    }
    Karaoke::Line empty;
    int x = 0;
    Karaoke::LayoutColumn(empty, {}, 480, 0, 480, false, measure, x);
    ASSERT_EQ(empty.syllables.size(), 1u);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(empty.height, 0);
}

// What is drawn of a syllable: "_" nothing; with dashes the separator follows, but never '_'.
TEST(KaraokeLayout, DisplayText) {
    const struct {
        const char* text;
        char separator;
        bool dashes;
        const char* shown;
    } rows[] = {{"_", ' ', false, ""},      {"_", '-', true, "-"},   {"lit", '-', false, "lit"},
                {"lit", '-', true, "lit-"}, {"la", '_', true, "la"}, {"star", ' ', true, "star "}};
    for (const auto& row : rows) {
        Syllable s;
        s.text = row.text;
        s.separator = row.separator;
        EXPECT_EQ(Karaoke::DisplayText(s, row.dashes), row.shown) << row.text << row.dashes;
    }
}

// The ball rests on the line (its top 32 above it) at multiples of 2q ticks and reaches the top
// of the window halfway between; an eighth frequency halves q.
TEST(KaraokeLayout, BallHeightFollowsTheSine) {
    const int h = 200;
    const struct {
        std::int32_t tick, q;
        int y;
    } rows[] = {
        {0, 120, 168},   {120, 120, 0}, {240, 120, 168}, {60, 120, 50},  // 200 - floor(0.7071 * 168) - 32
        {0, 60, 168},    {60, 60, 0},   {120, 60, 168},  {30, 60, 50},
        {5, 0, 168 - 0},  // q of 0 is taken as 1: sin(5 pi / 2) = 1 ... top
    };
    for (std::size_t i = 0; i + 1 < std::size(rows); ++i)
        EXPECT_EQ(Karaoke::BallY(rows[i].tick, h, rows[i].q), rows[i].y) << rows[i].tick << " " << rows[i].q;
    EXPECT_EQ(Karaoke::BallY(5, h, 0), 0);
}

// x along a line: before the first syllable from its start at a pixel a tick, then between the
// syllables' starts, and over the last one's length to its end.
TEST(KaraokeLayout, XAtInterpolates) {
    Karaoke::Line line;
    line.syllables = {{"a", ' ', 100, 0, 0, 40}, {"b", ' ', 200, 0, 40, 100}, {"c", ' ', 300, 100, 100, 150}};
    const struct {
        std::int32_t tick;
        int x, current;
    } rows[] = {{50, -50, -1}, {100, 0, 0},   {150, 20, 0},  {250, 70, 1},
                {300, 100, 2}, {350, 125, 2}, {420, 160, 3}, {120, 8, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(Karaoke::XAt(line, row.tick), row.x) << row.tick;
        EXPECT_EQ(line.current, row.current) << row.tick;
    }
}

// Sung syllables fade from the lyric colour at the ball to the background at the left edge; a
// ball at or left of the edge leaves them in the background colour.
TEST(KaraokeLayout, FadeColour) {
    const COLORREF bg = RGB(255, 255, 255), lyric = RGB(55, 0, 155);
    const struct {
        int c, b;
        COLORREF colour;
    } rows[] = {{0, 80, bg}, {-5, 80, bg}, {80, 80, lyric}, {200, 80, lyric}, {40, 80, RGB(155, 128, 205)},
                {10, 0, bg}, {10, -3, bg}};
    for (const auto& row : rows)
        EXPECT_EQ(Karaoke::FadeColour(bg, lyric, row.c, row.b), row.colour) << row.c << " " << row.b;
}

// The options are program settings: a command stores its value at once and a new view takes it;
// values a damaged profile may hold fall back to the defaults.
TEST_F(KaraokeView, OptionsAreRememberedAndDamagedValuesFallBack) {
    Karaoke* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTextSize(), 40);
    EXPECT_EQ(view->GetFrequency(), 1);
    EXPECT_FALSE(view->IsBallScrolling());
    view->OnCmdMsg(Karaoke::kSmallest, CN_COMMAND, nullptr, nullptr);
    view->OnCmdMsg(Karaoke::kQuarter + 1, CN_COMMAND, nullptr, nullptr);
    view->OnCmdMsg(Karaoke::kShowDashes, CN_COMMAND, nullptr, nullptr);
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetPreferenceInt(Karaoke::kSizeSetting), 0);
    EXPECT_EQ(settings->GetPreferenceInt(Karaoke::kFrequencySetting), 1);
    EXPECT_TRUE(settings->GetPreferenceBool(Karaoke::kDashesSetting));
    EXPECT_TRUE(lytest::CommandMarked(*view, Karaoke::kSmallest));
    EXPECT_FALSE(lytest::CommandMarked(*view, Karaoke::kLargest));
    Karaoke* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTextSize(), 20);
    EXPECT_EQ(second->GetFrequency(), 2);
    EXPECT_TRUE(second->IsShowingDashes());

    IPropertiesOwner* writable = ly::GetWritableProgramSettings();
    writable->SetPreferenceInt(Karaoke::kSizeSetting, 9);
    writable->SetPreferenceInt(Karaoke::kFrequencySetting, -1);
    writable->SetPreferenceInt(Karaoke::kScrollingSetting, 7);
    writable->SetPreferenceInt(Karaoke::kBallSetting, 5);
    second->Update(nullptr, 0, nullptr);
    EXPECT_EQ(second->GetTextSize(), 40);
    EXPECT_EQ(second->GetFrequency(), 1);
    EXPECT_FALSE(second->IsBallScrolling());
    PlayAt(100);

    // A colour chosen in the colour dialog is stored at once.
    script.QueueDialog(
        ly::DialogAnswer("Color").SetText(706, "0").SetText(707, "0").SetText(708, "64").Press(IDOK));
    second->OnCmdMsg(Karaoke::kBackgroundColour, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(settings->GetPreferenceDword(Karaoke::kBackgroundSetting), RGB(0, 0, 64));

    // A collapsed window draws nothing and does not loop.
    CClientDC dc(second);
    second->OnCmdMsg(Karaoke::kScrollBall, CN_COMMAND, nullptr, nullptr);
    second->DrawAt(&dc, 1800, 0, 0);
    second->DrawAt(&dc, 1800, 0, 300);
}

// Every option is on the karaoke view's View menu.
TEST(KaraokeMenu, EveryOptionIsOnTheMenu) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(271));
    for (UINT id = Karaoke::kLargest; id <= Karaoke::kLyricColour; ++id)
        if (id != 57405) EXPECT_NE(ly::FindMenuWithCommand(menu.m_hMenu, id), nullptr) << id;
}

}  // namespace karaoke_view_test
