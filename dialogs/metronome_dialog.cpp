/*
 * Edits a copy of the program's metronome settings: the constructor reads them into members, the
 * handlers change only members and controls, and OnOK writes them back, so cancelling leaves the
 * settings alone. Check boxes, numbers and the channel pass through DoDataExchange, while the port
 * and the click keys come from the item data of their lists. Port and channel together decide
 * whether keys are named as drum sounds or as notes, so a change of either refills both pitch
 * lists. The three numbers share one set of handlers, driven by m_numbers.
 */
#include "dialogs/metronome_dialog.h"

#include <algorithm>
#include <string>

#include "dialogs/midi_combos.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/ports.h"
#include "platform/ddx.h"
#include "platform/interaction.h"

namespace {
constexpr int kMetronomeBox = 21032;
constexpr int kStepBox = 21033;
constexpr int kPortList = 21034;
constexpr int kSynchroBox = 21035;
constexpr int kLeadInEdit = 21036;
constexpr int kLeadInScroll = 21037;
constexpr int kPrimaryBox = 21038;
constexpr int kPrimaryPitchList = 21039;
constexpr int kPrimaryVolumeEdit = 21040;
constexpr int kPrimaryVolumeScroll = 21041;
constexpr int kSecondaryBox = 21042;
constexpr int kSecondaryPitchList = 21043;
constexpr int kSecondaryVolumeEdit = 21044;
constexpr int kSecondaryVolumeScroll = 21045;
constexpr int kChannelList = 20905;

constexpr int kDrumNames = 7;
// Upper limit of the three numbers and also the highest key, from which FillPitches counts its
// rows.
constexpr int kMaxValue = 127;

// Non-empty, decimal digits only, and within 0..127.
bool IsNumberText(const std::string& text) {
    // The length test comes before std::stoi, so a long run of digits cannot overflow it. "007"
    // and "127" pass, "128" and "1234" do not.
    if (text.empty() || text.size() > 3) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::stoi(text) <= kMaxValue;
}

std::string WindowText(CWnd* wnd) {
    CString text;
    if (wnd) wnd->GetWindowText(text);
    return text;
}
}  // namespace

CMidiMetronomeDialog::CMidiMetronomeDialog(CWnd* parent)
    : CDialog(kTemplate, parent),
      m_numbers{
          {kLeadInEdit, kLeadInScroll, &CMidiMetronomeDialog::m_nLeadIn, {}},
          {kPrimaryVolumeEdit, kPrimaryVolumeScroll, &CMidiMetronomeDialog::m_nPrimaryVolume, {}},
          {kSecondaryVolumeEdit, kSecondaryVolumeScroll, &CMidiMetronomeDialog::m_nSecondaryVolume, {}}} {
    m_bMetronomeOn = GetRecordMetronome() ? 1 : 0;
    m_bPrimaryOn = GetMetronomePrimaryOn() ? 1 : 0;
    m_bSecondaryOn = GetMetronomeSecondaryOn() ? 1 : 0;
    m_bSynchroOn = GetSynchroStart() ? 1 : 0;
    // The stored count: the lead-in in force is 0 while synchro start is on, and writing that
    // back would lose the count.
    m_nLeadIn = GetStoredLeadInMeasures();
    m_nPrimaryVolume = GetMetronomeVolumeA();
    m_nSecondaryVolume = GetMetronomeVolumeB();
    m_nChannel = GetMetronomeChannel();
    // The value doubles as the row of the channel list, which has only rows 0..15; anything else
    // becomes 9, shown as channel 10.
    if (m_nChannel < 0 || m_nChannel > 15) m_nChannel = 9;
    m_bStepOn = 0;
    m_nPort = GetMetronomePort();
    m_nPrimaryPitch = GetMetronomePrimaryPitch();
    m_nSecondaryPitch = GetMetronomeSecondaryPitch();

    MapControl(BN_CLICKED, kMetronomeBox, [this] { OnMetronomeOn(); });
    MapControl(BN_CLICKED, kStepBox, [this] { OnStepOn(); });
    MapControl(BN_CLICKED, kSynchroBox, [this] { OnSynchroOn(); });
    MapControl(BN_CLICKED, kPrimaryBox, [this] { Toggle(kPrimaryBox, m_bPrimaryOn); });
    MapControl(BN_CLICKED, kSecondaryBox, [this] { Toggle(kSecondaryBox, m_bSecondaryOn); });
    MapControl(CBN_SELCHANGE, kChannelList, [this] { OnChannel(); });
    MapControl(CBN_SELCHANGE, kPortList, [this] { OnPort(); });
    MapControl(CBN_SELCHANGE, kPrimaryPitchList,
               [this] { TakeSelectedData(kPrimaryPitchList, m_nPrimaryPitch); });
    MapControl(CBN_SELCHANGE, kSecondaryPitchList,
               [this] { TakeSelectedData(kSecondaryPitchList, m_nSecondaryPitch); });
    // Each handler holds a reference to an element of m_numbers, not to a loop copy, so the
    // elements must stay in place as long as the handlers are mapped.
    for (NumberField& number : m_numbers) {
        MapControl(EN_CHANGE, number.edit, [this, &number] { OnNumberChange(number); });
        MapControl(EN_SETFOCUS, number.edit, [this, &number] { OnNumberFocus(number); });
        MapControl(EN_KILLFOCUS, number.edit, [this, &number] { OnNumberKillFocus(number); });
    }
}

