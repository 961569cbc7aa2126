/*
 * Builds one row of the console from child windows, shows an instrument in them and turns the
 * user's actions into changes of it. Create binds the row to its track and instrument,
 * RefreshFields copies values from the instrument into the controls, and OnFieldCommand goes the
 * other way. After a change the affected rows are found through a shared linked list, which the
 * constructor and destructor keep up, and are refreshed as well. Whether the piece is playing
 * decides the path of many actions: during playback MIDI output is updated at once, while a level
 * changed at rest is first recorded in the edit transaction.
 */
#include "midi/console/console_track_row.h"

#include <algorithm>
#include <memory>

#include "dialogs/midi_combos.h"
#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/ports.h"
#include "operations/edit_transaction.h"
#include "platform/colour_chooser.h"
#include "platform/cstring.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "score/instrument_names.h"
#include "score/midi_instrument.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/staff.h"

namespace {

// Head of the list of all living rows. New rows go in front, so a walk meets the newest first. The
// list doesn't own them.
CConsoleTrackRow* g_firstRow = nullptr;

constexpr UINT kCheckUnchecked = 20815;
constexpr UINT kCheckChecked = 20814;
constexpr UINT kCheckMask = 20813;
constexpr UINT kBarBackground = 761;
constexpr UINT kBarThumb = 763;
constexpr UINT kBarBackgroundMask = 762;
constexpr UINT kBarThumbMask = 764;
constexpr std::int32_t kRenameStep = 44133;
constexpr std::int32_t kChangeScoreVoices = 44091;  // the voice table's undo step
constexpr UINT kVoiceColourRefused = 126;
constexpr std::int32_t kColourModeSetting = 160;
constexpr int kVolumeController = 7;
constexpr int kPanController = 10;

CString Text(const char* format, int value) {
    CString text;
    text.Format(format, value);
    return text;
}

// Every instrument of LIST that events use.
template <class Fn>
void ForEachUsed(CMidiInstrumentList* list, Fn fn) {
    if (!list) return;
    // The pointers are copied, so FN may change the list itself without upsetting this loop; the
    // instruments must stay alive until it ends.
    const std::vector<CMidiInstrument*> members = list->GetInstruments();
    for (CMidiInstrument* each : members)
        if (each->GetUseCount() > 0) fn(*each);
}

// Finds the entry by its item data, not its position, and the first match wins. Without a match
// the old selection stays.
void SelectByData(CComboBox& combo, DWORD_PTR data) {
    for (int i = 0, n = combo.GetCount(); i < n; ++i)
        if (combo.GetItemData(i) == data) {
            combo.SetCurSel(i);
            return;
        }
}

void SelectByData(CMCComboBox& combo, DWORD_PTR data) {
    for (int i = 0, n = combo.GetCount(); i < n; ++i)
        if (combo.GetItemData(i) == data) {
            combo.SetCurSel(i);
            return;
        }
}

}  // namespace

int StepMidiValue(int value, UINT code, int position) {
    // Starts as VALUE, so a scroll code that leaves the target unwritten gives the old value back.
    int target = value;
    ly::ScrollCodeTarget(code, static_cast<UINT>(position), value, 0, 127, 1, 10, &target);
    return target;
}

CConsoleTrackRow* CConsoleTrackRow::GetFirst() { return g_firstRow; }

CConsoleTrackRow::CConsoleTrackRow() {
    // With row A in the list, a new row B becomes the head, with B's next set to A and A's
    // previous set to B.
    m_pNext = g_firstRow;
    if (g_firstRow) g_firstRow->m_pPrev = this;
    g_firstRow = this;
}

CConsoleTrackRow::~CConsoleTrackRow() {
    // The row leaves the list before its windows go, so a refresh of all rows can't reach it while
    // it is being taken apart.
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    if (g_firstRow == this) g_firstRow = m_pNext;
    DestroyControls();
}

