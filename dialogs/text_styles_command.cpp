#include "dialogs/text_styles_command.h"

#include <memory>
#include <string>

#include "dialogs/text_styles_dialog.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "score/score.h"
#include "score/score_table_ops.h"

TextStylesCommand::TextStylesCommand(CScore& score, CEditTransaction& transaction)
    : m_score(score), m_transaction(transaction) {}

int TextStylesCommand::Run(int current, bool restricted, CWnd* parent) {
    CETextStyleMgr table = m_score.GetTextStyles();
    std::string sample;
    ly::LoadString(kSampleText, sample);
    CTextStylesDlg dialog(table, sample, parent);
    dialog.m_nCurrent = current;
    dialog.m_bRestricted = restricted;
    if (dialog.DoModal() != IDOK) return -1;
    const int chosen = dialog.GetTableIndex();
    ly::EditScope scope(m_transaction, kChangeTextStylesName);
    for (int deleted : dialog.GetDeleted()) m_score.ResetTextStyle(m_transaction, deleted);
    m_transaction.Add(std::make_unique<COpScoreTextStylesChange>(&m_score, table));
    if (chosen >= 0) m_score.ApplyTextStyleToSelection(m_transaction, chosen);
    return chosen;
}
