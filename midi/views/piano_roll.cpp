// The piano roll's track, rows, rectangles, keyboard, drawing, voice chooser and updates.
#include "midi/views/piano_roll.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/playback.h"
#include "midi/performance/player.h"
#include "midi/performance/recorder.h"
#include "midi/views/midi_frame.h"
#include "midi/views/midi_pch_rect.h"
#include "midi/views/midi_record_targets.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/frame.h"
#include "platform/splitter.h"
#include "score/midi_instrument.h"
#include "score/staff.h"

IMPLEMENT_DYNCREATE(CMidiPianoRoll, CMidiViewBase)

using midiview::IsBlackKey;
using midiview::Trunc;

namespace {

constexpr int kPlaneUnits = CMidiPianoRoll::kKeyUnits * CMidiPianoRoll::kKeys;
constexpr int kFirstVoiceColour = 1554;
constexpr int kFirstChannelColour = 1284;
// The lowest y scale: the whole keyboard in about 650 pixels.
constexpr double kMinScaleY = 0.02;
// The upper pane takes this share of the frame when the lower one opens.
constexpr double kUpperShare = 0.8;

COLORREF InstrumentColour(const CMidiInstrument* instrument) {
    return instrument ? static_cast<COLORREF>(GetInstrumentStaffColor(*instrument)) : RGB(0, 0, 0);
}

}  // namespace

CMidiPianoRoll::CMidiPianoRoll() {
    m_dScaleX = 0.25;
    // A key row of 256 units is 25.6 pixels high at this scale, until FitKeyRange picks another.
    m_dScaleY = 0.1;
    m_dMinScaleY = kMinScaleY;
    SetBands(GetTopBand(), kHeaderWidth);
    m_voiceChooser.m_bOwnFont = true;
    MapControl(CBN_SELCHANGE, kVoiceChooser, [this] { OnVoiceChosen(); });
    MapCommands();
}

CMidiPianoRoll::~CMidiPianoRoll() {
    m_pLitMarker = nullptr;
    m_strip.clear();
}

int CMidiPianoRoll::OnCreate(LPCREATESTRUCT cs) {
    if (CMidiViewBase::OnCreate(cs) == -1) return -1;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
    // The height given to a drop-down combo box includes its open list, hence 18 ruler heights.
    // The fill below covers a track set before the window existed, since FillVoiceChooser does
    // nothing without a window.
    m_voiceChooser.Create(style, CRect(0, 0, m_nLeftBand, 18 * m_nTopBand), this, kVoiceChooser);
    PlaceVoiceChooser();
    FillVoiceChooser();
    return 0;
}

void CMidiPianoRoll::OnDestroy() {
    // Both steps come before the base's handler: the document is told to forget this view for
    // recording, and a note still being previewed is stopped.
    if (auto* targets = dynamic_cast<IMidiRecordTargets*>(GetDocument())) targets->ForgetRecordView(this);
    if (m_bPreviewing)
        if (CMidiPlayback* playback = CMidiPlayback::Instance()) playback->StopPreviewNote();
    m_bPreviewing = false;
    CMidiViewBase::OnDestroy();
}

// ---------------------------------------------------------------- part and track

void CMidiPianoRoll::SetPart(CMidiPart* part) {
    // SetTrack returns at once for the track already shown; clearing the pointer first makes it
    // run in full even when the part yields the same track again. A part without tracks, or a
    // format-1 part with a single one, leaves the view without a track.
    m_pTrack = nullptr;
    CMidiViewBase::SetPart(part);
    CMidiTrack* track = nullptr;
    if (part && part->GetTrackCount() > 0) {
        const CMidi* midi = GetMidi();
        // A format-1 file keeps its tempo and signatures in the first track: its music starts at
        // the second.
        if (midi && midi->GetFileFormat() != 0)
            track = part->GetTrackCount() >= 2 ? part->GetTrack(1) : nullptr;
        else
            track = part->GetTrack(0);
    }
    if (track) SetTrack(track);
}

void CMidiPianoRoll::SetTrack(CMidiTrack* track) {
    if (track == m_pTrack) return;
    // The base's SetPart is called directly, as this class's own would pick a track and call back
    // here. The new track is stored before the chooser, title and other pane are refreshed,
    // because they read it.
    m_pTrack = nullptr;
    if (track) CMidiViewBase::SetPart(track->GetPart());
    m_pTrack = track;
    FillVoiceChooser();
    UpdateTitle();
    if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncPanes(this);
    CMidiViewBase::Update(nullptr, 0, nullptr);
    FitKeyRange();
}

