/*
 * Runs a modal set of conversion options and leaves the answers in plain fields. The constructor
 * binds the control notifications to handlers, which copy a control's state into its field and
 * adjust the controls that depend on it. Opening the dialog resets most fields to fixed starting
 * values, so what a caller sets beforehand lasts only for smooth voices, dividing by beats and the
 * number of systems-per-page entries. The two grid indexes are coupled: a change of one can move
 * the other. GridTicks turns either index into ticks.
 */
#include "dialogs/midi_to_score_dialog.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "midi/model/midi.h"
#include "midi/model/quantizer.h"
#include "platform/ddx.h"
#include "platform/stringtable.h"

namespace {
constexpr int kNoneBox = 1040;
constexpr int kTupletsBox = 1041;
constexpr int kByChannelBox = 1042;
constexpr int kDivideByBeatsBox = 1043;
constexpr int kSmoothVoicesBox = 1044;
constexpr int kStartsAndEnds = 1059;
constexpr int kStartsAndLengths = 1060;
constexpr int kShorten = 1061;
constexpr int kLengthen = 1062;
constexpr int kJustify = 1063;
constexpr int kDurationLabel = 1088;
constexpr int kNoteOnLabel = 1089;
constexpr int kNoteOnList = 1136;
constexpr int kDurationList = 1137;
constexpr int kMeasuresList = 1138;
constexpr int kSystemsList = 1139;
constexpr int kVoicesList = 1140;

constexpr UINT kNoteOffText = 24617;
constexpr UINT kNoteDurationText = 24618;

// A grid: a note value code (2 whole .. 9 hundred-twenty-eighth) times a ratio.
struct Grid {
    const char* text;
    int code;
    int numerator, denominator;
};
// The position here is the list index, which kGrid128th, kGrid16th and IsTripletGrid rely on. From
// index 1 on the grids run from coarse to fine, with each triplet right after its plain value, so
// the grid handlers can compare indexes and step by one between the two (6 is 1/16, 7 its
// triplet).
constexpr Grid kGrids[CMidi2ScoreDialog::kGridCount] = {
    {"1/128", 9, 1, 1}, {"1/1", 2, 1, 1},          {"1/2", 3, 1, 1},  {"1/4", 4, 1, 1},
    {"1/8", 5, 1, 1},   {"1/8 Triplet", 5, 2, 3},  {"1/16", 6, 1, 1}, {"1/16 Triplet", 6, 2, 3},
    {"1/32", 7, 1, 1},  {"1/32 Triplet", 7, 2, 3},
};
constexpr const char* kVoices[] = {"1", "2", "3", "4"};
// "Auto" at index 0 makes the index equal to the number of bars shown.
constexpr const char* kMeasures[] = {"Auto", "1", "2", "3", "4", "5", "6"};
constexpr const char* kAuto = "Auto";
constexpr int kMeasuresDefault = 4;

// A list that already has entries is left alone, so a repeated call adds no duplicates.
void FillOnce(CWnd* list, const char* const* texts, size_t count) {
    auto* combo = static_cast<CComboBox*>(list);
    if (!combo || combo->GetCount() != 0) return;
    for (size_t i = 0; i < count; ++i) combo->AddString(texts[i]);
}
}  // namespace

CMidi2ScoreDialog::CMidi2ScoreDialog(CMidi* midi, CWnd* parent) : CDialog(kTemplate, parent), m_pMidi(midi) {
    MapControl(BN_CLICKED, kNoneBox, [this] { OnNone(); });
    MapControl(BN_CLICKED, kStartsAndEnds, [this] { OnQuantizeMode(); });
    MapControl(BN_CLICKED, kStartsAndLengths, [this] { OnQuantizeMode(); });
    // The loop needs the three rounding buttons to keep consecutive ids, as do the ranges given to
    // CheckRadioButton.
    for (int id = kShorten; id <= kJustify; ++id) MapControl(BN_CLICKED, id, [this] { OnLengthMode(); });
    MapControl(CBN_SELCHANGE, kNoteOnList, [this] { OnNoteOnGrid(); });
    MapControl(CBN_SELCHANGE, kDurationList, [this] { OnDurationGrid(); });
}

std::int32_t CMidi2ScoreDialog::GridTicks(const CMidi* midi, int index) {
    const Grid& grid = kGrids[index >= 0 && index < kGridCount ? index : kGrid128th];
    // Whole-number steps from left to right: at 120 ticks per quarter "1/8 Triplet" gives 480 / 8
    // = 60, then 60 * 2 / 3 = 40. "1/128" gives 480 / 128 = 3, the fraction being cut off.
    if (!midi)
        return kDefaultTicksPerQuarter * 4 / (1 << (grid.code - 2)) * grid.numerator / grid.denominator;
    std::int32_t quotient = 0, remainder = 0;
    NoteTicksRatio(*midi, grid.numerator, grid.denominator, grid.code, 0, quotient, remainder);
    // Only the whole ticks are returned; the remainder is dropped.
    return quotient;
}