void CConsoleTrackRow::DestroyControls() {
    CWnd* all[] = {&m_number,  &m_color,         &m_nameStatic, &m_name,       &m_channel, &m_port,
                   &m_program, &m_transposition, &m_lock,       &m_mute,       &m_solo,    &m_volume,
                   &m_pan,     &m_volumeHolder,  &m_panHolder,  &m_volumeText, &m_panText, &m_portHolder};
    // Controls without a window are passed over, so this also works for a row that was built in
    // part, and the destructor may call it again after an earlier call.
    for (CWnd* control : all)
        if (control->GetSafeHwnd()) control->DestroyWindow();
}

CWnd* CConsoleTrackRow::GetFieldControl(int field) const {
    // Null has two meanings here: the number is out of range, or the row has no control for that
    // field.
    return field >= 0 && field < kFields ? m_controls[field] : nullptr;
}

CMidi* CConsoleTrackRow::GetMidi() const {
    // The track's piece comes first, and the instrument is asked only when there is no track. The
    // result may be null, which the callers check.
    if (m_pTrack) return m_pTrack->GetMidi();
    return m_pInstrument ? GetInstrumentMidi(*m_pInstrument) : nullptr;
}

bool CConsoleTrackRow::IsPlaying() const {
    CMidi* midi = GetMidi();
    return midi && midi->IsPlaying();
}

void CConsoleTrackRow::UpdateViews() const {
    CMidi* midi = GetMidi();
    if (ly::IMidiDocument* document = midi ? midi->GetDocument() : nullptr)
        document->UpdateAllDocumentViews(0, nullptr);
}

void CConsoleTrackRow::SetBandBrush(CBrush* brush) {
    // The row stores the bare pointer and doesn't delete the brush, so the owner must keep it
    // alive as long as the row and its controls use it.
    m_pBandBrush = brush;
    for (CMCComboBox* combo : {&m_channel, &m_port, &m_program, &m_transposition}) combo->SetBrush(brush);
    for (CMCScrollBar* bar : {&m_volume, &m_pan}) bar->SetFillBrush(brush);
}

// ---------------------------------------------------------------- creation