// On OK this reads the edits themselves, so a number still being typed counts without its edit
// losing the focus. Port and pitches are absent because their members hold item data, not row
// indexes.
void CMidiMetronomeDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kMetronomeBox, m_bMetronomeOn);
    DDX_Check(dx, kStepBox, m_bStepOn);
    DDX_Check(dx, kSynchroBox, m_bSynchroOn);
    DDX_Check(dx, kPrimaryBox, m_bPrimaryOn);
    DDX_Check(dx, kSecondaryBox, m_bSecondaryOn);
    DDX_Text(dx, kLeadInEdit, m_nLeadIn);
    DDX_Text(dx, kPrimaryVolumeEdit, m_nPrimaryVolume);
    DDX_Text(dx, kSecondaryVolumeEdit, m_nSecondaryVolume);
    DDX_CBIndex(dx, kChannelList, m_nChannel);
}

CComboBox* CMidiMetronomeDialog::Combo(int id) const { return static_cast<CComboBox*>(GetDlgItem(id)); }

BOOL CMidiMetronomeDialog::OnInitDialog() {
    // Filled before the base class call below, whose exchange selects the channel by row and needs
    // the rows to exist.
    if (CComboBox* channels = Combo(kChannelList); channels && channels->GetCount() == 0)
        for (int i = 1; i <= 16; ++i) channels->AddString(std::to_string(i).c_str());

    if (CComboBox* ports = Combo(kPortList)) {
        const CMidiPortManager* manager = GetMidiPortManager();
        FillMidiPortCombo(manager, manager ? manager->GetOutputMask() : 0, ports, kPortLabelLetter, false);
        // The fill has already selected row 0. If the stored port is not listed, that row stays
        // selected and TakeSelectedData makes its port the current one.
        for (int i = 0; i < ports->GetCount(); ++i)
            if (static_cast<std::int32_t>(ports->GetItemData(i)) == m_nPort) ports->SetCurSel(i);
        // Without any port the stored one stays as it is.
        if (!TakeSelectedData(kPortList, m_nPort)) ports->EnableWindow(FALSE);
    }
    // Runs once m_nPort is settled, since the port decides how the keys are named.
    FillPitches();
    CDialog::OnInitDialog();
    return TRUE;
}