void CMidi2ScoreDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kSmoothVoicesBox, m_bSmoothVoices);
    DDX_Check(dx, kByChannelBox, m_bByChannel);
    DDX_Check(dx, kTupletsBox, m_bTuplets);
    DDX_Check(dx, kDivideByBeatsBox, m_bDivideByBeats);
    DDX_Check(dx, kNoneBox, m_bNoQuantization);
    DDX_CBIndex(dx, kNoteOnList, m_nNoteOnGrid);
    DDX_CBIndex(dx, kDurationList, m_nDurationGrid);
    // A radio group is named by its first button and exchanged as a position in the group: starts
    // and lengths is 1, justify is 2.
    DDX_Radio(dx, kStartsAndEnds, m_nQuantizeMode);
    DDX_Radio(dx, kShorten, m_nLengthMode);
    DDX_CBIndex(dx, kMeasuresList, m_nMeasuresPerSystem);
    DDX_CBIndex(dx, kSystemsList, m_nSystemsPerPage);
    DDX_CBIndex(dx, kVoicesList, m_nMaxVoices);
}

void CMidi2ScoreDialog::FillLists() {
    const char* grids[kGridCount];
    for (int i = 0; i < kGridCount; ++i) grids[i] = kGrids[i].text;
    FillOnce(GetDlgItem(kNoteOnList), grids, std::size(grids));
    FillOnce(GetDlgItem(kDurationList), grids, std::size(grids));
    FillOnce(GetDlgItem(kVoicesList), kVoices, std::size(kVoices));
    FillOnce(GetDlgItem(kMeasuresList), kMeasures, std::size(kMeasures));
    FillOnce(GetDlgItem(kSystemsList), &kAuto, 1);
}

BOOL CMidi2ScoreDialog::OnInitDialog() {
    // The lists are filled first, so that the exchange can choose their entries.
    FillLists();
    CDialog::OnInitDialog();

    // From here on the starting values replace what the exchange has just shown, so each field is
    // set together with its control.
    m_nNoteOnGrid = m_nDurationGrid = kGrid16th;
    ShowGrids();

    m_bTuplets = 0;
    CheckDlgButton(kTupletsBox, BST_UNCHECKED);
    Enable(kTupletsBox, false);

    m_nQuantizeMode = 0;
    CheckRadioButton(kStartsAndEnds, kStartsAndLengths, kStartsAndEnds);
    OnQuantizeMode();

    m_nLengthMode = 2;
    CheckRadioButton(kShorten, kJustify, kJustify);

    CheckDlgButton(kSmoothVoicesBox, m_bSmoothVoices ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kDivideByBeatsBox, m_bDivideByBeats ? BST_CHECKED : BST_UNCHECKED);

    // Only a single-track file can be split by channel (nothing to split without a document).
    const bool singleTrack = m_pMidi && m_pMidi->GetFileFormat() == 0;
    m_bByChannel = singleTrack ? 1 : 0;
    CheckDlgButton(kByChannelBox, m_bByChannel ? BST_CHECKED : BST_UNCHECKED);
    Enable(kByChannelBox, singleTrack);

    m_nMaxVoices = 0;
    SendDlgItemMessage(kVoicesList, CB_SETCURSEL, 0);

    m_bNoQuantization = 0;
    CheckDlgButton(kNoneBox, BST_UNCHECKED);
    // This sets both grids to 1/16 once more and ends in OnQuantizeMode, which leaves the rounding
    // buttons disabled because mode 0 is checked.
    OnNone();

    m_nMeasuresPerSystem = kMeasuresDefault;
    SendDlgItemMessage(kMeasuresList, CB_SETCURSEL, kMeasuresDefault);
    m_nSystemsPerPage = 0;
    if (auto* systems = static_cast<CComboBox*>(GetDlgItem(kSystemsList))) {
        // Number i lands at index i, since FillLists has already put "Auto" at index 0.
        for (int i = 1; i <= m_nSystemsPerPageEntries; ++i) systems->AddString(std::to_string(i).c_str());
        systems->SetCurSel(0);
    }

    CheckDlgButton(kTupletsBox, IsTripletGrid(m_nNoteOnGrid) ? BST_CHECKED : BST_UNCHECKED);
    Enable(kTupletsBox, false);
    return TRUE;
}

void CMidi2ScoreDialog::OnDestroy() {
    CDialog::OnDestroy();
    // A conversion waiting behind the dialog shows its wait cursor again.
    RestoreWaitCursor();
}

