/*
 * Draws the lyrics of the tracks as moving lines of text with a ball bouncing above them. A full
 * update, code 0, reads the settings, makes the font and lays out one line of syllables per track,
 * with a start tick and an x range for each syllable. Play-time hints then only change m_nTick and
 * draw again: XAt turns the tick into an x and marks the current syllable, and DrawAt paints
 * through an off-screen bitmap. Either the text slides under a fixed ball, or the ball crosses the
 * text page by page. For the second way Align first gives equal ticks the same x in the different
 * lines.
 */
#include "midi/views/karaoke_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/playorder.h"
#include "midi/views/midi_view_base.h"
#include "midi/views/midi_view_hooks.h"
#include "operations/properties.h"
#include "platform/colour_chooser.h"
#include "platform/dialog.h"
#include "score/measure.h"
#include "symbols/slice.h"

namespace {

// The lyrics of a bar: a bar of a score's gives its slices' syllables, verse by verse, in the
// lyric events' text form (a closing blank ends a word, a closing hyphen or none goes on, an
// empty text holds the note); a bar of a MIDI file gives its lyric events.
void CollectBarLyrics(const CMidiMeasure& bar, std::vector<MidiLyricEntry>& out) {
    // A bar without a score measure comes from a MIDI file and has its lyric events ready.
    const CMeasure* measure = bar.GetMeasure();
    if (!measure) {
        bar.CollectLyrics(out);
        return;
    }
    for (CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* slice = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!slice || slice->GetLyricCount() == 0) continue;
        // One entry per slice, one record per verse. Verses without text here keep their empty
        // record, because the index in the entry is the verse number that LayoutColumn picks by
        // pass.
        MidiLyricEntry verses;
        for (int verse = 0; verse < slice->GetLyricCount(); ++verse) {
            const LyricSyllable syllable = slice->GetLyric(verse);
            MidiLyricRecord record;
            record.offset = bar.ScoreTimeToTicks(slice->GetStartTime());
            // The last character carries the separator into the event form: "la" with a hyphen
            // becomes "la-", with another separator "la ". An empty syllable and "_" leave the
            // text empty.
            if (!syllable.empty && syllable.text != "_")
                record.text = syllable.text + (syllable.separator == '-' ? '-' : ' ');
            verses.push_back(std::move(record));
        }
        // A slice that is silent in every verse is left out, so the syllable before it stays
        // current.
        if (std::all_of(verses.begin(), verses.end(),
                        [](const MidiLyricRecord& r) { return r.text.empty(); }))
            continue;
        out.push_back(std::move(verses));
    }
}

}  // namespace

IMPLEMENT_DYNCREATE(CMidiKaraokeView, CMidiScrView)

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
// Text sizes in pixels of the setting's values 0 (smallest) to 4 (largest).
constexpr int kSizes[] = {20, 30, 40, 50, 60};
// Ball frequencies of the setting's values: quarter, eighth, sixteenth.
constexpr int kFrequencies[] = {1, 2, 4};

// The setting ID when it lies in 0..COUNT - 1, else FALLBACK (a damaged profile).
int ListSetting(const IPropertiesOwner* settings, int id, int count, int fallback) {
    // The result is used as an index into kSizes, kFrequencies or m_balls, so a value outside the
    // table must not get through.
    const std::int32_t value = settings ? settings->GetPreferenceInt(id) : fallback;
    return value >= 0 && value < count ? value : fallback;
}

}  // namespace

CMidiKaraokeView::CMidiKaraokeView() { MapCommands(); }