BOOL CConsoleTrackRow::Create(const CRect& rowRect, UINT firstId, CWnd* parent, CMidiTrack* track,
                              CMidiInstrument* instrument, const Layout* layout, int count) {
    m_rcRow = rowRect;
    m_nFirstId = firstId;
    m_pParent = parent;
    m_pTrack = track;
    m_pInstrument = instrument;
    m_nLayoutCount = 0;
    // A null track is accepted: the row then stands for the instrument alone, and GetMidi and the
    // name field fall back to it.
    if (!parent || !instrument) return FALSE;
    CFont* font = parent->GetFont();
    const int h = rowRect.Height();
    const int middle = rowRect.top + h / 2;
    CMidi* midi = GetMidi();
    CMidiPortManager* ports = GetMidiPortManager();
    auto comboAt = [&](CMCComboBox& combo, const CRect& cell, UINT id) {
        // The closed combo takes four fifths of the row and is centred: in a row 20 high it is 16
        // high and runs from 2 to 18 below the top.
        const int closed = 4 * h / 5;
        const CRect place(cell.left, middle - closed / 2, cell.right, middle - closed / 2 + closed);
        if (!combo.Create(CBS_DROPDOWNLIST, place, parent, id)) return false;
        if (font) combo.SetFont(font);
        combo.SetItemHeight(0, static_cast<UINT>(closed));
        return true;
    };
    // COUNT is capped at kFields because m_layout has room for that many records.
    for (int r = 0; r < count && r < kFields; ++r) {
        const Layout& at = layout[r];
        CRect cell(rowRect.left + at.left, rowRect.top, rowRect.left + at.left + at.width, rowRect.bottom);
        // Check boxes are square, with the smaller side of the cell: a cell 30 wide and 20 high
        // gets a box of 20 by 20 in its centre.
        const int side = std::min(cell.Width(), cell.Height());
        CRect square(cell.CenterPoint().x - side / 2, middle - side / 2, 0, 0);
        square.right = square.left + side;
        square.bottom = square.top + side;
        CRect lowered(cell);
        lowered.OffsetRect(0, 2);
        const UINT id = firstId + static_cast<UINT>(at.idOffset);
        CWnd* made = nullptr;
        switch (at.field) {
            case kNumber:
                if (m_number.Create("", WS_CHILD | WS_VISIBLE | SS_RIGHT, lowered, parent, id))
                    made = &m_number;
                break;
            case kColor:
                if (m_color.Create(0, RGB(0, 0, 0), cell, parent, id)) made = &m_color;
                break;
            case kNameStatic:
                // Created without WS_VISIBLE. It holds the name as last refreshed, which
                // OnFieldCommand compares with the edit box to see whether the user changed
                // anything.
                if (m_nameStatic.Create("", WS_CHILD | SS_LEFT, lowered, parent, id)) made = &m_nameStatic;
                break;
            case kName:
                if (m_name.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | WS_TABSTOP, lowered, parent, id))
                    made = &m_name;
                break;
            case kChannel:
                if (comboAt(m_channel, cell, id)) {
                    for (int c = 0; c < 16; ++c) m_channel.AddString(Text("%2d", c + 1));
                    // Channels count from 0 in the instrument and equal the list position; the
                    // text adds 1, so channel 9 reads "10".
                    m_channel.SetCurSel(instrument->GetChannel());
                    made = &m_channel;
                }
                break;
            case kPort: {
                const int closed = 4 * h / 5;
                // The holder is a plain combo that isn't shown; the extra 100 pixels are the
                // height of its drop-down list. It is filled and set to the instrument's port
                // before m_port is attached, since ReplaceDialogCombo is given just the id and the
                // parent. The holder stays in use afterwards as the source that RefreshFields
                // copies from.
                const CRect place(cell.left, middle - closed / 2, cell.right,
                                  middle - closed / 2 + closed + 100);
                if (!m_portHolder.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VSCROLL, place, parent, id)) break;
                FillMidiPortCombo(ports, ports ? ports->GetOutputMask() : 0, &m_portHolder, kPortLabelLetter,
                                  false);
                SelectByData(m_portHolder, static_cast<DWORD_PTR>(instrument->GetPort()));
                if (!m_port.ReplaceDialogCombo(id, parent)) break;
                if (font) m_port.SetFont(font);
                m_port.SetItemHeight(-1, static_cast<UINT>(closed));
                m_port.SetItemHeight(0, static_cast<UINT>(closed));
                made = &m_port;
                break;
            }
            case kLock:
            case kMute:
            case kSolo: {
                CMCCheckBox& box = at.field == kLock ? m_lock : at.field == kMute ? m_mute : m_solo;
                // Without a score the lock box is still made but stays hidden, so the field can be
                // refreshed like the others.
                const bool visible = at.field != kLock || (midi && midi->GetScore());
                if (!box.Create("", WS_CHILD | (visible ? WS_VISIBLE : 0), square, parent, id)) break;
                box.SetBitmaps(kCheckUnchecked, kCheckChecked);
                box.SetMaskBitmap(kCheckMask);
                if (font) box.SetFont(font);
                made = &box;
                break;
            }
            case kProgram:
                if (comboAt(m_program, cell, id)) {
                    m_program.SetTextAlign(0);
                    // The list must be filled before the selection is set, as an empty combo has
                    // no entry to select.
                    FillProgramList();
                    m_program.SetCurSel(instrument->GetEffectiveProgram());
                    made = &m_program;
                }
                break;
            case kVolume:
            case kPan: {
                CScrollBar& holder = at.field == kVolume ? m_volumeHolder : m_panHolder;
                CMCScrollBar& bar = at.field == kVolume ? m_volume : m_pan;
                // Seven eighths of the row height, with the 4 added to round to the nearest pixel:
                // a row of 20 gives 144 / 8 = 18.
                const int barHeight = (7 * h + 4) / 8;
                const CRect place(cell.left, middle - barHeight / 2, cell.right,
                                  middle - barHeight / 2 + barHeight);
                if (!holder.Create(SBS_HORZ | WS_CHILD | WS_TABSTOP, place, parent, id)) break;
                // The holder supplies the window and BAR takes it over. If that fails the field
                // gets no control, but DestroyControls still removes the holder.
                if (!bar.SubclassScrollBar(&holder)) break;
                bar.SetBitmaps(kBarBackground, kBarThumb, 3, 0, place.Width() - 3, 0, kBarBackgroundMask,
                               kBarThumbMask);
                bar.SetScrollRange(0, 127, FALSE);
                bar.SetScrollPos(at.field == kVolume ? instrument->GetVolume() : instrument->GetPan());
                made = &bar;
                break;
            }
            case kVolumeText:
                if (m_volumeText.Create(Text("%3d", instrument->GetVolume()), WS_CHILD | WS_VISIBLE | SS_LEFT,
                                        lowered, parent, id))
                    made = &m_volumeText;
                break;
            case kPanText:
                // Pan is shown relative to its centre 64, so 0 reads -64, 64 reads 0 and 127 reads
                // 63.
                if (m_panText.Create(Text("%d", instrument->GetPan() - 64), WS_CHILD | WS_VISIBLE | SS_LEFT,
                                     lowered, parent, id))
                    made = &m_panText;
                break;
            case kTransposition:
                if (comboAt(m_transposition, cell, id)) {
                    // Entries run downwards from 24, so position and value differ: value 0 is at
                    // position 24. The value is kept as item data, widened through intptr_t so
                    // that a negative number is stored and looked up in the same form.
                    for (int v = 24; v >= -24; --v)
                        m_transposition.SetItemData(m_transposition.AddString(Text("%d", v)),
                                                    static_cast<DWORD_PTR>(static_cast<std::intptr_t>(v)));
                    SelectByData(
                        m_transposition,
                        static_cast<DWORD_PTR>(static_cast<std::intptr_t>(instrument->GetTransposition())));
                    made = &m_transposition;
                }
                break;
        }
        // A field that couldn't be made, or whose number isn't in the enum, keeps a null entry in
        // m_controls. RefreshFields skips it and Create carries on with the next record.
        if (!made) continue;
        if (font && at.field != kColor) made->SetFont(font);
        m_controls[at.field] = made;
        m_layout[m_nLayoutCount++] = at;
    }
    // Fills in what creation left blank, such as the number, the name, the colour and the check
    // marks.
    RefreshFields(0, kFields - 1);
    return TRUE;
}

