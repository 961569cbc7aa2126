#pragma once
// "Expression": the text of an expression mark, typed or picked from the terms of one
// language, with the meaning of the term shown below. Terms come from "expressions.dat".
//
// The file is plain text, one entry a line. Lines are trimmed; lines of three characters or
// fewer are skipped. "@italian", "@german", "@french" or "@english" (any case) starts the
// terms of that language (another "@" line keeps the language; Italian until the first); any
// other line is "term|definition" (no '|': no term, the whole line the definition).
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "platform/dialog.h"

struct ExpressionDefinition {
    enum Language { kItalian = 0, kGerman = 1, kFrench = 2, kEnglish = 3 };
    int language = kItalian;
    std::string term;
    std::string definition;
};

// The definitions of BYTES, a whole "expressions.dat", appended to DEFINITIONS in file order.
void ParseExpressionDefinitions(std::string_view bytes, std::vector<ExpressionDefinition>& definitions);

class CExpressionDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 349;
    static constexpr int kCombo = 2036;
    static constexpr int kDefinition = 2092;
    // Radio buttons 1179 + language.
    static constexpr int kFirstLanguage = 1179;
    static constexpr const char* kFileName = "expressions.dat";

    explicit CExpressionDlg(CWnd* parent = nullptr);

    // Appends the definitions of the file at PATH (Windows-1252 text) to the list; false when
    // it cannot be opened.
    bool ReadExpressionDefinitions(const std::string& path);
    const std::vector<ExpressionDefinition>& GetDefinitions() const { return m_definitions; }

    // The language every Expression dialog shows: the one chosen last (Italian at first).
    static int GetLanguage() { return s_nLanguage; }
    static void SetLanguage(int language);

    // The expression text, in and out.
    CString m_strText;
    CString m_strDefinition;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void FillCombo();
    void ShowDefinition();
    void OnTextChange();
    void OnTermChosen();
    void OnLanguage();
    // The first definition whose term equals TEXT (case ignored), or null.
    const ExpressionDefinition* FindTerm(const std::string& text) const;

private:
    std::vector<ExpressionDefinition> m_definitions;
    static int s_nLanguage;
};
