/*
 * Keeps a working chord, a chord library and the dialog's controls in step. The member current is
 * the zero-based index of the record on show, or -1 for none; handlers change it or the chord's
 * label, fetch the record into the chord and refresh what depends on it. Writes to the index and
 * scale fields are bracketed by flag bits, since they would otherwise come back as user edits.
 * Library changes only set a flag, and closing writes the file. A second dialog works on the same
 * library by reference and reports its outcome as a number.
 */
#include "dialogs/guch_main_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/guch_edit_sheet.h"
#include "dialogs/guch_label_controls.h"
#include "operations/properties.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/datafiles.h"
#include "platform/ddx.h"

namespace {

// Sets FLAG while the dialog itself writes a control, so that the control's change is not taken
// as the user's.
class Quietly {
public:
    // The destructor clears the bit instead of putting back its earlier state, so a second guard
    // for the same flag inside the first would end the silence early.
    Quietly(std::uint32_t& flags, std::uint32_t flag) : flags_(flags), flag_(flag) { flags_ |= flag_; }
    ~Quietly() { flags_ &= ~flag_; }
    Quietly(const Quietly&) = delete;
    Quietly& operator=(const Quietly&) = delete;

private:
    std::uint32_t& flags_;
    std::uint32_t flag_;
};

// A working copy of CHORD for the chord editor.
void CopyChord(const CGuitarChordChunk& from, CGuitarChordChunk& to) {
    to.SetRecord(from.GetRecord());
    to.SetSettingsStore(from.GetSettings());
    to.SetDisplayMode(from.GetDisplayMode());
    to.SetOptionBits(~0, from.GetOptionBits());
}

// Reads the number at the start of a control's text: "12x" gives 12, while text that does not
// begin with a number gives 0 with ok false. The clamp comes before the narrowing to int, and it
// also keeps later sums such as number - 1 from overflowing.
int TextNumber(CWnd& window, int id, bool& ok) {
    CString text;
    window.GetDlgItemText(id, text);
    const std::string s(text);
    char* end = nullptr;
    const long value = std::strtol(s.c_str(), &end, 10);
    ok = end != s.c_str();
    return static_cast<int>(std::clamp<long>(value, -100000, 100000));
}

}  // namespace

CGuchMainDlg::CGuchMainDlg(int initialCommand, CWnd* parent)
    : CDialog(kTemplate, parent), initialCommand_(initialCommand) {
    for (int combo : {guch::kRoot, guch::kBass, guch::kTonality, guch::kExtension, guch::kAugmentation})
        MapControl(CBN_SELCHANGE, static_cast<UINT>(combo), [this, combo] { OnLabelChanged(combo); });
    for (int combo : {guch::kTonality, guch::kExtension, guch::kAugmentation})
        MapControl(CBN_EDITCHANGE, static_cast<UINT>(combo), [this] { OnLabelChanged(0); });
    for (int box : {guch::kRootSharp, guch::kRootFlat, guch::kBassSharp, guch::kBassFlat})
        MapControl(BN_CLICKED, static_cast<UINT>(box), [this, box] { OnLabelChanged(box); });
    MapControl(BN_CLICKED, guch::kLongForm, [this] { OnLongForm(); });
    MapControl(CBN_SELCHANGE, kDisplay, [this] { OnDisplay(); });
    MapControl(EN_CHANGE, kIndex, [this] { OnIndexEdit(); });
    MapControl(EN_CHANGE, kScale, [this] { OnScaleEdit(); });
    MapControl(BN_CLICKED, kAdd, [this] { OnAdd(); });
    MapControl(BN_CLICKED, kChange, [this] { OnChangeDiagram(); });
    MapControl(BN_CLICKED, kDelete, [this] { OnDeleteChord(); });
    MapControl(BN_CLICKED, kReorder, [this] { OnReorder(); });
    MapControl(BN_CLICKED, kPrimary, [this] { OnPrimary(); });
    MapControl(BN_CLICKED, kFile, [this] { OnFileDialog(); });
}