void CMidiKaraokeView::MapCommands() {
    for (UINT id = kLargest; id <= kSmallest; ++id) {
        // The IDs run from largest to smallest and the setting the other way, so kSmallest gives
        // 0, which is 20 pixels. The check mark compares the size in use, not the stored number.
        const int value = static_cast<int>(kSmallest - id);
        MapCommand(id, [this, value] { Store(kSizeSetting, value); });
        MapUpdateUI(id, [this, value](CCmdUI* ui) { ui->SetCheck(m_nTextSize == kSizes[value] ? 1 : 0); });
    }
    for (UINT id = kQuarter; id <= kSixteenth; ++id) {
        const int value = static_cast<int>(id - kQuarter);
        MapCommand(id, [this, value] { Store(kFrequencySetting, value); });
        MapUpdateUI(id,
                    [this, value](CCmdUI* ui) { ui->SetCheck(m_nFrequency == kFrequencies[value] ? 1 : 0); });
    }
    for (UINT id : {kScrollLyrics, kScrollBall}) {
        // The setting is 0 for moving lyrics and 1 for a moving ball.
        const int value = id == kScrollBall ? 1 : 0;
        MapCommand(id, [this, value] { Store(kScrollingSetting, value); });
        MapUpdateUI(
            id, [this, value](CCmdUI* ui) { ui->SetRadio(m_bBallScrolling == (value == 1) ? TRUE : FALSE); });
    }
    MapCommand(kShowDashes, [this] { Store(kDashesSetting, m_bShowDashes ? 0 : 1); });
    MapUpdateUI(kShowDashes, [this](CCmdUI* ui) { ui->SetCheck(m_bShowDashes ? 1 : 0); });
    MapCommand(kBackgroundColour, [this] { ChooseColour(kBackgroundSetting); });
    MapCommand(kCurrentColour, [this] { ChooseColour(kCurrentSetting); });
    MapCommand(kLyricColour, [this] { ChooseColour(kLyricSetting); });
    for (UINT id : {kBackgroundColour, kCurrentColour, kLyricColour})
        MapUpdateUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

int CMidiKaraokeView::OnCreate(LPCREATESTRUCT cs) {
    if (CMidiScrView::OnCreate(cs) == -1) return -1;
    // In the order of the ball setting, which DrawAt uses as the index.
    m_balls[0].LoadBitmap(kLightBall);
    m_balls[1].LoadBitmap(kDarkBall);
    OnViewCreated(this);
    return 0;
}

void CMidiKaraokeView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CMidiScrView::OnActivateView(activate, activateView, deactiveView);
    if (!activate) return;
    if (const auto hooks = ly::GetMidiViewHooks(); hooks && hooks->setMainFrameViewKind)
        hooks->setMainFrameViewKind(CMidiViewBase::kViewKind);
}

// ---------------------------------------------------------------- settings and commands

void CMidiKaraokeView::Store(int id, std::int32_t value) {
    // Each setting is written with the type that ReadSettings reads: colours as double words, the
    // dashes as a flag, the rest as integers. Without writable settings nothing is stored.
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings()) {
        if (id == kBackgroundSetting || id == kCurrentSetting || id == kLyricSetting)
            settings->SetPreferenceDword(id, static_cast<std::uint32_t>(value));
        else if (id == kDashesSetting)
            settings->SetPreferenceBool(id, value != 0);
        else
            settings->SetPreferenceInt(id, value);
    }
    // A full update, since size, dashes and scrolling change the layout as well as the picture.
    Update(nullptr, 0, nullptr);
}

void CMidiKaraokeView::ChooseColour(int id) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    const COLORREF colour = settings ? static_cast<COLORREF>(settings->GetPreferenceDword(id)) : 0;
    CLYColorDlg dialog(colour, 0, this);
    if (dialog.DoModal() != IDOK) return;
    Store(id, static_cast<std::int32_t>(dialog.GetColor()));
}

void CMidiKaraokeView::ReadSettings() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    // Without settings the members keep the values they have.
    if (!settings) return;
    m_bBallScrolling = ListSetting(settings, kScrollingSetting, 2, 0) == 1;
    m_bShowDashes = settings->GetPreferenceBool(kDashesSetting);
    // The top byte of a COLORREF changes how GDI reads it, so only the three colour bytes are
    // kept.
    m_crBackground = static_cast<COLORREF>(settings->GetPreferenceDword(kBackgroundSetting)) & 0xFFFFFF;
    m_crLyric = static_cast<COLORREF>(settings->GetPreferenceDword(kLyricSetting)) & 0xFFFFFF;
    m_crCurrent = static_cast<COLORREF>(settings->GetPreferenceDword(kCurrentSetting)) & 0xFFFFFF;
    m_nBall = ListSetting(settings, kBallSetting, 2, 0);
    m_nFrequency = kFrequencies[ListSetting(settings, kFrequencySetting, 3, 0)];
    // Damaged or missing values fall back to entry 2, 40 pixels; for the frequency above it is
    // entry 0.
    m_nTextSize = kSizes[ListSetting(settings, kSizeSetting, 5, 2)];
}

void CMidiKaraokeView::MakeFont(int size) {
    // The font is kept while its size stays the same. A font that could not be made is tried again
    // at the next full update.
    if (m_bHasFont && size == m_nFontSize) return;
    m_font.DeleteObject();
    // On failure m_bHasFont stays false, and both LayoutAll and DrawAt then use the device's
    // default font, so measured and drawn widths still agree.
    m_bHasFont =
        m_font.CreateFont(size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman") != FALSE;
    m_nFontSize = size;
}

// ---------------------------------------------------------------- updates

void CMidiKaraokeView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    Update(sender, static_cast<int>(hint), dynamic_cast<CHint*>(hintObject));
}