void CConsoleTrackRow::FillProgramList() {
    if (!m_program.GetSafeHwnd() || !m_pInstrument) return;
    // ResetContent drops the selection, so it is put back by position. That works because the list
    // has 128 entries either way and position equals program number; percussion changes just the
    // names. On the first fill nothing is selected and Create sets the program itself.
    const int selected = m_program.GetCurSel();
    m_program.ResetContent();
    const bool drums = m_pInstrument->IsPercussion();
    for (unsigned n = 0; n < 128; ++n) m_program.AddString(FormatInstrumentName(n, drums ? 7 : 0).c_str());
    if (selected >= 0) m_program.SetCurSel(selected);
}

// ---------------------------------------------------------------- refreshing

void CConsoleTrackRow::RefreshFields(int first, int last) {
    if (!m_pInstrument) return;
    CMidiInstrument& in = *m_pInstrument;
    for (int f = std::max(0, first); f <= last && f < kFields; ++f) {
        if (!m_controls[f]) continue;
        switch (f) {
            case kNumber: {
                CMidiPart* part = m_pTrack ? m_pTrack->GetPart() : nullptr;
                CMidi* midi = GetMidi();
                if (!part || !midi) break;
                const int index = part->GetTrackIndex(m_pTrack);
                CString text;
                // With more than two parts the part number is put in front: the second part's
                // track with index 3 reads "2:3", otherwise just "3".
                if (midi->GetPartCount() > 2)
                    text.Format("%d:%d", midi->GetPartIndex(part) + 1, index);
                else
                    text.Format("%d", index);
                m_number.SetWindowText(text);
                break;
            }
            case kColor:
                m_color.SetColor(GetInstrumentStaffColor(in));
                m_color.SetNumber(in.GetVoiceOrChannel());
                break;
            // Nothing to do here: kName writes the hidden static along with the edit box, which
            // keeps the two equal until the user types.
            case kNameStatic:
                break;
            case kName: {
                const CString name = m_pTrack ? CString(m_pTrack->GetName()) : CString(in.GetName());
                m_nameStatic.SetWindowText(name);
                m_name.SetWindowText(name);
                break;
            }
            case kChannel:
                m_channel.SetCurSel(in.GetChannel());
                break;
            case kPort:
                // The holder is set first because m_port then copies from it.
                SelectByData(m_portHolder, static_cast<DWORD_PTR>(in.GetPort()));
                m_port.CopyItemsFrom(&m_portHolder);
                break;
            case kLock:
                m_lock.SetChecked(in.IsLocked());
                break;
            case kMute:
                // The box shows whether the instrument is silenced, not simply what was last
                // passed to SetMute. This is why the mute and solo actions refresh these boxes in
                // all rows.
                m_mute.SetChecked(in.IsSilenced());
                break;
            case kSolo:
                m_solo.SetChecked(in.IsSolo());
                break;
            case kProgram:
                m_program.SetCurSel(in.GetEffectiveProgram());
                break;
            case kVolume:
                m_volume.SetScrollPos(in.GetVolume(), TRUE);
                break;
            case kVolumeText:
                m_volumeText.SetWindowText(Text("%d", in.GetVolume()));
                break;
            case kPan:
                m_pan.SetScrollPos(in.GetPan(), TRUE);
                break;
            case kPanText:
                m_panText.SetWindowText(Text("%d", in.GetPan() - 64));
                break;
            case kTransposition:
                SelectByData(m_transposition,
                             static_cast<DWORD_PTR>(static_cast<std::intptr_t>(in.GetTransposition())));
                break;
        }
    }
}

