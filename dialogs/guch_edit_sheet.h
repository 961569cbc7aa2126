#pragma once
// The chord editor: "Add Guitar Chords" (pages Label and Frets; its Add button puts each chord
// into the library and the sheet stays open until Done) and "Change Guitar Chord" (page Frets;
// OK ends it and the caller keeps the changed diagram). Also the short "Ready" confirmation.
#include "dialogs/guch_frets_page.h"
#include "dialogs/guch_label_page.h"
#include "platform/dialog.h"
#include "platform/propsheet.h"
#include "symbols/guitar_chord.h"

class CGuchLibrary;

class CGuchEditSheet : public CPropertySheet {
public:
    static constexpr UINT kAddCaption = 102;
    static constexpr UINT kChangeCaption = 103;
    static constexpr UINT kAddButton = 24726;   // "Add"
    static constexpr UINT kDoneButton = 24727;  // "Done"
    static constexpr UINT kAlreadyThere = 104;  // same label, other diagram: add it?

    // Add mode when LIBRARY is given.
    CGuchEditSheet(UINT captionId, CWnd* parent, UINT startPage, CGuchLibrary* library);

    CGuitarChordChunk chord;
    // The settings the Label page's tonality box changes (may be null).
    IPropertiesOwner* settings = nullptr;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    bool IsAddMode() const { return library_ != nullptr; }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Add is possible while the library lacks this very chord.
    void CheckAddButton();
    void AddToLibrary();

    CGuchLibrary* library_;
    CGuchLabelDlg labelPage_;
    CGuchFretsDlg fretsPage_;
};

// "Ready" for MILLISECONDS (held to 100..5000); IDOK when the time ran out, IDCANCEL when no
// timer could be started.
INT_PTR ShowReadyPopup(int milliseconds, CWnd* parent = nullptr);

class CGuchPopupDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 214;
    CGuchPopupDlg(int milliseconds, CWnd* parent) : CDialog(kTemplate, parent), duration_(milliseconds) {}
    int GetDuration() const { return duration_; }

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

private:
    int duration_;
};
