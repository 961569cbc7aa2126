#pragma once
// The karaoke view: the lyrics of the score document as one long line of syllables per track that
// has lyrics, following playback. A bouncing ball marks the syllable being sung, which is drawn
// in its own colour; sung syllables fade out towards the left edge and coming ones wait in the
// lyric colour. Either the lyrics scroll under a fixed ball, or the ball travels over pages of
// lyrics. The options are program settings, set from the view's menu.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "midi/model/midimeasure.h"
#include "midi/views/midi_scr_view.h"
#include "platform/gdi.h"

class CMidiPart;
class CMidiTrack;
class PlayOrder;

class CMidiKaraokeView : public CMidiScrView {
    DECLARE_DYNCREATE(CMidiKaraokeView)
public:
    // Commands of the view's menu.
    static constexpr UINT kLargest = 57394;
    static constexpr UINT kSmallest = 57398;
    static constexpr UINT kQuarter = 57399;
    static constexpr UINT kSixteenth = 57401;
    static constexpr UINT kShowDashes = 57402;
    static constexpr UINT kScrollLyrics = 57403;
    static constexpr UINT kScrollBall = 57404;
    static constexpr UINT kBackgroundColour = 57406;
    static constexpr UINT kCurrentColour = 57407;
    static constexpr UINT kLyricColour = 57408;
    // Program settings.
    static constexpr int kBackgroundSetting = 1445;
    static constexpr int kCurrentSetting = 1446;
    static constexpr int kLyricSetting = 1447;
    static constexpr int kDashesSetting = 1448;
    static constexpr int kScrollingSetting = 1449;
    static constexpr int kFrequencySetting = 1451;
    static constexpr int kSizeSetting = 1452;
    static constexpr int kBallSetting = 1453;
    // The ball pictures (32 x 32, magenta transparent) for a light and a dark background.
    static constexpr UINT kLightBall = 366;
    static constexpr UINT kDarkBall = 267;
    static constexpr int kBallSize = 32;
    // The width of a bar without lyrics.
    static constexpr int kEmptyBarWidth = 100;

    struct Syllable {
        std::string text;
        // '-' within a word, '_' an extender, else the end of a word.
        char separator = ' ';
        // Sung at this tick (in playing order), for this many ticks.
        std::int32_t tick = 0;
        std::int32_t length = 0;
        int xStart = 0;
        int xEnd = 0;
    };
    struct Line {
        CMidiTrack* track = nullptr;
        std::vector<Syllable> syllables;
        int width = 0;
        int height = 0;
        // The syllable sung now; -1 before the first.
        int current = -1;
        // The horizontal offset of the last drawing.
        int offset = 0;
    };

    CMidiKaraokeView();

    void Update(CView* sender, int code, CHint* hint) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnDraw(CDC* dc) override;

    // ---- what the view holds (for tests)
    const std::vector<Line>& GetLines() const { return m_lines; }
    std::int32_t GetShownTick() const { return m_nTick; }
    int GetTextSize() const { return m_nTextSize; }
    int GetFrequency() const { return m_nFrequency; }
    bool IsBallScrolling() const { return m_bBallScrolling; }
    bool IsShowingDashes() const { return m_bShowDashes; }
    int GetPageOffset() const { return m_nPageOffset; }
    // The ball's screen x of the last drawing.
    int GetBallX() const { return m_nBallX; }

    // The x of LINE at TICK; moves the line's current syllable.
    static int XAt(Line& line, std::int32_t tick);
    // The ball's top at TICK in a client area whose first line is at H, for Q ticks a bounce half.
    static int BallY(std::int32_t tick, int h, std::int32_t q);
    // What is drawn of a syllable.
    static std::string DisplayText(const Syllable& syllable, bool showDashes);
    // A sung syllable's colour at screen centre C with the ball at B.
    static COLORREF FadeColour(COLORREF background, COLORREF lyric, int c, int b);

    // The size of a text in the lyric font.
    using TextMeasure = std::function<CSize(const std::string& text)>;
    // Lays the lyrics of one bar (sung from tick START on pass PASS, LENGTH ticks long) onto LINE
    // from X on, which moves past them; a bar without lyrics takes an empty stretch.
    static void LayoutColumn(Line& line, const std::vector<MidiLyricEntry>& lyrics, std::int32_t start,
                             int pass, std::int32_t length, bool showDashes, const TextMeasure& measure,
                             int& x);

    // Draws the view for TICK on DC (a client area of WIDTH x HEIGHT).
    void DrawAt(CDC* dc, std::int32_t tick, int width, int height);

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    void MapCommands();
    void ReadSettings();
    void MakeFont(int size);
    void LayoutAll();
    void LayoutLine(Line& line, CMidiPart& part, const PlayOrder* order, CDC& measure);
    void Align();
    // Stores VALUE in setting ID and refreshes the view.
    void Store(int id, std::int32_t value);
    void ChooseColour(int id);

    CBitmap m_balls[2];
    std::vector<Line> m_lines;
    std::int32_t m_nTick = -1;
    int m_nTextSize = 40;
    CFont m_font;
    bool m_bHasFont = false;
    int m_nFontSize = 0;
    CBitmap m_offscreen;
    CSize m_offscreenSize;
    bool m_bBallScrolling = false;
    bool m_bShowDashes = false;
    int m_nPageOffset = 0;
    COLORREF m_crBackground = RGB(255, 255, 255);
    COLORREF m_crLyric = RGB(64, 0, 128);
    COLORREF m_crCurrent = RGB(255, 0, 128);
    int m_nBall = 0;
    int m_nFrequency = 1;
    int m_nBallX = 0;
};
