/*
 * Runs the text styles dialog on a copy of the score's style table and, after OK, records the
 * result in the transaction: texts of deleted styles are remapped, the edited table is put in, and
 * the chosen style is applied to the selection.
 */
#include "dialogs/text_styles_command.h"

#include <memory>
#include <string>
#include <vector>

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
    // Opened only after OK, so a cancelled dialog adds nothing to the transaction.
    ly::EditScope scope(m_transaction, kChangeTextStylesName);
    // Texts of deleted styles take style 0; the others keep theirs.
    std::vector<int> map(static_cast<std::size_t>(m_score.GetTextStyles().GetSize()), -1);
    // With five styles and number 2 deleted the map is -1, -1, 0, -1, -1; indices outside the
    // score's present table are skipped.
    for (int deleted : dialog.GetDeleted())
        if (deleted >= 0 && deleted < static_cast<int>(map.size()))
            map[static_cast<std::size_t>(deleted)] = 0;
    m_score.RemapTextStyles(m_transaction, map);
    m_transaction.Add(std::make_unique<COpScoreTextStylesChange>(&m_score, table));
    if (chosen >= 0) m_score.ApplyTextStyleToSelection(m_transaction, chosen);
    return chosen;
}