BOOL CGuchMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    diagram_.SubclassDlgItem(kDiagram, this);
    // Both bits are set from construction, so change notifications that arrive while the controls
    // are being created do nothing. From here on Quietly sets them for single writes.
    flags &= ~(kIgnoreIndex | kIgnoreScale);
    if (Count() == 0) library.Load();
    // Nothing chosen yet in this run: the library's second record becomes the current chord, and
    // an empty chord of the caller takes it.
    if (currentChord && currentChord->root == 0) {
        if (Count() >= 2) *currentChord = library.GetRecord(1);
        if (chord.GetRecord().root == 0 && currentChord->root != 0) chord.SetRecord(*currentChord);
    }
    current = -1;
    if (chord.GetRecord().root != 0) {
        if (chord.GetRecord().size != 0) current = library.FindSimilarChord(&chord);
    } else if (Count() > 0) {
        current = 0;
    }
    for (UINT id : kDisplayTexts) {
        CString text;
        text.LoadString(id);
        SendDlgItemMessage(kDisplay, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendDlgItemMessage(kDisplay, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(chord.GetDisplayMode(), 0, 3)),
                       0);
    guch::FillLabelCombos(*this);
    UpdateLabel();
    UpdateSlider();
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider))) slider->SetPageSize(10);
    UpdateIndex();
    UpdateDiagram();
    UpdateCounter();
    // The scale shows the document's size step; taking it stores it again and sizes the diagram.
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kScaleSpin))) {
        Quietly quiet(flags, kIgnoreScale);
        spin->SetRange32(-6, 2);
        const int step = settings ? settings->GetPreferenceInt(CGuitarChordChunk::kSizeSetting) : 0;
        // The shown number runs against the stored step: step 0 shows 2 and step 8 shows -6.
        // OnScaleEdit turns it back with the same subtraction.
        spin->SetPos32(2 - step);
        SetDlgItemText(kScale, std::to_string(2 - step).c_str());
    }
    OnScaleEdit();
    // changeEnabled_ starts as false, so without the force a dialog that opens with no record
    // would leave the buttons as the template has them.
    UpdateButtons(true);
    // Posted, so the command runs from the message loop after initialisation is over. A high word
    // of 0 is BN_CLICKED, which makes the bare id look like a press of that button.
    if (initialCommand_ != -1) PostMessage(WM_COMMAND, static_cast<WPARAM>(initialCommand_), 0);
    opened_ = true;
    return TRUE;
}

// ---------------------------------------------------------------- showing

void CGuchMainDlg::ShowCurrent() {
    // Slider and index are not touched here, so callers set them first. The old diagram is cleared
    // when no record can be fetched.
    if (library.GetChord(current, chord) < 0) chord.ClearFretDiagram();
    UpdateDiagram();
    UpdateCounter();
    UpdateLabel();
    UpdateButtons();
}

void CGuchMainDlg::UpdateDiagram() {
    current = std::min(current, Count() - 1);
    diagram_.SetChord(current >= 0 ? &chord : nullptr);
}

void CGuchMainDlg::UpdateSlider() {
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider));
    if (!slider) return;
    slider->EnableWindow(Count() > 0);
    // The range starts at -1 to give "no record" a place of its own: three records make -1..2.
    slider->SetRange(-1, Count() - 1, TRUE);
    slider->SetPos(std::min(current, Count() - 1));
}

void CGuchMainDlg::UpdateIndex() {
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kIndexSpin));
    if (spin) {
        Quietly quiet(flags, kIgnoreIndex);
        spin->EnableWindow(Count() > 0);
        // With the limits reversed, the up arrow counts down towards 0. Shown numbers are one
        // above current, so 0 stands for no record.
        spin->SetRange32(Count(), 0);
        spin->SetPos32(current + 1);
        SetDlgItemText(kIndex, std::to_string(current + 1).c_str());
    }
    CString caption;
    GetDlgItemText(kIndexCaption, caption);
    std::string text(caption);
    // Text from the first bracket on is dropped before the new range is added, so repeated calls
    // do not pile up: "(1..5)" becomes "(1..6)" after an addition.
    const std::size_t open = text.find('(');
    if (open != std::string::npos) text.erase(open);
    text += "(1.." + std::to_string(Count()) + ")";
    SetDlgItemText(kIndexCaption, text.c_str());
}

void CGuchMainDlg::UpdateCounter() {
    int rank = current;
    const int same = library.CountSameLabel(rank);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", rank + 1, same);
    SetDlgItemText(kCounter, text);
    const bool primary = same >= 1 && current >= 0 && current < Count() &&
                         (library.GetRecord(current).baseFret & CGuchLibrary::kPrimary) != 0;
    CheckDlgButton(kPrimary, primary ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* box = GetDlgItem(kPrimary)) box->EnableWindow(same > 1);
}