bool CMidiMetronomeDialog::IsDrumChannel() const {
    const CComboBox* ports = Combo(kPortList);
    const CMidiPortManager* manager = GetMidiPortManager();
    // The answer comes from the port whose number is m_nPort; ports with other numbers are passed
    // over.
    if (manager && ports && ports->GetCount() > 0)
        for (const CMidiOutPort& port : manager->GetOutputPorts())
            if (port.GetPortNumber() == m_nPort) return port.IsPercussionChannel(m_nChannel);
    // No port listed: the channel groups of a new port, where channel 10 sounds drums.
    return m_nChannel >= 0 && m_nChannel < 16 && (CMidiOutPort::ChannelGroup{}.mask >> m_nChannel & 1) != 0;
}

// Rebuilds both pitch lists for the current port and channel. The chosen keys stay the same; only
// their names change.
void CMidiMetronomeDialog::FillPitches() {
    const bool drums = IsDrumChannel();
    const struct {
        int id;
        std::int32_t pitch;
    } lists[] = {{kPrimaryPitchList, m_nPrimaryPitch}, {kSecondaryPitchList, m_nSecondaryPitch}};
    for (const auto& list : lists) {
        CComboBox* combo = Combo(list.id);
        if (!combo) continue;
        // FillInstrumentNameCombo appends, so without this a second call would leave 256 rows.
        combo->ResetContent();
        FillInstrumentNameCombo(combo, drums, kDrumNames);
        // Rows run from key 127 down to 0, so the row is 127 minus the key: key 37 is row 90.
        combo->SetCurSel(kMaxValue - list.pitch);
    }
}

// The member, not the box, holds the state: it is flipped first and the box is then set to match.
bool CMidiMetronomeDialog::Toggle(int box, std::int32_t& flag) {
    flag = flag ? 0 : 1;
    CheckDlgButton(box, flag ? BST_CHECKED : BST_UNCHECKED);
    return flag != 0;
}

// Metronome and step exclude each other: switching one on clears the other, while switching one
// off leaves both off.
void CMidiMetronomeDialog::OnMetronomeOn() {
    if (Toggle(kMetronomeBox, m_bMetronomeOn)) {
        m_bStepOn = 0;
        CheckDlgButton(kStepBox, BST_UNCHECKED);
    }
}

void CMidiMetronomeDialog::OnStepOn() {
    if (Toggle(kStepBox, m_bStepOn)) {
        m_bMetronomeOn = 0;
        CheckDlgButton(kMetronomeBox, BST_UNCHECKED);
    }
}

// Synchro start goes with a lead-in of 0. Switching it off again does not bring the former count
// back into the edit; the stored count survives because OnOK skips that 0.
void CMidiMetronomeDialog::OnSynchroOn() {
    if (Toggle(kSynchroBox, m_bSynchroOn)) {
        m_nLeadIn = 0;
        SetDlgItemText(kLeadInEdit, "0");
    }
}

void CMidiMetronomeDialog::OnChannel() {
    if (CComboBox* channels = Combo(kChannelList)) m_nChannel = channels->GetCurSel();
    FillPitches();
}

// Without a selection the port is unchanged and the pitch lists need no refill.
void CMidiMetronomeDialog::OnPort() {
    if (TakeSelectedData(kPortList, m_nPort)) FillPitches();
}

// FIELD is left untouched on failure, which lets OnOK call this for an empty list and keep the
// stored value.
bool CMidiMetronomeDialog::TakeSelectedData(int combo, std::int32_t& field) {
    CComboBox* list = Combo(combo);
    if (!list || list->GetCurSel() < 0) return false;
    field = static_cast<std::int32_t>(list->GetItemData(list->GetCurSel()));
    return true;
}

