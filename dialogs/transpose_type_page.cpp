/*
 * Lets the user choose a clef, a key or a number of half steps and previews the clef and key on a
 * small staff. One scroll bar serves both clef and key, and its range tells which of them it
 * holds, so the getters test the range before they take the position. A click or scroll updates
 * the members, then the key names and the thumbnail, which asks the page for its values when it
 * paints. Changing the type also sets the Part index of the range page. InitFromSelection belongs
 * before the window exists, as OnInitDialog sets the bar from what it stored.
 */
#include "dialogs/transpose_type_page.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "dialogs/combo_rows.h"
#include "dialogs/transpose_range_page.h"
#include "dialogs/transposer.h"
#include "editing/score_selection.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/stringtable.h"
#include "score/measure.h"
#include "score/scoreobject.h"
#include "symbols/clef.h"
#include "symbols/signatures.h"

namespace {

constexpr UINT kCaption = 0;
constexpr UINT kMajorSuffix = 24693;
constexpr UINT kMinorSuffix = 24692;

CTransposeTypePage*& LivePage() {
    static CTransposeTypePage* page = nullptr;
    return page;
}

// Key names from seven flats to seven sharps.
constexpr const char* kMajorNames[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                         "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
constexpr const char* kMinorNames[15] = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                         "E",  "B",  "F#", "C#", "G#", "D#", "A#"};

// The thumbnail: five lines 10 pixels apart, the music font at four spaces to the em.
constexpr int kLineGap = 10;
constexpr int kFontEm = 40;
constexpr int kSharpGap = 12;
constexpr int kFlatGap = 10;

struct ThumbClef {
    char glyph;
    int glyphStep;  // the staff step the glyph's origin sits on
    int signatureX;
    int octave;  // 1 mark above, -1 below, 0 none
};
// Indexed by clef number 1 to 9; entry 0 only fills the gap, as the drawing code turns other
// numbers into 1.
constexpr ThumbClef kThumbClefs[10] = {
    {'o', 2, 32, 0}, {'o', 2, 32, 0}, {'p', 6, 38, 0},  {'q', 2, 36, 0}, {'q', 4, 36, 0},
    {'q', 6, 36, 0}, {'o', 2, 32, 1}, {'o', 2, 32, -1}, {'p', 6, 38, 1}, {'p', 6, 38, -1},
};

int KeyOf(const CMeasure& measure) {
    const auto* key = dynamic_cast<const CKeySignatureChunk*>(measure.GetKeySignatureChunk());
    return key ? key->GetMidiKey() : 0;
}

// Gives 0 when the chunk is no clef, so that InitFromSelection can tell a missing clef from a real
// one and try the next source.
int ClefOf(const CMeasureChunk* chunk) {
    const auto* clef = dynamic_cast<const CClefChunk*>(chunk);
    if (!clef) return 0;
    const int kind = CClefChunk::NormaliseKind(clef->GetKind());
    // The percussion clef has no pitches to move: the treble clef stands for it.
    return kind >= 1 && kind <= 9 ? kind : 1;
}

std::string Text(UINT id, const char* fallback) { return ly::LoadStringById(id).value_or(fallback); }

}  // namespace

// ---------------------------------------------------------------- CThumbKey

BOOL CThumbKey::OnEraseBkgnd(CDC*) { return TRUE; }

