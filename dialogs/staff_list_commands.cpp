/*
 * Runs the staff-list dialogs modally on a score editor and returns their answers. Part linking
 * and spacing use a dialog that lives for one call, while the System Manager is wrapped in an
 * object the caller owns.
 */
#include "dialogs/staff_list_commands.h"

#include "dialogs/relink_dialog.h"
#include "dialogs/spacing_dialog.h"
#include "dialogs/system_manager_dialog.h"
#include "score/score.h"

namespace {

// Keeps the dialog as a member, so BuildNewDocument works on the same object that DoModal ran. It
// holds only the editor's address, so the editor must outlive it.
class SystemManagerRun : public ly::ISystemManagerDialog {
public:
    SystemManagerRun(CScoreEditor& editor, ly::InstrumentTemplatesRun templates) {
        dialog_.m_pEditor = &editor;
        dialog_.m_instrumentTemplates = std::move(templates);
    }
    int DoModal() override { return static_cast<int>(dialog_.DoModal()); }
    // The new score holds the copy of the current part as its only part.
    void BuildNewDocument(CScore& score, CEditTransaction& transaction, CPart* part) override {
        (void)part;
        // A score without a first part is left as it is.
        if (CPart* copy = score.GetPart(0)) dialog_.BuildNewDocument(transaction, *copy);
    }

private:
    CEMFSystemDlg dialog_;
};

}  // namespace

namespace ly {

std::unique_ptr<ISystemManagerDialog> MakeSystemManager(CScoreEditor& editor,
                                                        InstrumentTemplatesRun templates) {
    return std::make_unique<SystemManagerRun>(editor, std::move(templates));
}

int RunPartLinking(CScoreEditor& editor) {
    CRelinkDlg dialog;
    dialog.m_pEditor = &editor;
    return static_cast<int>(dialog.DoModal());
}

int RunStaffSpacing(CScoreEditor& editor) {
    CENFSpacingDlg dialog;
    dialog.m_pEditor = &editor;
    return static_cast<int>(dialog.DoModal());
}

}  // namespace ly