CMidiInstrument* CMidiPianoRoll::GetCurrentInstrument() {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    // Callers must expect null: it comes back when the track, the transaction or the instrument
    // list is missing.
    if (!m_pTrack || !transaction || !list) return nullptr;
    return FindInstrumentForTrackVoice(*transaction, *list, m_pTrack, m_nVoice, 0, false);
}

void CMidiPianoRoll::UpdateTitle() {
    ly::IMidiDocument* document = GetMidiDocument();
    if (document && m_pTrack) document->SetFrameTitleSuffix(this, m_pTrack->GetDisplayName(false));
}

// ---------------------------------------------------------------- rows and rectangles

CMidiMeasure* CMidiPianoRoll::GetRowMeasure(CMidiSystem* column, int) const {
    // The row number is ignored: the 128 rows are keys of one track and share its measure.
    return column && m_pTrack ? column->GetMeasure(m_pTrack) : nullptr;
}

CString CMidiPianoRoll::GetRectTip(CMidiRect* rect) {
    const CMidiTrackEvent* event = rect ? rect->GetEvent() : nullptr;
    return event ? CString(event->GetCaption()) : CString();
}

void CMidiPianoRoll::BuildMeasureRects() {
    // These point at rectangles in the vectors cleared below and would dangle afterwards.
    m_pHovered = m_pPrevHovered = nullptr;
    m_pLitMarker = nullptr;
    m_rows.clear();
    m_barColumns.clear();
    m_strip.clear();
    if (!m_pPart || !m_pTrack) return;
    m_rows.resize(1);
    std::vector<CMidiMeasureRect>& row = m_rows.front();
    double start = 0;
    for (CMidiSystem* column = m_pPart->GetFirstSystem(); column; column = column->GetNext()) {
        const std::int32_t length = column->GetBarLength();
        CMidiMeasure* measure = column->GetMeasure(m_pTrack);
        for (std::int32_t bar = 0; bar < column->GetBarCount(); ++bar) {
            // A column of several equal bars is pushed once per bar, so that m_barColumns, the row
            // and the strip share one index. Two bars of 1920 ticks from 0 give 0..1920 and
            // 1920..3840. A column without a measure for this track still gets its empty
            // rectangles, which keeps the indices in step.
            m_barColumns.push_back(column);
            const double end = start + length;
            row.emplace_back(measure, this);
            row.back().SetRect(Trunc(start), 0, Trunc(end), kPlaneUnits);
            row.back().m_bOutlineChildren = true;
            m_strip.emplace_back(measure, this);
            m_strip.back().SetRect(Trunc(start), 0, Trunc(end), kKeyUnits);
            m_strip.back().m_bOutlineChildren = true;
            if (measure) FillMeasureRects(row.back(), m_strip.back(), measure);
            start = end;
        }
    }
}

void CMidiPianoRoll::FillMeasureRects(CMidiMeasureRect& notes, CMidiMeasureRect& strip,
                                      CMidiMeasure* measure) {
    notes.ClearChildren();
    strip.ClearChildren();
    const CMidiSystem* column = measure->GetSystem();
    if (!column) return;
    // The bar's distance from the start of its column, which turns offsets in the column into
    // offsets in the bar. With a column at 3840 and bars of 1920, the second bar has a = 1920: an
    // event at offset 2000 lands at 80, and one at 500 gives -1420 and is skipped.
    const std::int32_t a = notes.left - column->GetStartTick();
    const std::int32_t b = column->GetBarLength();
    const int mode = GetTimeMode();
    const bool written = ShowsWrittenTimes();
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        const std::int64_t o = static_cast<std::int64_t>(event->GetOffset(mode)) - a;
        // Events of other bars of the column, and notes without length, get nothing here; the
        // walk goes on, as the list is in performed order.
        if (o < 0 || o >= b) continue;
        if (event->GetStatusField() == kStatusProgramChange) {
            auto marker = std::make_unique<CMidiPChRect>(event);
            // Zero width, as a program change has a position but no length.
            marker->SetRect(static_cast<int>(o), 0, static_cast<int>(o), kKeyUnits);
            marker->m_crColor = InstrumentColour(event->GetInstrument());
            strip.AddChild(std::move(marker));
            continue;
        }
        CMidiNote* note = NoteCast(event);
        if (!note || note->GetStatusField() != kStatusNoteOn || !ShowsEvent(note)) continue;
        const std::int32_t d = note->GetDuration(mode);
        if (d <= 0) continue;
        auto item = std::make_unique<CMidiRect>(note);
        LinkTiePieces(item.get(), note, this, written);
        // The top of the key's row, counted down from key 127: key 60 gives 67 * 256 = 17152.
        const int r = (kKeys - 1 - note->GetKey()) * kKeyUnits;
        const int v = written ? note->GetWrittenOnVelocity() : note->GetOnVelocity();
        // Half the height of the note, which is centred in its row. Velocity 127 gives 256 / 2 =
        // 128, the full row; 85 gives 171 / 2 = 85, so key 60 spans 17195..17365. With the default
        // minimum of 3, velocity 0 still gets a half height of 3 units.
        const int h = std::max(v * kKeyUnits / 127, 2 * m_nMinHalfHeight) / 2;
        // The right edge is not cut at the bar line: a note belongs to the bar it starts in and
        // may reach past its end.
        item->SetRect(static_cast<int>(o), r - h + kKeyUnits / 2, static_cast<int>(o + d),
                      r + h + kKeyUnits / 2);
        item->m_crColor = InstrumentColour(note->GetInstrument());
        notes.AddChild(std::move(item));
    }
}