// Reads the type, clef and key from the parent page at each paint, so a repaint is enough to show
// a change. The part being chosen is drawn in the text colour and the other in grey. Background
// erasing is off, so each way out has to fill the client area first.
void CThumbKey::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    auto* page = dynamic_cast<CTransposeTypePage*>(GetParent());
    const int type = page ? page->GetTransposeType() : ly::kTransposeKey;
    if (type == ly::kTransposePitch || !page) {
        dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        return;
    }
    LOGFONT lf{};
    // A negative height asks GDI for the em size and not the cell height, which ties the glyphs to
    // the 10 pixel line gap.
    lf.lfHeight = -kFontEm;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Tessel11");
    CFont font;
    if (!font.CreateFontIndirect(&lf)) {
        dc.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
        return;
    }
    CFont* old = dc.SelectObject(&font);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const UINT oldAlign = dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    const int clef = page->GetClef();
    const int key = page->GetTargetKey();
    CRect staff = r;
    DrawStaffLines(dc, staff);
    DrawClef(dc, staff, clef, type == ly::kTransposeClef ? text : grey);
    DrawKeySignature(dc, staff, clef, key, type == ly::kTransposeClef ? grey : text);
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    // The old font goes back before the new one is destroyed, since a GDI object should not be
    // deleted while selected.
    if (old) dc.SelectObject(old);
}

void CThumbKey::DrawStaffLines(CDC& dc, CRect& r) const {
    dc.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
    // Narrows the caller's rectangle too, so the clef and the signature are placed from the
    // shortened lines.
    r.DeflateRect(2, 0);
    const int middle = (r.top + r.bottom) / 2;
    const int first = middle - 2 * kLineGap;
    for (int i = 0; i < 5; ++i)
        dc.FillSolidRect(r.left, first + i * kLineGap, r.Width(), 1, GetSysColor(COLOR_GRAYTEXT));
}

void CThumbKey::DrawClef(CDC& dc, const CRect& r, int clef, COLORREF colour) const {
    const ThumbClef& c = kThumbClefs[clef >= 1 && clef <= 9 ? clef : 1];
    // Steps count up from the bottom line at 5 pixels each: glyphStep 2 lifts the origin 10
    // pixels, to the second line.
    const int bottomLine = (r.top + r.bottom) / 2 + 2 * kLineGap;
    dc.SetTextColor(colour);
    dc.TextOut(r.left + 2, bottomLine - c.glyphStep * kLineGap / 2, &c.glyph, 1);
    if (c.octave == 0) return;
    // The small 8 centred over or under the clef.
    const char mark = '.';
    const bool g = c.glyph == 'o';
    const int markX = r.left + 2 + (g ? 8 : 9);
    const int markY = c.octave > 0 ? bottomLine - (g ? 60 : 46) : bottomLine + (g ? 28 : 16);
    dc.TextOut(markX, markY, &mark, 1);
}

void CThumbKey::DrawKeySignature(CDC& dc, const CRect& r, int clef, int key, COLORREF colour) const {
    const ThumbClef& c = kThumbClefs[clef >= 1 && clef <= 9 ? clef : 1];
    const bool flats = key < 0;
    // Key -3 draws three flats 10 pixels apart, key 2 two sharps 12 pixels apart; a signature has
    // at most seven signs.
    const int count = std::min(std::abs(key), 7);
    const auto& positions = CKeySignatureChunk::Positions(clef, flats);
    const int bottomLine = (r.top + r.bottom) / 2 + 2 * kLineGap;
    const char glyph = flats ? 't' : 'r';
    dc.SetTextColor(colour);
    for (int i = 0; i < count; ++i)
        dc.TextOut(r.left + c.signatureX + i * (flats ? kFlatGap : kSharpGap),
                   bottomLine - positions[i] * kLineGap / 2, &glyph, 1);
}

// ---------------------------------------------------------------- CTransposeTypePage

CTransposeTypePage::CTransposeTypePage(CTransposeRangePage* range)
    : CPropertyPage(kTemplate, kCaption), m_pRange(range) {
    LivePage() = this;
    for (int radio : {kClefRadio, kKeyRadio, kPitchRadio})
        MapControl(BN_CLICKED, radio, [this, radio] { OnTypeChange(radio); });
    for (int control : {kMoveNotes, kUp, kDown, kClosest})
        MapControl(BN_CLICKED, control, [this] { OnDirectionChange(); });
    MapControl(BN_CLICKED, kTransposeSymbols, [this] { UpdateControls(); });
}