void CMidiKaraokeView::Update(CView*, int code, CHint* hint) {
    // The order matters: the font depends on the settings, the widths on the font, and Align on
    // the finished lines.
    if (code == 0) {
        ReadSettings();
        MakeFont(m_nTextSize);
        LayoutAll();
        if (m_bBallScrolling) Align();
        if (m_hWnd) Invalidate();
        return;
    }
    if (code != kHintPlayTime) return;
    const auto* time = dynamic_cast<CPlayTimeHint*>(hint);
    // Negative positions are ignored, and so is the tick already shown, which would only repeat
    // the same picture.
    if (!time || time->GetPosition() < 0 || time->GetPosition() == m_nTick) return;
    // Kept even without a window, so that the next OnDraw starts from the right place.
    m_nTick = time->GetPosition();
    if (!m_hWnd) return;
    // Draws at once instead of invalidating, so playback does not erase the window or wait for a
    // paint message.
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawAt(&dc, m_nTick, client.Width(), client.Height());
}

// ---------------------------------------------------------------- layout

std::string CMidiKaraokeView::DisplayText(const Syllable& syllable, bool showDashes) {
    // "_" stands for a held note and shows nothing. With dashes on, "la" and '-' give "la-"; with
    // dashes off the same syllable gives "la".
    std::string text = syllable.text == "_" ? std::string() : syllable.text;
    if (showDashes && syllable.separator != '_') text += syllable.separator;
    return text;
}

void CMidiKaraokeView::LayoutAll() {
    // Rebuilt in document order, so that no line outlives its track.
    m_lines.clear();
    // Without a document the view is left with no lines.
    CMidi* midi = GetMidi();
    if (!midi) return;
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    // Widths must be taken with the font that DrawAt uses. It is deselected at the end, because a
    // font cannot be deleted while a device context holds it.
    CFont* old = m_bHasFont ? measure.SelectObject(&m_font) : nullptr;
    for (int p = 0; p < midi->GetPartCount(); ++p) {
        CMidiPart* part = midi->GetPart(p);
        const std::unique_ptr<PlayOrder> order = part->BuildPlayOrder();
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            // Lines are indexed by the track's global number, and a negative one counts as 0.
            // Numbers that no track uses leave a line without a track, which DrawAt skips.
            const int index = std::max(0, track->GetGlobalIndex());
            if (static_cast<int>(m_lines.size()) <= index)
                m_lines.resize(static_cast<std::size_t>(index) + 1);
            Line& line = m_lines[static_cast<std::size_t>(index)];
            line = Line();
            line.track = track;
            LayoutLine(line, *part, order.get(), measure);
        }
    }
    if (old) measure.SelectObject(old);
}

void CMidiKaraokeView::LayoutLine(Line& line, CMidiPart& part, const PlayOrder* order, CDC& measure) {
    int x = 0;
    const TextMeasure measureText = [&measure](const std::string& text) {
        return measure.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    };
    // With a play order the columns come as they are performed: a repeated bar appears once for
    // each time it is played, with its own start time and pass. Without one the systems follow
    // each other once, all on pass 0.
    const bool ordered = order && !order->IsEmpty();
    const int columns = ordered ? order->GetCount() : part.GetSystemCount();
    CMidiSystem* next = part.GetFirstSystem();
    for (int i = 0; i < columns; ++i) {
        CMidiSystem* column = nullptr;
        std::int32_t start = 0;
        int pass = 0;
        if (ordered) {
            column = order->GetMidiSystem(i);
            start = order->GetStartTime(i);
            pass = order->GetEntry(i).pass;
        } else {
            column = next;
            next = column ? column->GetNext() : nullptr;
            start = column ? column->GetStartTick() : 0;
        }
        CMidiMeasure* bar = column ? column->GetMeasure(line.track) : nullptr;
        // A bar that repeats the one before shows that one's lyrics.
        while (bar && bar->GetRepeatLast()) bar = bar->GetPrev();
        // A track without a bar in this column takes no room in its line.
        if (!bar) continue;
        std::vector<MidiLyricEntry> lyrics;
        CollectBarLyrics(*bar, lyrics);
        LayoutColumn(line, lyrics, start, pass, bar->GetLength(), m_bShowDashes, measureText, x);
    }
    // The running x after the last column is the full width of the line.
    line.width = x;
}

