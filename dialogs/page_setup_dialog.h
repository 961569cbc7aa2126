#pragma once
// "Document Page Setup": how a part's pages follow each other, their paper and orientation, and
// which layouts of the page layout library its front, centred, left and right pages take; also
// adds, edits and removes library layouts. The caller copies the part's page setup in, runs the
// dialog and, after OK (1) or Apply (20900), copies it back and applies it.
#include <string>

#include "platform/dialog.h"
#include "score/page_library.h"
#include "score/page_template.h"

class CDialogDocumentPageSetup : public CDialog {
public:
    static constexpr UINT kTemplate = 336;
    static constexpr int kApplyResult = 20900;

    explicit CDialogDocumentPageSetup(CWnd* parent = nullptr);

    // The page setup edited: per-page templates of recognised pages, the four fixed templates
    // (0 centred, 1 front, 2 left, 3 right), layout kind, paper kind and orientation.
    PageTemplateList pageSetup;
    // Parts of the score; above 1 shows "Set these settings in all score-parts.".
    int partCount = 1;
    int allParts = 0;
    int minimizeReformatting = 1;

    const PageLayoutLibrary& GetLibrary() const { return library_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // The layout kind, page-size kind and orientation the combos show (-1 for none).
    int ChosenLayoutKind() const;
    int ChosenPaperKind() const;
    int ChosenOrientation() const;
    void FillDocumentLayouts();
    void OnLayoutChange();
    void FillPaperAndOrientation();
    void ShowLayoutControls();
    void OnPaperOrOrientationChange();
    void FillAvailableLayouts();
    void UpdateButtons();
    void SelectPaperAndOrientation(int paperKind, int orientation);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnApply();
    void StoreChoices();
    std::string SelectedLayoutName() const;

    PageLayoutLibrary library_;
};