CTransposeTypePage::~CTransposeTypePage() {
    // A page made later may hold the slot by now, and then it must stay there.
    if (LivePage() == this) LivePage() = nullptr;
}

CTransposeTypePage* CTransposeTypePage::Current() { return LivePage(); }

// Stores what it reads, so the member is still right once the window is gone. With no radio
// checked the last type stays.
int CTransposeTypePage::GetTransposeType() {
    if (m_hWnd) {
        if (IsDlgButtonChecked(kClefRadio))
            m_nType = ly::kTransposeClef;
        else if (IsDlgButtonChecked(kKeyRadio))
            m_nType = ly::kTransposeKey;
        else if (IsDlgButtonChecked(kPitchRadio))
            m_nType = ly::kTransposePitch;
    }
    return m_nType;
}

void CTransposeTypePage::SetTransposeType(int type) {
    m_nType = std::clamp(type, 0, 2);
    // Needs the three radio ids in a row and type values 0, 1 and 2 in the same order.
    if (m_hWnd) CheckRadioButton(kClefRadio, kPitchRadio, kClefRadio + m_nType);
}

int CTransposeTypePage::GetDirection() {
    if (!m_hWnd) return m_nDirection;
    // The check box wins over the three radios. When it is ticked and no radio is chosen yet,
    // closest is checked, so that the caller gets a direction the page also shows.
    if (!IsDlgButtonChecked(kMoveNotes)) return m_nDirection = ly::kMoveNone;
    if (IsDlgButtonChecked(kClosest)) return m_nDirection = ly::kMoveClosest;
    if (IsDlgButtonChecked(kUp)) return m_nDirection = ly::kMoveUp;
    if (IsDlgButtonChecked(kDown)) return m_nDirection = ly::kMoveDown;
    CheckRadioButton(kUp, kClosest, kClosest);
    return m_nDirection = ly::kMoveClosest;
}

void CTransposeTypePage::SetDirection(int direction) {
    m_nDirection = direction;
    if (!m_hWnd) return;
    CheckDlgButton(kMoveNotes, direction != ly::kMoveNone ? BST_CHECKED : BST_UNCHECKED);
    // Values other than up and down fall to closest; for kMoveNone the radios stay as they are,
    // ready for the box to be ticked again.
    const int radio = direction == ly::kMoveUp ? kUp : direction == ly::kMoveDown ? kDown : kClosest;
    if (direction != ly::kMoveNone) CheckRadioButton(kUp, kClosest, radio);
}

// The bar belongs to the key only while its range starts at -7; in the clef range the stored key
// stands. Positions grow downwards, so the sign is turned: the top, -7, means seven sharps.
int CTransposeTypePage::GetTargetKey() {
    if (m_hWnd)
        if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar))) {
            int low = 0, high = 0;
            bar->GetScrollRange(&low, &high);
            if (low == -7) m_nKey = -bar->GetScrollPos();
        }
    return m_nKey;
}

int CTransposeTypePage::GetClef() {
    if (m_hWnd)
        if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar))) {
            int low = 0, high = 0;
            bar->GetScrollRange(&low, &high);
            if (low == 1) m_nClef = bar->GetScrollPos();
        }
    return m_nClef;
}

void CTransposeTypePage::InitFromSelection(CMeasure* cursor, CMeasure* first) {
    m_nKey = 0;
    m_nClef = 1;
    CMeasure* measure = nullptr;
    if (m_pRange && m_pRange->m_bHasSelection && m_pRange->GetSelection()) {
        const auto& measures = m_pRange->GetSelection()->GetMeasures();
        if (!measures.empty()) measure = measures.front();
    }
    if (!measure) measure = cursor;
    if (!measure) measure = first;
    if (measure) {
        m_nKey = KeyOf(*measure);
        // The clef at the first symbol shown, else at the start.
        int clef = 0;
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (!chunk->IsHidden()) {
                clef = ClefOf(measure->GetClefAt(chunk->GetPosition()));
                break;
            }
        // Clef 0 stands for not found up to here; if the start clef is missing too, it becomes 1,
        // the treble clef.
        if (clef == 0) clef = ClefOf(measure->GetStartClef());
        m_nClef = clef != 0 ? clef : 1;
    }
    // OnTypeChange goes back to these for whichever of clef and key is not being chosen.
    m_nStartKey = m_nKey;
    m_nStartClef = m_nClef;
}