void CMidiKaraokeView::LayoutColumn(Line& line, const std::vector<MidiLyricEntry>& lyrics, std::int32_t start,
                                    int pass, std::int32_t length, bool showDashes,
                                    const TextMeasure& measure, int& x) {
    if (lyrics.empty()) {
        // A bar without lyrics still takes room, so that the ball keeps moving through it.
        Syllable rest;
        rest.tick = start;
        rest.length = length;
        rest.xStart = x;
        rest.xEnd = x + kEmptyBarWidth;
        x += kEmptyBarWidth;
        line.syllables.push_back(rest);
        return;
    }
    for (const MidiLyricEntry& verses : lyrics) {
        // Guards the index below, which would become -1 for an entry without verses.
        if (verses.empty()) continue;
        // A pass beyond the verses sings the last verse for the rest of the bar.
        if (pass >= static_cast<int>(verses.size())) pass = static_cast<int>(verses.size()) - 1;
        const MidiLyricRecord& lyric = verses[static_cast<std::size_t>(pass)];
        Syllable syllable;
        syllable.text = KaraokeSyllable(lyric.text, syllable.separator);
        // Lyric offsets count from the start of the bar; START puts them on the time axis of the
        // performance.
        syllable.tick = lyric.offset + start;
        syllable.length = lyric.duration;
        std::string shown = DisplayText(syllable, showDashes);
        // A hyphen means that the word goes on, so the next syllable follows without a gap.
        // Otherwise a blank is added to the stored text and to the measured text alike, so that
        // the width includes it.
        if (syllable.separator != '-') {
            syllable.text += ' ';
            shown += ' ';
        }
        const CSize size = measure(shown);
        syllable.xStart = x;
        syllable.xEnd = x + size.cx;
        x = syllable.xEnd;
        // Set from measured text only; bars without lyrics add nothing to it, and DrawAt leaves
        // out a line whose height is not above 0.
        line.height = std::max(line.height, static_cast<int>(size.cy));
        line.syllables.push_back(std::move(syllable));
    }
}

// Builds a map from tick to x that is shared by the lines, then moves the syllables to it. In the
// map x never falls as the tick grows. Example: at tick 0 two lines have syllables of length 480,
// 30 and 50 pixels wide. The first puts tick 480 at 30, the second moves it to 50, and the next
// syllable of both lines then starts at 50 or later.
void CMidiKaraokeView::Align() {
    std::map<std::int32_t, int> map;
    // The x of the last entry at or before TICK, 0 without one.
    const auto before = [&map](std::int32_t tick) {
        auto it = map.upper_bound(tick);
        return it == map.begin() ? 0 : std::prev(it)->second;
    };
    const auto place = [&map](std::int32_t tick, int e) {
        auto it = map.lower_bound(tick);
        // Entries from TICK on that would lie left of E move right together, which keeps the
        // distances between them and so the room already given to other syllables.
        if (it != map.end() && it->second < e) {
            const int shift = e - it->second;
            for (; it != map.end(); ++it) it->second += shift;
        }
        map[tick] = e;
    };
    for (Line& line : m_lines)
        for (const Syllable& s : line.syllables) {
            // The entry at this same tick is included in the search, so E is never less than what
            // is stored there and place cannot move a tick to the left.
            int e = std::max(s.xStart, before(s.tick));
            place(s.tick, e);
            if (s.length > 0) {
                // The end tick needs the full width of the text after the start, but must not fall
                // behind an entry already placed before it.
                e = std::max(e + (s.xEnd - s.xStart), before(s.tick + s.length));
                place(s.tick + s.length, e);
            }
        }
    // Without syllables there is nothing to move.
    if (map.empty()) return;
    for (Line& line : m_lines)
        for (Syllable& s : line.syllables) {
            // The width is taken before xStart changes. Each start tick was placed in the first
            // pass, so map[s.tick] finds an entry and adds none.
            const int width = s.xEnd - s.xStart;
            s.xStart = std::max(s.xStart, map[s.tick]);
            s.xEnd = s.xStart + width;
            // Where another line needed more room for the same time, the syllable is widened up to
            // its end tick.
            if (s.length > 0)
                if (auto it = map.find(s.tick + s.length); it != map.end() && it->second > s.xEnd)
                    s.xEnd = it->second;
        }
}