void CGuchMainDlg::UpdateButtons(bool force) {
    const bool change = current >= 0;
    // The cached state follows current alone, while Reorder depends on the count. Code that alters
    // the number of records therefore has to pass force.
    if (!force && change == changeEnabled_) return;
    changeEnabled_ = change;
    if (CWnd* button = GetDlgItem(kChange)) button->EnableWindow(change);
    if (CWnd* button = GetDlgItem(kDelete)) button->EnableWindow(change);
    if (CWnd* button = GetDlgItem(kReorder)) button->EnableWindow(Count() > 1);
}

void CGuchMainDlg::UpdateLabel() {
    guch::ShowLabel(*this, chord);
    guch::ShowPreview(*this, chord);
}

void CGuchMainDlg::RefreshAll() {
    UpdateLabel();
    UpdateSlider();
    UpdateIndex();
    UpdateDiagram();
    UpdateCounter();
    UpdateButtons(true);
}

// ---------------------------------------------------------------- the label

void CGuchMainDlg::OnLabelChanged(int control) {
    // The argument is the id of the control that was used, or 0 when the controls can be read as
    // they are. The chosen text and the cleared opposite box must be in place before ReadLabel
    // reads them.
    if (control == guch::kTonality || control == guch::kExtension || control == guch::kAugmentation)
        guch::TakeChosenText(*this, control);
    // The test needs the four accidental ids to stay consecutive (1040..1043); kLongForm, 1044,
    // lies just outside.
    if (control >= guch::kRootSharp && control <= guch::kBassFlat) guch::ExcludeAccidental(*this, control);
    // With the label unchanged the record on show stays; going on would search again from index 0
    // and could replace it.
    if (!guch::ReadLabel(*this, chord)) return;
    current = library.FindChord(&chord, 0);
    if (library.GetChord(current, chord) < 0) chord.ClearFretDiagram();
    guch::ShowPreview(*this, chord);
    UpdateSlider();
    UpdateIndex();
    UpdateDiagram();
    UpdateCounter();
    UpdateButtons();
}

void CGuchMainDlg::OnLongForm() {
    guch::ApplyLongForm(*this, chord, settings);
    guch::ShowPreview(*this, chord);
    OnLabelChanged(0);
}

void CGuchMainDlg::OnDisplay() {
    const auto mode = static_cast<int>(SendDlgItemMessage(kDisplay, CB_GETCURSEL, 0, 0));
    if (mode >= 0) chord.SetDisplayMode(mode);
    OnLabelChanged(0);
}

// ---------------------------------------------------------------- slider, index and scale

void CGuchMainDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider));
    if (!slider || reinterpret_cast<CWnd*>(bar) != static_cast<CWnd*>(slider)) {
        CDialog::OnHScroll(code, pos, bar);
        return;
    }
    if (code == TB_THUMBPOSITION) return;
    current = slider->GetPos();
    if (code == TB_ENDTRACK) {
        // Once the slider is let go, only the no-record place is corrected: with five records, a
        // drag to -1 ends on record 0 and the index reads 1.
        if (current != -1 || Count() == 0) return;
        current = 0;
        slider->SetPos(0);
    }
    {
        // SetDlgItemText raises EN_CHANGE before it returns, so without the guard OnIndexEdit
        // would run and load the record a second time.
        Quietly quiet(flags, kIgnoreIndex);
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kIndexSpin))) spin->SetPos32(current + 1);
        SetDlgItemText(kIndex, std::to_string(current + 1).c_str());
    }
    ShowCurrent();
}

void CGuchMainDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    CWnd* from = reinterpret_cast<CWnd*>(bar);
    CWnd* indexSpin = GetDlgItem(kIndexSpin);
    CWnd* scaleSpin = GetDlgItem(kScaleSpin);
    if (from && scaleSpin && from->m_hWnd == scaleSpin->m_hWnd) {
        // Sizes go in steps of 5: position 2 gives 100 and position -6 gives 60.
        chord.SetDiagramSize(5 * static_cast<CSpinButtonCtrl*>(scaleSpin)->GetPos32() + 90);
        diagram_.Invalidate(FALSE);
        return;
    }
    if (from && indexSpin && from->m_hWnd == indexSpin->m_hWnd) {
        const int position = static_cast<CSpinButtonCtrl*>(indexSpin)->GetPos32();
        // The spin range includes 0 although no record has that number, so with records present it
        // is turned back to 1.
        if (position - 1 < 0 && Count() > 0) {
            current = 0;
            if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider))) slider->SetPos(current);
            {
                Quietly quiet(flags, kIgnoreIndex);
                static_cast<CSpinButtonCtrl*>(indexSpin)->SetPos32(current + 1);
                SetDlgItemText(kIndex, std::to_string(current + 1).c_str());
            }
            ShowCurrent();
        }
        return;
    }
    CDialog::OnVScroll(code, pos, bar);
}