void CTransposeTypePage::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kThumbnail, m_thumb);
    DDX_Control(dx, kHalfStepsSpin, m_halfStepsSpin);
    DDX_Control(dx, kOctavesSpin, m_octavesSpin);
    DDX_Text(dx, kHalfStepsEdit, m_nHalfSteps);
    DDV_MinMaxInt(dx, m_nHalfSteps, -12, 12);
    DDX_Check(dx, kEnharmonic, m_bEnharmonic);
    DDX_Text(dx, kOctavesEdit, m_nOctaves);
    DDV_MinMaxInt(dx, m_nOctaves, -2, 2);
    DDX_Check(dx, kAdjustStems, m_bAdjustStems);
    DDX_Check(dx, kTransposeSymbols, m_bTransposeSymbols);
    DDX_Check(dx, kAskForChord, m_bAskForChord);
    DDX_Check(dx, kMoveRests, m_bMoveRests);
    DDX_CBIndex(dx, kStrategy, m_nStrategy);
}

BOOL CTransposeTypePage::OnInitDialog() {
    // The list must have its rows before the base class runs the data exchange, which selects one
    // by index.
    ly::FillComboOnce(*this, kStrategy, {"Keep Line-Space", "Link Accidentals to Key"});
    CPropertyPage::OnInitDialog();
    SetDirection(m_nDirection);
    SetTransposeType(m_nType);
    // Has to come before UpdateKeyNames, which reads the key back from the bar.
    SetupScrollBar(m_nType);
    if (m_halfStepsSpin.m_hWnd) m_halfStepsSpin.SetRange(-12, 12);
    if (m_octavesSpin.m_hWnd) m_octavesSpin.SetRange(-2, 2);
    UpdateKeyNames();
    UpdateControls();
    m_nLastKey = m_nKey;
    m_nLastClef = m_nClef;
    // Until the user picks otherwise, a key change covers all parts and a clef change the current
    // staff.
    m_nKeyPartIndex = 0;
    m_nClefPartIndex = m_pRange ? m_pRange->SelectCurrentStaff() : 1;
    if (m_pRange) {
        m_pRange->m_nPart = m_nType == ly::kTransposeClef ? m_nClefPartIndex : 0;
        // Part is 0 here unless the type is clef, and a clef change does not keep a single voice
        // either, so the page opens with all voices.
        if (m_pRange->m_nVoice != 0 && (m_nType != ly::kTransposePitch || m_pRange->m_nPart == 0))
            m_pRange->m_nVoice = 0;
        m_pRange->Refresh();
    }
    return TRUE;
}

// The data exchange leaves out the radios and the scroll bar, so they are read here while the
// window still exists.
void CTransposeTypePage::OnOK() {
    GetTransposeType();
    GetDirection();
    GetTargetKey();
    GetClef();
    CPropertyPage::OnOK();
}

// The range set here is also the mark by which GetTargetKey and GetClef know what the bar holds.
// For a move by half steps the bar keeps its former range.
void CTransposeTypePage::SetupScrollBar(int type) {
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar));
    if (!bar) return;
    if (type == ly::kTransposeClef) {
        bar->SetScrollRange(1, 9, FALSE);
        bar->SetScrollPos(std::clamp(m_nClef, 1, 9));
    } else if (type == ly::kTransposeKey) {
        bar->SetScrollRange(-7, 7, FALSE);
        bar->SetScrollPos(-std::clamp(m_nKey, -7, 7));
    }
}