// Returns the x of TICK and, as a side effect, sets line.current: -1 before the first syllable,
// the syllable count after the end of the last, otherwise the index of the syllable being sung.
// DrawAt relies on that index.
int CMidiKaraokeView::XAt(Line& line, std::int32_t tick) {
    const auto& s = line.syllables;
    const int count = static_cast<int>(s.size());
    if (count == 0) return 0;
    // The search starts at the last result, so during playback it moves a step or so; the two
    // loops also find the place after a jump in either direction. Among syllables at the same tick
    // the last one wins.
    int i = std::clamp(line.current, 0, count - 1);
    while (i > 0 && tick < s[static_cast<std::size_t>(i)].tick) --i;
    while (i + 1 < count && s[static_cast<std::size_t>(i) + 1].tick <= tick) ++i;
    // Before the first syllable x runs at one pixel per tick: 10 ticks early is 10 pixels to the
    // left of it.
    if (tick < s.front().tick) {
        line.current = -1;
        return s.front().xStart + (tick - s.front().tick);
    }
    const Syllable& last = s.back();
    // A last syllable with no length has no end to pass, so it stays current.
    if (i == count - 1 && last.length > 0 && tick >= last.tick + last.length) i = count;
    // Times and positions are 64 bits wide because their product below can exceed 32 bits.
    std::int64_t t0 = 0, t1 = 0, x0 = 0, x1 = 0;
    if (i + 1 < count) {
        const Syllable& a = s[static_cast<std::size_t>(i)];
        const Syllable& b = s[static_cast<std::size_t>(i) + 1];
        t0 = a.tick, x0 = a.xStart, t1 = b.tick, x1 = b.xStart;
    } else {
        // The last syllable runs to its own end, having no next start to aim for. Beyond the end
        // the same slope goes on: from x 100 to 160 in 480 ticks, tick 720 after its start gives
        // 190.
        t0 = last.tick, x0 = last.xStart, t1 = std::int64_t(last.tick) + last.length, x1 = last.xEnd;
    }
    line.current = i;
    // Happens for a last syllable without a length; x stays at its start and the division by zero
    // is avoided.
    if (t1 == t0) return static_cast<int>(x0);
    // Linear between the two starts: from x 0 at tick 0 to x 50 at tick 480, tick 240 gives 25.
    return static_cast<int>(x0 + (x1 - x0) * (tick - t0) / (t1 - t0));
}

// Gives the top edge of the ball, from 0 at the highest point to h - kBallSize at the lowest. With
// h 100 above kBallSize and q 480, tick 0 gives 100, tick 240 gives 30, tick 480 gives 0 and tick
// 960 gives 100 again.
int CMidiKaraokeView::BallY(std::int32_t tick, int h, std::int32_t q) {
    // Dividing few ticks per quarter by the frequency can give 0.
    q = std::max<std::int32_t>(1, q);
    const double bounce = std::fabs(std::sin(tick * std::numbers::pi / 2.0 / q));
    return h - static_cast<int>(std::floor(bounce * (h - kBallSize))) - kBallSize;
}

// Goes C parts of B from the background to the lyric colour, channel by channel: from 0 to 200
// with C 30 and B 120 gives 50. C at or above B gives the full lyric colour, and 0 or less the
// background.
COLORREF CMidiKaraokeView::FadeColour(COLORREF background, COLORREF lyric, int c, int b) {
    if (b <= 0 || c <= 0) return background;
    c = std::min(c, b);
    const auto channel = [c, b](int from, int to) { return static_cast<BYTE>(from + c * (to - from) / b); };
    return RGB(channel(GetRValue(background), GetRValue(lyric)),
               channel(GetGValue(background), GetGValue(lyric)),
               channel(GetBValue(background), GetBValue(lyric)));
}

// ---------------------------------------------------------------- drawing

BOOL CMidiKaraokeView::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_crBackground);
    // TRUE tells Windows that the background is done, so it is not erased a second time.
    return TRUE;
}

void CMidiKaraokeView::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    DrawAt(dc, m_nTick, client.Width(), client.Height());
}