void CGuchMainDlg::OnIndexEdit() {
    if (flags & kIgnoreIndex) return;
    bool ok = false;
    const int number = TextNumber(*this, kIndex, ok);
    if (!ok) return;
    // With five records, 9 selects index 4 and 0 selects index 0, and the field is then corrected
    // to 5 or 1. A number that already fits is not rewritten under the user's typing.
    current = Count() == 0 ? -1 : std::clamp(number - 1, 0, Count() - 1);
    if (current + 1 != number) {
        Quietly quiet(flags, kIgnoreIndex);
        SetDlgItemText(kIndex, std::to_string(current + 1).c_str());
    }
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider))) slider->SetPos(current);
    ShowCurrent();
}

void CGuchMainDlg::OnScaleEdit() {
    if (flags & kIgnoreScale) return;
    bool ok = false;
    const int number = std::clamp(TextNumber(*this, kScale, ok), -6, 2);
    if (!ok) return;
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kScaleSpin))) {
        Quietly quiet(flags, kIgnoreScale);
        spin->SetPos32(number);
    }
    if (settings) settings->SetPreferenceInt(CGuitarChordChunk::kSizeSetting, 2 - number);
    chord.SetDiagramSize(5 * number + 90);
    diagram_.Invalidate(FALSE);
}

// ---------------------------------------------------------------- library management

void CGuchMainDlg::OnAdd() {
    // The sheet is handed the library itself and can add several records before it closes, so the
    // count is compared afterwards instead of relying on the result of DoModal.
    CGuchEditSheet sheet(CGuchEditSheet::kAddCaption, this, 0, &library);
    sheet.settings = settings;
    CopyChord(chord, sheet.chord);
    // The sheet edits at size 100; the dialog's own scale is kept aside and put back after the
    // chord is copied from the sheet.
    const int sizeBefore = chord.GetDiagramSize();
    sheet.chord.SetDiagramSize(100);
    if (sheet.chord.GetRecord().root == 0) sheet.chord.ResetRootAndBass();
    if (sheet.chord.GetRecord().size == 0) sheet.chord.GetRecord().ResetDiagram();
    const int countBefore = Count();
    sheet.DoModal();
    // Every chord the sheet added is kept, whatever it shows last.
    if (Count() != countBefore) flags |= kLibraryChanged;
    const int found = library.FindSimilarChord(&sheet.chord);
    if (found >= 0) {
        CopyChord(sheet.chord, chord);
        chord.SetDiagramSize(sizeBefore);
        flags |= kLibraryChanged;
        current = found;
    }
    RefreshAll();
}

void CGuchMainDlg::OnChangeDiagram() {
    // Cancel is the default, so a dialog opened for kChange also closes when there is no record to
    // edit.
    INT_PTR result = IDCANCEL;
    if (current >= 0 && Count() > 0) {
        // No library is passed: the sheet edits a copy, and the record at current is replaced here
        // only after OK.
        CGuchEditSheet sheet(CGuchEditSheet::kChangeCaption, this, 0, nullptr);
        sheet.settings = settings;
        CopyChord(chord, sheet.chord);
        const int sizeBefore = chord.GetDiagramSize();
        sheet.chord.SetDiagramSize(100);
        result = sheet.DoModal();
        if (result == IDOK) {
            library.ReplaceChord(current, sheet.chord.GetRecord());
            CopyChord(sheet.chord, chord);
            chord.SetDiagramSize(sizeBefore);
            flags |= kLibraryChanged;
            RefreshAll();
        }
    }
    // A dialog opened just for this command ends with the sheet's result. The message is posted so
    // that this handler finishes first.
    if (initialCommand_ == kChange)
        PostMessage(WM_COMMAND, static_cast<WPARAM>(result == IDOK ? IDOK : IDCANCEL), 0);
}

void CGuchMainDlg::OnDeleteChord() {
    if (current < 0 || current >= Count()) return;
    library.RemoveChord(current);
    flags |= kLibraryChanged;
    chord.ClearFretDiagram();
    current = library.FindChord(&chord, 0);
    if (current >= 0) library.GetChord(current, chord);
    UpdateSlider();
    UpdateIndex();
    UpdateDiagram();
    UpdateCounter();
    // Forced because the count may have dropped to 1 while current stays valid, and Reorder must
    // then go grey.
    UpdateButtons(true);
}