void RefreshConsoleRows(CMidiInstrument* instrument, int first, int last) {
    // Rows are matched by channel and port, not by pointer, so different instruments that share a
    // channel, even in other panels, are refreshed together. A row without an instrument is
    // reached only when INSTRUMENT is null.
    for (CConsoleTrackRow* row = CConsoleTrackRow::GetFirst(); row; row = row->GetNext())
        if (!instrument || (row->GetInstrument() && row->GetInstrument()->SameChannelAndPort(instrument)))
            row->RefreshFields(first, last);
}

void RefreshConsoleRowsOfTrack(CMidiTrack* track, CMidiInstrument* instrument, int first, int last) {
    for (CConsoleTrackRow* row = CConsoleTrackRow::GetFirst(); row; row = row->GetNext())
        if (row->GetTrack() == track &&
            (!instrument || (row->GetInstrument() && row->GetInstrument()->SameChannelAndPort(instrument))))
            row->RefreshFields(first, last);
}

// ---------------------------------------------------------------- actions

void CConsoleTrackRow::OnFieldCommand(int field, UINT code, int position, bool user) {
    if (!m_pInstrument) return;
    CMidiInstrument& in = *m_pInstrument;
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    // Colour, name, program and resting level changes use the transaction, which is null when the
    // row has no piece. Lock, mute, solo and transposition act on the instrument without it.
    switch (field) {
        case kColor: {
            CScore* score = midi ? midi->GetScore() : nullptr;
            CStaff* staff = in.GetStaff();
            const std::int32_t mode = ly::GetProgramSettingInt(kColourModeSetting, 0);
            // Only the two lowest bits of the setting count, and they must equal 2: a setting of 6
            // passes, 3 is refused. The colour belongs to the score's voice table, so a score and
            // a staff are needed too.
            if ((mode & 3) != 2 || !score || !staff) {
                AfxMessageBox(kVoiceColourRefused, MB_OK | MB_ICONERROR);
                break;
            }
            // The chooser starts from the voice's colour and a change is measured against it.
            const COLORREF initial = GetInstrumentStaffColor(in);
            CLYColorDlg chooser(initial, 0, m_pParent);
            // Cancelling or choosing the same colour ends here, so no empty undo step is left
            // behind.
            if (chooser.DoModal() != IDOK || chooser.GetColor() == initial) break;
            const VoiceTable& voices = score->GetVoiceTable();
            const int index = staff->GetTemplateIndex();
            // The index must lie within the entries in use and within the fixed array before it is
            // used to write.
            if (index < 0 || index >= voices.count || index >= VoiceTable::kMaxEntries) break;
            // one step of Undo, as every change of the voice table
            auto changed = std::make_unique<VoiceTable>(voices);
            changed->entries[index].colour = chooser.GetColor();
            if (transaction) {
                ly::EditScope step(*transaction, kChangeScoreVoices);
                // The score's own table still has the old colour at this point; the operation is
                // given the altered copy.
                transaction->Add(std::make_unique<COpScoreVoicesChange>(score, *changed));
            } else {
                score->GetVoiceTable() = *changed;
            }
            UpdateViews();
            RefreshConsoleRows(nullptr, kColor, kColor);
            break;
        }
        case kName: {
            // A name is taken over when the edit box loses the focus, not at each keystroke, and
            // only for a row with a track.
            if (code != EN_KILLFOCUS || !m_pTrack) break;
            CString typed, committed;
            m_name.GetWindowText(typed);
            m_nameStatic.GetWindowText(committed);
            if (typed == committed || !transaction) break;
            {
                // The inner block closes the undo step before rows and views are refreshed.
                ly::EditScope step(*transaction, kRenameStep);
                m_pTrack->SetName(*transaction, std::string(typed));
            }
            // The name belongs to the track, so rows showing its other instruments need it as
            // well, whatever their channel.
            RefreshConsoleRows(nullptr, kName, kName);
            UpdateViews();
            break;
        }
        case kChannel:
            if (code == CBN_SELCHANGE) ChangeChannelOrPort(m_channel.GetCurSel(), in.GetPort());
            break;
        case kPort:
            // The selection is tested first because GetCurSel gives -1 for none. The port number
            // is the item data, which needn't equal the position.
            if (code == CBN_SELCHANGE && m_port.GetCurSel() >= 0)
                ChangeChannelOrPort(in.GetChannel(),
                                    static_cast<int>(m_port.GetItemData(m_port.GetCurSel())));
            break;
        case kLock:
            in.SetLocked(m_lock.IsChecked());
            break;
        case kProgram: {
            if (code != CBN_SELCHANGE || !transaction) break;
            const int program = m_program.GetCurSel();
            if (program < 0) break;
            ChangeInstrumentProgram(*transaction, in, program);
            // During playback the sounding notes are stopped before the new setup goes out; at
            // rest the program is loaded instead.
            if (IsPlaying()) {
                SetInstrumentCurrentProgram(in, program);
                SendInstrumentAllNotesOff(in);
                SendInstrumentSetup(in);
            } else {
                LoadInstrumentProgram(in, m_pTrack, 0);
            }
            RefreshConsoleRows(&in, kChannel, kProgram);
            UpdateViews();
            break;
        }
        case kMute: {
            const bool on = m_mute.IsChecked();
            in.SetMute(on);
            CMidiInstrumentList* list = in.GetList();
            if (list) {
                // Using Mute ends a solo, whose effect is turned into ordinary mutes. Say A is
                // solo and B's box, ticked because B is silenced, is cleared: the solo goes, the
                // other used instruments are muted except those on A's channel and port, and B is
                // then heard together with A.
                CMidiInstrument* solo = list->GetSoloInstrument();
                list->SetSoloInstrument(nullptr);
                if (solo) {
                    ForEachUsed(list, [&](CMidiInstrument& each) {
                        if (&each != &in && !each.SameChannelAndPort(solo)) each.SetMute(true);
                    });
                    // Set again so that the state of the box has the last word once the solo is
                    // dissolved.
                    in.SetMute(on);
                }
            }
            // Silenced instruments are stopped first, then this one gets its setup if it can be
            // heard. A null list makes the loop do nothing.
            if (IsPlaying()) {
                ForEachUsed(list, [](CMidiInstrument& each) {
                    if (!each.IsSilenced()) return;
                    SendInstrumentAllNotesOff(each);
                    SendInstrumentState(each);
                });
                if (!in.IsSilenced()) SendInstrumentSetup(in);
            }
            RefreshConsoleRows(nullptr, kMute, kSolo);
            break;
        }
        case kSolo: {
            const bool on = m_solo.IsChecked();
            in.SetSolo(on);
            if (IsPlaying()) {
                CMidiInstrumentList* list = in.GetList();
                ForEachUsed(list, [](CMidiInstrument& each) {
                    if (!each.IsSilenced()) return;
                    SendInstrumentAllNotesOff(each);
                    SendInstrumentState(each);
                });
                // Releasing a solo lets other instruments sound again, and these need their setup
                // sent anew. Pressing it requires that for this instrument alone.
                if (!on)
                    ForEachUsed(list, [&](CMidiInstrument& each) {
                        if (&each != &in && !each.IsSilenced()) SendInstrumentSetup(each);
                    });
                if (!in.IsSilenced()) SendInstrumentSetup(in);
            }
            RefreshConsoleRows(nullptr, kMute, kSolo);
            break;
        }
        case kVolume:
        case kPan:
            ChangeLevel(field, code, position);
            break;
        case kTransposition: {
            if (code != CBN_SELCHANGE || m_transposition.GetCurSel() < 0) break;
            // Turns the item data back into a signed number, so an entry for -12 comes out as -12.
            const auto value = static_cast<std::int32_t>(
                static_cast<std::intptr_t>(m_transposition.GetItemData(m_transposition.GetCurSel())));
            SetInstrumentTransposition(in, value);
            // Notes still sounding from before the change are cut before the setup is sent again.
            if (IsPlaying()) {
                SendInstrumentAllNotesOff(in);
                SendInstrumentSetup(in);
            }
            RefreshConsoleRows(&in, kTransposition, kTransposition);
            break;
        }
        default:
            break;
    }
}