// Checks the text after every change and remembers the last valid one. With "12" accepted, typing
// an 8 gives "128", which is above 127, so "12" returns. An empty edit is refused as well.
void CMidiMetronomeDialog::OnNumberChange(NumberField& number) {
    auto* edit = static_cast<CEdit*>(GetDlgItem(number.edit));
    if (!edit || !edit->IsWindowEnabled()) return;
    const std::string text = WindowText(edit);
    if (IsNumberText(text)) {
        number.accepted = text;
        edit->EmptyUndoBuffer();
        return;
    }
    // Undone: the text let through last comes back (whatever the edit's own undo holds). The
    // undo buffer is emptied before the selection, which emptying it would drop.
    edit->SetWindowText(number.accepted.c_str());
    edit->EmptyUndoBuffer();
    MessageBeep(MB_ICONEXCLAMATION);
    edit->SetSel(0, -1);
}

void CMidiMetronomeDialog::OnNumberFocus(const NumberField& number) {
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(number.edit))) edit->SetSel(0, -1);
}

// The member takes the typed number only here, in OnVScroll or in the exchange on OK;
// OnNumberChange keeps just the text.
void CMidiMetronomeDialog::OnNumberKillFocus(NumberField& number) {
    auto* edit = static_cast<CEdit*>(GetDlgItem(number.edit));
    if (!edit) return;
    const std::string text = WindowText(edit);
    if (IsNumberText(text)) this->*number.field = std::stoi(text);
    edit->EmptyUndoBuffer();
}

void CMidiMetronomeDialog::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // No number has scroll id 0, so a message without a scroll bar goes to the base class.
    const int id = bar ? bar->GetDlgCtrlID() : 0;
    NumberField* number = nullptr;
    for (NumberField& n : m_numbers)
        if (n.scroll == id) number = &n;
    if (!number) {
        CDialog::OnVScroll(code, pos, bar);
        return;
    }
    std::int32_t& value = this->*number->field;
    // A typed value counts even before its edit lost the focus.
    const std::string text = WindowText(GetDlgItem(number->edit));
    if (IsNumberText(text)) value = std::stoi(text);
    // Line up adds one and line down takes one away, stopping at 127 and 0. Other codes leave the
    // value as it is but still rewrite the edit.
    if (code == SB_LINEUP)
        value = std::min(value + 1, kMaxValue);
    else if (code == SB_LINEDOWN)
        value = std::max(value - 1, 0);
    SetDlgItemText(number->edit, std::to_string(static_cast<unsigned>(value)).c_str());
    // The reverse of OnSynchroOn: a lead-in other than 0 switches synchro start off. Scrolling up
    // from 0 gives 1 and clears the box.
    if (number->edit == kLeadInEdit && value != 0 && m_bSynchroOn) {
        m_bSynchroOn = 0;
        CheckDlgButton(kSynchroBox, BST_UNCHECKED);
    }
}

void CMidiMetronomeDialog::OnOK() {
    // When the exchange fails the dialog stays open and no setting has been written yet.
    if (!UpdateData(TRUE)) return;
    TakeSelectedData(kPortList, m_nPort);
    TakeSelectedData(kPrimaryPitchList, m_nPrimaryPitch);
    TakeSelectedData(kSecondaryPitchList, m_nSecondaryPitch);
    SetRecordMetronome(m_bMetronomeOn != 0);
    SetMetronomePrimaryOn(m_bPrimaryOn != 0);
    SetMetronomeSecondaryOn(m_bSecondaryOn != 0);
    SetSynchroStart(m_bSynchroOn != 0);
    // While synchro start is on a lead-in of 0 is the one in force, not a new count.
    if (!(m_bSynchroOn && m_nLeadIn == 0)) SetLeadInMeasures(m_nLeadIn);
    SetMetronomeVolumeA(m_nPrimaryVolume);
    SetMetronomeVolumeB(m_nSecondaryVolume);
    SetMetronomePrimaryPitch(m_nPrimaryPitch);
    SetMetronomeSecondaryPitch(m_nSecondaryPitch);
    SetMetronomeChannel(m_nChannel);
    SetMetronomePort(m_nPort);
    CDialog::OnOK();
}
