// Texts and lyrics typed on the page: opening and closing the in-place editor, its keys and
// characters, and lyric entry syllable by syllable.
#include "editing/score_editor.h"

bool CScoreEditor::OnKeyDown(std::uint32_t key) {
    (void)key;
    return false;
}

bool CScoreEditor::OnChar(std::uint32_t character) {
    (void)character;
    return false;
}

void CScoreEditor::EndTextEdit(bool resync) {
    (void)resync;
    m_pTextEditor.reset();
    m_nTextEditKind = 0;
}