void CConsoleTrackRow::ChangeChannelOrPort(int channel, int port) {
    CMidiInstrument& in = *m_pInstrument;
    // A negative channel means that the combo had no selection; an unchanged pair needs no work.
    if (channel < 0 || (channel == in.GetChannel() && port == in.GetPort())) return;
    // Read before the move, since the new channel or port can make the instrument percussion or
    // end that. The program list then needs the other set of names, and FillProgramList keeps the
    // selected position.
    const bool percussion = in.IsPercussion();
    if (CMidiPortManager* ports = GetMidiPortManager()) ports->ReassignInstrument(&in, port, channel);
    UpdateViews();
    RefreshConsoleRowsOfTrack(m_pTrack, &in, kNameStatic, kTransposition);
    if (in.IsPercussion() != percussion) FillProgramList();
    // Solo is matched by channel and port, so moving a solo instrument can change which other rows
    // are silenced.
    if (in.IsSolo()) RefreshConsoleRows(nullptr, kMute, kSolo);
}

void CConsoleTrackRow::ChangeLevel(int field, UINT code, int position) {
    CMidiInstrument& in = *m_pInstrument;
    const bool volume = field == kVolume;
    // Bar and text follow the new value at once, even for a drag at rest that isn't recorded yet.
    const int value = StepMidiValue(volume ? in.GetVolume() : in.GetPan(), code, position);
    (volume ? m_volume : m_pan).SetScrollPos(value, TRUE);
    (volume ? m_volumeText : m_panText).SetWindowText(Text("%d", volume ? value : value - 64));
    auto apply = [&] {
        if (volume)
            SetInstrumentVolume(in, value);
        else
            SetInstrumentPan(in, value);
        SendInstrumentSetup(in);
        // FIELD + 1 is the matching text, because the enum puts kVolumeText and kPanText straight
        // after their bars. Reordering the enum would break this.
        RefreshConsoleRows(&in, field, field + 1);
    };
    // During playback the level is heard immediately and the function returns before it reaches
    // the transaction.
    if (IsPlaying()) {
        apply();
        return;
    }
    // At rest a line step, a released thumb or the end of scrolling is recorded, so a drag doesn't
    // add an edit for each position it passes.
    if (code != SB_LINELEFT && code != SB_LINERIGHT && code != SB_THUMBPOSITION && code != SB_ENDSCROLL)
        return;
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction) return;
    // Recorded before apply runs, while the instrument still has its old level. The 7-bit value is
    // moved to the upper half of a 14-bit one: 100 becomes 12800 and 127 becomes 16256.
    ChangeInstrumentFromConsole(*transaction, in, 0, volume ? kVolumeController : kPanController,
                                (value & 127) * 128);
    apply();
    UpdateViews();
}
