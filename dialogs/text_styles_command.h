#pragma once
// Edits the text styles of a score in the "Text style" dialog and applies the result as one undo
// step "Change text styles": the texts of deleted styles take the default style, the score takes
// the new table, and the selected texts take the style that was current when OK was pressed.
class CEditTransaction;
class CScore;
class CWnd;

class TextStylesCommand {
public:
    static constexpr int kChangeTextStylesName = 44128;  // "Change text styles"
    static constexpr unsigned kSampleText = 45000;       // "Let's make music!"

    TextStylesCommand(CScore& score, CEditTransaction& transaction);

    // The dialog opens on style CURRENT; RESTRICTED keeps the user from choosing another. After
    // OK the current style's index in the score's table; -1 after Cancel (nothing changes).
    int Run(int current, bool restricted, CWnd* parent = nullptr);

private:
    CScore& m_score;
    CEditTransaction& m_transaction;
};