// ---------------------------------------------------------------- drawing

void CMidiPianoRoll::DrawRowHeaders(CDC* dc) {
    // Units are summed before scaling, so rounding does not add up and each row's bottom is the
    // next one's top: at scale 0.1 the tops run 0, 25, 51, 76.
    std::int64_t units = 0;
    for (int row = GetFirstRow(); row < GetRowCount(); ++row) {
        const int top = Trunc(static_cast<double>(units) * m_dScaleY);
        units += GetRowHeight(row);
        DrawRowHeader(dc, top, Trunc(static_cast<double>(units) * m_dScaleY), row);
    }
}

void CMidiPianoRoll::DrawRowHeader(CDC* dc, int top, int bottom, int row) {
    const int key = kKeys - 1 - row;
    int octave = 0, step = 0;
    bool sharp = false;
    KeyToStepAndSharp(key, octave, step, sharp);
    const int width = m_nLeftBand;
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CRect keyRect(0, top, width, bottom);
    if (sharp) {
        // The black face covers the left three quarters, 75 of 100 pixels. It is painted after the
        // line, which stays visible only in the last quarter.
        keyRect.right = width * 3 / 4;
        // The border between the two white keys behind it.
        const int middle = (top + bottom) / 2;
        dc->MoveTo(0, middle);
        dc->LineTo(width, middle);
        dc->FillSolidRect(&keyRect, RGB(0, 0, 0));
    } else {
        // A white key draws a border only against another white key. Beside a black key the border
        // is the line through the middle of that key's row, so the white key appears to reach half
        // a row further.
        if (!(key > 0 && IsBlackKey(key - 1))) {
            dc->MoveTo(0, bottom);
            dc->LineTo(width, bottom);
        }
        if (!(key < kKeys - 1 && IsBlackKey(key + 1))) {
            dc->MoveTo(0, top);
            dc->LineTo(width, top);
        }
    }
    dc->MoveTo(width - 1, top);
    dc->LineTo(width - 1, bottom);
    // The pen has to be deselected before it is destroyed, so this stands ahead of the early
    // return.
    dc->SelectObject(oldPen);
    if (step != 0) return;
    CRect text = keyRect;
    text.DeflateRect(3, 3);
    text.right -= 5;
    text.bottom -= 2;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // The name of a black key shows on its black face.
    const COLORREF oldColour = dc->SetTextColor(sharp ? RGB(255, 255, 255) : RGB(0, 0, 0));
    dc->DrawText(CString(FormatNoteName(key)), &text,
                 DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

void CMidiPianoRoll::DrawView(CDC* dc) {
    CMidiViewBase::DrawView(dc);
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    const CSize total = GetTotalSize();
    const int saved = dc->SaveDC();
    // Clip rectangles use logical coordinates, so the origin goes to the client's corner first.
    // The clip keeps markers out of the chooser's corner and off the grid; after it the origin
    // follows the horizontal scroll, half way down the ruler.
    dc->SetViewportOrg(0, 0);
    dc->IntersectClipRect(m_nLeftBand, 0, std::min<int>(client.right, total.cx + m_nLeftBand + 1),
                          m_nTopBand);
    dc->SetViewportOrg(m_nLeftBand - scroll.x, Trunc(m_nTopBand * 0.5));
    DrawProgramChanges(dc);
    dc->RestoreDC(saved);
}

void CMidiPianoRoll::DrawProgramChanges(CDC* dc) {
    if (m_strip.empty() || m_rows.empty()) return;
    // Scales the strip's 256 units to 55% of the ruler. In a 20-pixel ruler the markers run from
    // 10 to 21, and DrawView's clip cuts the last pixel.
    const double y = m_nTopBand * 0.55 / kKeyUnits;
    const CRect visible = VisibleModelPixels();
    for (CMidiMeasureRect& bar : m_strip) {
        // Bars run from left to right, so the first one past the visible area ends the walk.
        if (Trunc(bar.left * m_dScaleX) > visible.right) break;
        if (Trunc(bar.right * m_dScaleX) < visible.left || bar.GetChildren().empty()) continue;
        bar.Draw(dc, m_dScaleX, y);
    }
}

// ---------------------------------------------------------------- margins and the voice chooser

void CMidiPianoRoll::SetRulerHeight(int height) {
    CMidiViewBase::SetRulerHeight(height);
    PlaceVoiceChooser();
}

void CMidiPianoRoll::SetHeaderWidth(int width) {
    CMidiViewBase::SetHeaderWidth(width);
    PlaceVoiceChooser();
}

void CMidiPianoRoll::PlaceVoiceChooser() {
    if (!m_voiceChooser.m_hWnd) return;
    m_voiceChooser.MoveWindow(0, 0, m_nLeftBand, 18 * m_nTopBand);
    const int field = m_nTopBand - m_voiceChooser.GetFieldExtra() - 2;
    // Item -1 is the closed field, whose height is set apart from the list's items; it is fitted
    // to the ruler and kept at 1 pixel or more.
    m_voiceChooser.SetItemHeight(-1, static_cast<UINT>(std::max(1, field)));
}

void CMidiPianoRoll::FillVoiceChooser() {
    if (!m_voiceChooser.m_hWnd) return;
    m_voiceChooser.ResetContent();
    if (!m_pTrack) return;
    m_voiceChooser.SetRedraw(FALSE);
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    const bool staff = m_pTrack->IsLinked();
    // A linked track offers four voices, any other track sixteen channels, each choice with its
    // own colour preference.
    const int count = staff ? 4 : 16;
    const int first = staff ? kFirstVoiceColour : kFirstChannelColour;
    for (int i = 0; i < count; ++i) {
        const COLORREF colour = settings ? static_cast<COLORREF>(settings->GetPreferenceDword(first + i)) : 0;
        m_voiceChooser.AddItem(colour, CString(std::to_string(i + 1)));
    }
    // The stored choice counts from 0, the labels from 1. Going from channels to voices wraps it:
    // 9 becomes 9 % 4 = 1, shown as "2".
    m_nVoice %= count;
    m_voiceChooser.SetCurSel(m_nVoice);
    m_voiceChooser.SetRedraw(TRUE);
}

void CMidiPianoRoll::OnVoiceChosen() {
    m_nVoice = m_voiceChooser.GetCurSel();
    // GetCurSel gives -1 for no selection, which must not stay in m_nVoice as it serves as a voice
    // index.
    if (m_nVoice < 0) {
        m_voiceChooser.SetCurSel(0);
        m_nVoice = 0;
    }
    if (!m_pTrack) return;
    auto* targets = dynamic_cast<IMidiRecordTargets*>(GetDocument());
    // Only a view registered for recording passes its choice on to the recorder.
    if (!targets || (targets->GetRecordView() != this && targets->GetSecondRecordView() != this)) return;
    CMidi* midi = GetMidi();
    auto* player = midi ? dynamic_cast<CMidiPlayer*>(midi->PeekPlayer()) : nullptr;
    if (CMidiRecorder* recorder = player ? player->GetRecorder() : nullptr)
        recorder->SetTargetVoice(m_pTrack, m_nVoice);
}

// ---------------------------------------------------------------- keys

int CMidiPianoRoll::KeyAt(int y) const { return kKeys - 1 - PixelToPoint(0, y).y / kKeyUnits; }

void CMidiPianoRoll::PreviewKeyAt(int x, int y) {
    const int unit = PixelToPoint(0, y).y;
    int key = KeyAt(y);
    // The unit is tested as well as the key because integer division rounds towards zero: -100 /
    // 256 is 0, which would give key 127 for a point above the plane.
    if (key < 0 || unit < 0 || x > m_nLeftBand) return;
    // Right of a black key's end lie the white keys behind it.
    if (IsBlackKey(key) && x > m_nLeftBand * 3 / 4) {
        // Units grow downwards, so the lower half of the row belongs to the white key below, the
        // upper half to the one above.
        const bool lowerHalf = unit % kKeyUnits >= kKeyUnits / 2;
        key = std::clamp(lowerHalf ? key - 1 : key + 1, 0, kKeys - 1);
    }
    // Movement within one key does not sound it again.
    if (key == m_nPreviewKey) return;
    m_nPreviewKey = key;
    if (CMidiPlayback* playback = CMidiPlayback::Instance())
        playback->PreviewNote(key, 2, m_pTrack ? m_pTrack->GetDefaultInstrument() : nullptr, true);
}

void CMidiPianoRoll::FitKeyRange() {
    if (!m_pTrack) return;
    m_pTrack->UpdateKeyRange();
    int low = m_pTrack->GetLowestKey();
    int high = m_pTrack->GetHighestKey();
    if (low < 0 || high < 0) {
        low = 48;
        high = 72;
    }
    // One row more than the keys need leaves half a row free at each end. Keys 48..72 take 26 rows
    // or 6656 units; in 520 pixels that makes 20 pixels a row.
    const int units = std::min(high - low + 2, kKeys) * kKeyUnits;
    const CRect data = GetDataArea();
    if (data.Height() > 0)
        ZoomAbout(m_dScaleX, static_cast<double>(data.Height()) / units, data.CenterPoint().x,
                  data.CenterPoint().y);
    // Must follow the zoom, as it reads the new m_dScaleY. The view starts half a row above the
    // highest key: for 72 at 20 pixels a row, 54.5 * 20 = 1090.
    ScrollVert(SB_THUMBTRACK, Trunc((kKeys - 1 - high - 0.5) * kKeyUnits * m_dScaleY));
    if (m_hWnd) Invalidate();
}

// ---------------------------------------------------------------- selection

void CMidiPianoRoll::SelectInRect(const CRect& pixels) {
    if (!m_pTrack) return;
    // Deselects across the whole MIDI document first, so the new selection does not add to one
    // made in another track.
    if (CMidi* midi = GetMidi()) midi->DeselectAll(true);
    CMidiViewBase::SelectInRect(pixels);
}

// ---------------------------------------------------------------- updates

void CMidiPianoRoll::OnInitialUpdate() {
    CMidiViewBase::OnInitialUpdate();
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    CSplitterWnd* splitter = CView::GetParentSplitter(this, FALSE);
    // A splitter that already has a second row is left alone; a client height of 500 puts the
    // split at 400.
    if (client.Height() > 0 && splitter && splitter->GetRowCount() == 1)
        splitter->SplitRow(Trunc(client.Height() * kUpperShare));
}

void CMidiPianoRoll::Update(CView* sender, int code, CHint* hint) {
    if (m_pTrack) {
        if (code == kHintTrackRemoving) {
            // The shown track can still be asked for its neighbours at this point. The next track
            // takes its place, else the previous one; removal of another track goes straight to
            // the base.
            auto* removed = dynamic_cast<CMidiTrackRemoveHint*>(hint);
            if (removed && removed->GetTrack() == m_pTrack) {
                // A recording armed in this track is off: the track it was to go into is gone.
                if (auto* targets = dynamic_cast<IMidiRecordTargets*>(GetDocument()))
                    targets->ForgetRecordView(this);
                CMidi* midi = GetMidi();
                CMidiTrack* next = midi ? midi->GetNextTrack(m_pTrack) : nullptr;
                if (!next && midi) next = midi->GetPrevTrack(m_pTrack);
                if (!next) {
                    // The window closes once the document is done with this change.
                    m_pTrack = nullptr;
                    // With the track cleared this only empties the rectangles, which refer to
                    // events about to go.
                    BuildMeasureRects();
                    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
                    return;
                }
                SetTrack(next);
            }
        } else if (code == kHintTrackRemoved || code == kHintTrackInserted) {
            // Another track coming or going changes none of this track's notes, so the title is
            // refreshed and the base's update skipped.
            UpdateTitle();
            return;
        }
    }
    CMidiViewBase::Update(sender, code, hint);
}
