// Pictures of two dialogs made from layouts, saved for people to compare with the layouts:
// test-output/dialog_preferences.png (layout 305) and test-output/dialog_staff.png (a layout with
// most control kinds). Under Xvfb: scripts/screenshots.sh.
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/ddx.h"
#include "platform/dialog.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "tests/platform/dialog_shot.h"

namespace {

using lytest::Shot;
// SaveShot makes checks of its own: a null image ends that function early, though not the calling
// test, and a picture with 1% or less of its pixels unlike the top-left one fails.
const auto Save = lytest::SaveShot;

TEST(PreferencesDialog, Screenshot) {
    CDialog dlg(305);
    QImage image;
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(305)
                           .Run([&](HWND h) {
                               HWND list = ::GetDlgItem(h, 2039);
                               // A plain CDialog has no code that fills its list, so the script
                               // step does it. Selection 1 counts from zero and means "Editing",
                               // the same word that goes into 2040.
                               for (const char* s : {"Display", "Editing", "Playback", "Printing", "Files"})
                                   ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
                               ::SendMessage(list, LB_SETCURSEL, 1, 0);
                               ::SetDlgItemText(h, 2040, "Editing");
                               // Taken inside the step because the dialog's window exists only
                               // while DoModal runs; the capture by reference carries the picture
                               // out to the checks below.
                               image = Shot(h);
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // 415 x 301 dialog units of 6 x 12 pixels per 4 x 8.
    EXPECT_EQ(image.width(), 623);
    // 301 x 12 / 8 is 451.5 and rounds up to 452, just as 415 x 6 / 4 is 622.5 and gives 623.
    EXPECT_EQ(image.height(), 452);
    Save(image, "dialog_preferences.png");
}

// A statement ends at its newline, so a literal without one continues in the next. The up-down
// control must come right after edit 1001: UDS_AUTOBUDDY takes the control before it as its buddy.
const char* kStaffLayout =
    "DIALOG 9100\n"
    "CAPTION \"Staff\"\n"
    "SIZE 262, 196\n"
    "FONT 8, \"MS Shell Dlg\"\n"
    "CONTROL BUTTON, -1, \"Staff\", 7, 7, 120, 74, BS_GROUPBOX\n"
    "CONTROL STATIC, -1, \"&Name:\", 14, 22, 32, 8\n"
    "CONTROL EDIT, 1000, \"Violin I\", 50, 20, 70, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n"
    "CONTROL STATIC, -1, \"&Lines:\", 14, 40, 32, 8\n"
    "CONTROL EDIT, 1001, \"5\", 50, 38, 30, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP\n"
    "CONTROL msctls_updown32, 1002, \"\", 80, 38, 10, 12, UDS_AUTOBUDDY | UDS_SETBUDDYINT | "
    "UDS_ALIGNRIGHT | UDS_ARROWKEYS\n"
    "CONTROL BUTTON, 1003, \"&Hide when empty\", 14, 58, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP\n"
    "CONTROL BUTTON, -1, \"Clef\", 135, 7, 120, 74, BS_GROUPBOX\n"
    "CONTROL BUTTON, 1010, \"&Treble\", 142, 22, 100, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP\n"
    "CONTROL BUTTON, 1011, \"&Bass\", 142, 36, 100, 10, BS_AUTORADIOBUTTON\n"
    "CONTROL BUTTON, 1012, \"&Percussion\", 142, 50, 100, 10, BS_AUTORADIOBUTTON\n"
    "CONTROL STATIC, -1, \"&Instrument:\", 7, 90, 40, 8\n"
    "CONTROL COMBOBOX, 1020, \"\", 50, 88, 100, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n"
    "CONTROL STATIC, -1, \"&Volume:\", 7, 110, 40, 8\n"
    "CONTROL msctls_trackbar32, 1021, \"\", 46, 106, 108, 16, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP\n"
    "CONTROL LISTBOX, 1022, \"\", 160, 88, 95, 58, LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | "
    "WS_BORDER | WS_TABSTOP\n"
    "CONTROL STATIC, -1, \"Lines in use:\", 7, 132, 60, 8\n"
    "CONTROL msctls_progress32, 1023, \"\", 7, 144, 147, 8, PBS_SMOOTH\n"
    "CONTROL STATIC, -1, \"\", 7, 158, 248, 1, SS_ETCHEDHORZ\n"
    "CONTROL BUTTON, 1, \"OK\", 150, 172, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
    "CONTROL BUTTON, 2, \"Cancel\", 205, 172, 50, 14, WS_TABSTOP\n";

class StaffDialog : public CDialog {
public:
    StaffDialog() {
        std::string error;
        // A fatal ASSERT cannot be used in a constructor, so a bad layout is reported by EXPECT
        // and the test below keeps the empty optional from being read.
        auto t = ly::ParseDialogLayout(kStaffLayout, &error);
        EXPECT_TRUE(t.has_value()) << error;
        if (t) InitModalIndirect(*t);
    }

protected:
    void DoDataExchange(CDataExchange* dx) override {
        // Ties each member to its control's window. Until this has run the members have no window,
        // and the calls in OnInitDialog would reach nothing.
        DDX_Control(dx, 1002, spin_);
        DDX_Control(dx, 1020, combo_);
        DDX_Control(dx, 1021, volume_);
        DDX_Control(dx, 1022, list_);
        DDX_Control(dx, 1023, progress_);
    }
    BOOL OnInitDialog() override {
        // Goes first because it runs DoDataExchange, which attaches the members used from here on.
        CDialog::OnInitDialog();
        CheckRadioButton(1010, 1012, 1010);
        CheckDlgButton(1003, BST_CHECKED);
        // Range before position, here and for the slider and the progress bar: a position is held
        // to the range in force. Through UDS_SETBUDDYINT the 5 also appears in edit 1001.
        spin_.SetRange(1, 6);
        spin_.SetPos(5);
        for (const char* s : {"Violin", "Viola", "Cello", "Double bass"}) combo_.AddString(s);
        combo_.SetCurSel(0);
        volume_.SetRange(0, 127);
        volume_.SetTicFreq(16);
        volume_.SetPos(100);
        for (const char* s : {"Bar numbers", "Rehearsal marks", "Lyrics", "Chord symbols", "Dynamics"})
            list_.AddString(s);
        // Two entries can be selected at once only because of LBS_EXTENDEDSEL. The list is not
        // sorted, so 0 and 2 are "Bar numbers" and "Lyrics".
        list_.SetSel(0);
        list_.SetSel(2);
        // 600 of 1000 draws the bar 60% full; the usual range of 0 to 100 would cut it off at 100.
        progress_.SetRange(0, 1000);
        progress_.SetPos(600);
        return TRUE;
    }

private:
    CSpinButtonCtrl spin_;
    CComboBox combo_;
    CSliderCtrl volume_;
    CListBox list_;
    CProgressCtrl progress_;
};

TEST(StaffDialog, Screenshot) {
    StaffDialog dlg;
    QImage image;
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(9100).Run([&](HWND h) { image = Shot(h); }).Press(IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A step that could not be carried out leaves its text here; at(0) throws if no dialog was
    // recorded.
    EXPECT_EQ(script.Records("Dialog").at(0).error, "");
    EXPECT_EQ(image.width(), 393);  // 262 x 196 dialog units
    EXPECT_EQ(image.height(), 294);
    Save(image, "dialog_staff.png");
}

}  // namespace