void CTransposeTypePage::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!bar || bar->GetDlgCtrlID() != kScrollBar) {
        CPropertyPage::OnVScroll(code, pos, bar);
        return;
    }
    int low = 0, high = 0;
    bar->GetScrollRange(&low, &high);
    int position = bar->GetScrollPos();
    // Paging stops at the middle: in the clef range 7 goes to 5 and then to 1, in the key range 3
    // goes to 0 and then to -7.
    const int middle = (low + high) / 2;
    switch (code) {
        case SB_LINEUP:
            --position;
            break;
        case SB_LINEDOWN:
            ++position;
            break;
        case SB_PAGEUP:
            position = position > middle ? middle : low;
            break;
        case SB_PAGEDOWN:
            position = position < middle ? middle : high;
            break;
        case SB_THUMBTRACK:
            // The message carries 16 bits, so a key position of -3 arrives as 65533 and needs its
            // sign restored.
            position = static_cast<int>(static_cast<short>(pos));
            break;
        default:
            return;
    }
    bar->SetScrollPos(std::clamp(position, low, high));
    GetTargetKey();
    GetClef();
    UpdateKeyNames();
    Redraw();
}

void CTransposeTypePage::UpdateKeyNames() {
    // Index 7 is the key without signs: key -2 gives index 5, Bb Major and G Minor.
    const int key = std::clamp(GetTargetKey(), -7, 7);
    SetDlgItemText(kMajorName, (std::string(kMajorNames[key + 7]) + Text(kMajorSuffix, " Major")).c_str());
    SetDlgItemText(kMinorName, (std::string(kMinorNames[key + 7]) + Text(kMinorSuffix, " Minor")).c_str());
}

void CTransposeTypePage::UpdateControls() {
    const int type = GetTransposeType();
    const int direction = GetDirection();
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
    };
    for (int id : {kMajorName, kMinorName, kScrollBar}) enable(id, type != ly::kTransposePitch);
    for (int id : {kOctavesEdit, kOctavesSpin}) enable(id, type == ly::kTransposeClef);
    enable(kMoveNotes, type == ly::kTransposeKey);
    for (int id : {kUp, kDown, kClosest}) enable(id, type == ly::kTransposeKey && direction != ly::kMoveNone);
    for (int id : {kHalfStepsEdit, kHalfStepsSpin, kEnharmonic}) enable(id, type == ly::kTransposePitch);
    enable(kAskForChord, IsDlgButtonChecked(kTransposeSymbols) != 0);
}

void CTransposeTypePage::OnDirectionChange() { UpdateControls(); }

// m_nType still names the type being left, since it is read from the radios again only further
// down. The bar must be read before SetupScrollBar gives it the other range.
void CTransposeTypePage::OnTypeChange(int radio) {
    // The mode left remembers its clef or key and its staff.
    if (m_nType == ly::kTransposeClef) {
        m_nLastClef = GetClef();
        if (m_pRange) m_nClefPartIndex = m_pRange->m_nPart;
    } else if (m_nType == ly::kTransposeKey) {
        m_nLastKey = GetTargetKey();
        if (m_pRange) m_nKeyPartIndex = m_pRange->m_nPart;
    }
    if (m_pRange) {
        m_pRange->m_nPart = radio == kClefRadio ? m_nClefPartIndex : radio == kKeyRadio ? m_nKeyPartIndex : 0;
    }
    if (radio == kClefRadio) {
        m_nKey = m_nStartKey;
        m_nClef = m_nLastClef;
        SetupScrollBar(ly::kTransposeClef);
    } else if (radio == kKeyRadio) {
        m_nClef = m_nStartClef;
        m_nKey = m_nLastKey;
        SetupScrollBar(ly::kTransposeKey);
    }
    GetTransposeType();
    UpdateKeyNames();
    Redraw();
    UpdateControls();
    if (m_pRange) m_pRange->Refresh();
}

void CTransposeTypePage::Redraw() {
    if (m_thumb.m_hWnd) m_thumb.Invalidate(TRUE);
}