void CMidi2ScoreDialog::Enable(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CMidi2ScoreDialog::ShowGrids() {
    SendDlgItemMessage(kNoteOnList, CB_SETCURSEL, static_cast<WPARAM>(m_nNoteOnGrid));
    SendDlgItemMessage(kDurationList, CB_SETCURSEL, static_cast<WPARAM>(m_nDurationGrid));
}

// Takes the state from the box, so code that wants to switch quantising off checks the box first
// and then calls this, as the grid handlers do.
void CMidi2ScoreDialog::OnNone() {
    m_bNoQuantization = IsDlgButtonChecked(kNoneBox) == BST_CHECKED ? 1 : 0;
    const bool quantize = m_bNoQuantization == 0;
    for (int id : {kStartsAndEnds, kStartsAndLengths, kShorten, kLengthen, kJustify}) Enable(id, quantize);
    CheckDlgButton(kTupletsBox, m_bTuplets ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {kNoteOnList, kDurationList, kDurationLabel, kNoteOnLabel}) Enable(id, quantize);
    if (!quantize) {
        // No quantising is expressed as the finest grid in both lists, so the tick getters still
        // give a usable value.
        m_nNoteOnGrid = m_nDurationGrid = kGrid128th;
        ShowGrids();
        return;
    }
    // Earlier grid choices are not remembered: switching quantising on again starts both lists at
    // 1/16.
    m_nNoteOnGrid = m_nDurationGrid = kGrid16th;
    ShowGrids();
    // Must come after the enabling above, which also enabled the rounding buttons; in mode 0 this
    // disables them again.
    OnQuantizeMode();
}

void CMidi2ScoreDialog::OnQuantizeMode() {
    m_nQuantizeMode = IsDlgButtonChecked(kStartsAndEnds) == BST_CHECKED ? 0 : 1;
    // Rounding applies to lengths, so its buttons are open only in mode 1. The second grid's label
    // changes with the mode too.
    for (int id = kShorten; id <= kJustify; ++id) Enable(id, m_nQuantizeMode == 1);
    const UINT text = m_nQuantizeMode == 1 ? kNoteDurationText : kNoteOffText;
    SetDlgItemText(kDurationLabel, ly::LoadStringById(text).value_or("").c_str());
}

void CMidi2ScoreDialog::OnLengthMode() {
    if (IsDlgButtonChecked(kShorten) == BST_CHECKED)
        m_nLengthMode = 0;
    else if (IsDlgButtonChecked(kLengthen) == BST_CHECKED)
        m_nLengthMode = 1;
    else
        m_nLengthMode = 2;
}

void CMidi2ScoreDialog::OnNoteOnGrid() {
    m_nNoteOnGrid = static_cast<int>(SendDlgItemMessage(kNoteOnList, CB_GETCURSEL));
    // Choosing 1/128 for note starts means no quantising. OnNone then sets both indexes to 0, and
    // the rest of this handler finds nothing to move.
    if (m_nNoteOnGrid == kGrid128th) {
        CheckDlgButton(kNoneBox, BST_CHECKED);
        OnNone();
    }
    const int n = m_nNoteOnGrid;
    const int d = m_nDurationGrid;
    CheckDlgButton(kTupletsBox, IsTripletGrid(n) ? BST_CHECKED : BST_UNCHECKED);
    Enable(kTupletsBox, false);
    int duration = d;
    // The duration index is kept at or below the note-on index, and the duration moves towards the
    // same kind of grid. With note-on 7 (1/16 Triplet) and duration 6 (1/16), min(7, 7) gives 7;
    // with note-on 6 and duration 7, min(6, 6) gives 6.
    if (IsTripletGrid(n) && !IsTripletGrid(d))
        duration = std::min(n, d + 1);
    else if (!IsTripletGrid(n) && IsTripletGrid(d))
        duration = std::min(n, d - 1);
    else if (n < d)
        duration = n;
    if (duration == d) return;
    m_nDurationGrid = duration;
    SendDlgItemMessage(kDurationList, CB_SETCURSEL, static_cast<WPARAM>(duration));
    // Setting a selection by message sends no CBN_SELCHANGE, so the other handler is called by
    // hand. The mutual calls end as soon as one handler leaves its partner where it is.
    OnDurationGrid();
}

void CMidi2ScoreDialog::OnDurationGrid() {
    m_nDurationGrid = static_cast<int>(SendDlgItemMessage(kDurationList, CB_GETCURSEL));
    if (m_nNoteOnGrid == kGrid128th) {
        CheckDlgButton(kNoneBox, BST_CHECKED);
        OnNone();
    }
    const int n = m_nNoteOnGrid;
    const int d = m_nDurationGrid;
    CheckDlgButton(kTupletsBox, IsTripletGrid(d) ? BST_CHECKED : BST_UNCHECKED);
    Enable(kTupletsBox, false);
    int noteOn = n;
    // The mirror of OnNoteOnGrid: here the duration is the user's choice and the note-on grid
    // gives way, upwards. With note-on 6 (1/16) and duration 5 (1/8 Triplet), max(7, 5) moves
    // note-on to 7 (1/16 Triplet).
    if (IsTripletGrid(n) && !IsTripletGrid(d))
        noteOn = std::max(n - 1, d);
    else if (!IsTripletGrid(n) && IsTripletGrid(d))
        noteOn = std::max(n + 1, d);
    else if (d > n)
        noteOn = d;
    if (noteOn == n) return;
    m_nNoteOnGrid = noteOn;
    SendDlgItemMessage(kNoteOnList, CB_SETCURSEL, static_cast<WPARAM>(noteOn));
    OnNoteOnGrid();
}