void CMidiKaraokeView::DrawAt(CDC* dc, std::int32_t tick, int width, int height) {
    // A collapsed window has nothing to show, and no page to step by.
    if (width <= 0 || height <= 0) return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    // The bitmap is kept between draws and made anew only when the size changes.
    if (m_offscreenSize != CSize(width, height)) {
        m_offscreen.DeleteObject();
        m_offscreen.CreateCompatibleBitmap(dc, width, height);
        m_offscreenSize = CSize(width, height);
    }
    CBitmap* oldBitmap = memory.SelectObject(&m_offscreen);
    // The bitmap still holds the last picture, so it is filled even when there is no document to
    // draw.
    memory.FillSolidRect(0, 0, width, height, m_crBackground);
    CFont* oldFont = m_bHasFont ? memory.SelectObject(&m_font) : nullptr;
    memory.SetBkColor(m_crBackground);
    const CMidi* midi = GetMidi();
    if (midi) {
        // The ball has the top third of the view and the lines start below it. M, a tenth of the
        // width, is the fixed ball's x and the margin used for paging.
        const int m = width / 10;
        const int top = height / 3;
        int ball = m;
        if (m_bBallScrolling) {
            // The ball goes to the mean x of the lines that have text, as they can differ a little
            // even after Align.
            std::int64_t sum = 0;
            int lines = 0;
            for (Line& line : m_lines)
                if (line.track && line.height > 0) {
                    sum += XAt(line, tick);
                    ++lines;
                }
            const int w = lines ? static_cast<int>(sum / lines) : -1;
            // At least 1 for any positive width, so the loops below come to an end.
            const int step = width - m;
            // P is the text x at the left edge of the view. The first loop pages back, but not
            // below -m, where the text begins at x m. The second pages forward until the ball is
            // at most at width - m. With width 1000, w 801 and p -100 the ball would be at 901,
            // beyond 900, so p becomes 800.
            int& p = m_nPageOffset;
            while (p > -m && w - p < m) p = std::max(-m, p - step);
            while (w - p > width - m) p += step;
            ball = w - p;
        }
        m_nBallX = ball;
        const std::int32_t q = midi->GetTicksPerQuarter() / m_nFrequency;
        CBitmap& picture = m_balls[m_nBall];
        // A ball picture that failed to load is left out; the lyrics are still drawn.
        if (picture.GetSafeHandle())
            ly::DrawTransparentBitmap(&memory, &picture, ball - kBallSize / 2, BallY(tick, top, q), kBallSize,
                                      kBallSize, kMagenta, 0, 0);
        int y = top;
        for (Line& line : m_lines) {
            if (!line.track || line.height <= 0) continue;
            // With a moving ball the lines share the page offset; with a fixed ball each line is
            // shifted so that its own x for this tick lies under the ball.
            const int o = m_bBallScrolling ? m_nPageOffset : XAt(line, tick) - ball;
            if (m_bBallScrolling) XAt(line, tick);
            line.offset = o;
            // The box only places the text: DT_NOCLIP lets it run over, as S.XEND may be narrower
            // than the text drawn.
            const auto draw = [&](const Syllable& s, COLORREF colour) {
                const std::string text = DisplayText(s, m_bShowDashes);
                memory.SetTextColor(colour);
                CRect box(s.xStart - o, y, s.xEnd - o, y + line.height);
                memory.DrawText(text.c_str(), static_cast<int>(text.size()), &box,
                                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
            };
            const int count = static_cast<int>(line.syllables.size());
            // Can be -1 or the syllable count, and then no syllable is drawn as current.
            const int current = line.current;
            if (current >= 0 && current < count)
                draw(line.syllables[static_cast<std::size_t>(current)], m_crCurrent);
            // Sung syllables go from the ball to the left. The first one that ends beyond the left
            // edge stops the loop, since those before it lie further left. After the end of the
            // line, current equals the count and this loop covers the whole line.
            for (int i = std::min(current, count) - 1; i >= 0; --i) {
                const Syllable& s = line.syllables[static_cast<std::size_t>(i)];
                if (s.xEnd - o < 0) break;
                // The middle of the syllable is measured against the ball's x, so the text fades
                // into the background as it nears the left edge.
                draw(s, FadeColour(m_crBackground, m_crLyric, (s.xStart + s.xEnd) / 2 - o, ball));
            }
            // Coming syllables start after the current one, or at 0 while the line has not begun,
            // and stop at the first that starts beyond the right edge.
            for (int i = std::max(current + 1, 0); i < count; ++i) {
                const Syllable& s = line.syllables[static_cast<std::size_t>(i)];
                if (s.xStart - o > width) break;
                draw(s, m_crLyric);
            }
            y += line.height;
        }
    }
    // The finished picture is copied in one step, so the window does not flicker.
    dc->BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY);
    if (oldFont) memory.SelectObject(oldFont);
    // The bitmap must not stay selected, because a later size change deletes it.
    memory.SelectObject(oldBitmap);
}