void CGuchMainDlg::OnReorder() {
    if (Count() == 0) return;
    library.Sort();
    // Sorting moves records, so the old index no longer holds and the chord is looked up again.
    // The chord itself has not changed, and the diagram needs no update.
    current = library.FindSimilarChord(&chord);
    flags |= kLibraryChanged;
    ShowReadyPopup(500, this);
    UpdateSlider();
    UpdateIndex();
    UpdateCounter();
}

void CGuchMainDlg::OnPrimary() {
    if (current < 0 || current >= Count()) return;
    if (IsDlgButtonChecked(kPrimary) == BST_CHECKED) {
        library.SetPrimary(current);
        OnReorder();
    } else {
        // A copy is altered and written back; the other bits of baseFret stay as they were.
        CGuitarChunkData record = library.GetRecord(current);
        record.baseFret = static_cast<std::uint8_t>(record.baseFret & ~CGuchLibrary::kPrimary);
        library.ReplaceChord(current, record);
    }
    flags |= kLibraryChanged;
}

void CGuchMainDlg::OnFileDialog() {
    CGuchAdvancedDlg advanced(library, this);
    const int result = advanced.Run();
    if (result != 2 && result != 3 && result != 4 && result != -1) return;
    flags |= kLibraryChanged;
    // The old chord may not exist in the new library, so the first record is taken. After a clear
    // there is none, and root, bass and diagram are reset.
    current = library.GetChord(0, chord);
    if (current < 0) {
        chord.ResetRootAndBass();
        chord.ClearFretDiagram();
    }
    RefreshAll();
}

bool CGuchMainDlg::SaveLibraryIfModified() {
    if (!(flags & kLibraryChanged)) return false;
    const std::string path = ly::UserDataFilePath(CGuchLibrary::kUserFile);
    // The flag stays set without a path, so a later call can try again.
    if (path.empty()) return false;
    library.SaveFile(path);
    flags &= ~kLibraryChanged;
    return true;
}

void CGuchMainDlg::Close(int result) {
    SaveLibraryIfModified();
    if (currentChord) *currentChord = chord.GetRecord();
    EndDialog(result);
}

void CGuchMainDlg::OnOK() { Close(IDOK); }
void CGuchMainDlg::OnCancel() { Close(IDCANCEL); }

// ---------------------------------------------------------------- advanced

CGuchAdvancedDlg::CGuchAdvancedDlg(CGuchLibrary& library, CWnd* parent)
    : CDialog(kTemplate, parent), library_(library) {
    MapControl(BN_CLICKED, kExport, [this] { OnExport(); });
    MapControl(BN_CLICKED, kImport, [this] { OnImport(); });
    MapControl(BN_CLICKED, kReset, [this] { OnReset(); });
    MapControl(BN_CLICKED, kClear, [this] { OnClear(); });
}

int CGuchAdvancedDlg::Run() {
    // The buttons end the dialog with IDOK, so the outcome is taken from result, which stays 0
    // when the user just closes it.
    if (DoModal() == -1) return -1;
    return result;
}

void CGuchAdvancedDlg::OnExport() {
    CFileDialog dialog(FALSE, "GCL", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
    if (dialog.DoModal() != IDOK || dialog.m_ofn.nFilterIndex > 1) return;
    library_.SaveFile(std::string(dialog.GetPathName()));
    if (result == 0) {
        result = 1;
        EndDialog(IDOK);
    }
}

void CGuchAdvancedDlg::OnImport() {
    CFileDialog dialog(TRUE, "GCL", nullptr, OFN_HIDEREADONLY, kFilter, this);
    if (dialog.DoModal() != IDOK) return;
    // A file that does not load leaves the library as it was.
    const CGuchLibrary before = library_;
    if (library_.LoadFile(std::string(dialog.GetPathName())) < 0) {
        library_ = before;
        result = 0;
    } else {
        result = 2;
    }
    EndDialog(IDOK);
}

void CGuchAdvancedDlg::OnReset() {
    library_.LoadFactory();
    result = 3;
    EndDialog(IDOK);
}

void CGuchAdvancedDlg::OnClear() {
    // Assigned through the reference, so the caller's own library is emptied.
    library_ = CGuchLibrary();
    result = 4;
    EndDialog(IDOK);
}
