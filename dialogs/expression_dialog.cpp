/*
 * Lets the user type or pick an expression term and shows its definition, with the list limited to
 * one of four languages. OnInitDialog reads the definitions file into m_definitions, and FillCombo
 * and FindTerm work from that vector. Typing and choosing both end in ShowDefinition, while a
 * language button refills the list and keeps the text. The language is static, so it is shared by
 * the dialogs of this class and outlasts each of them.
 */
#include "dialogs/expression_dialog.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/controls.h"
#include "platform/datafiles.h"
#include "platform/ddx.h"
#include "platform/encoding.h"

namespace {
constexpr int kLanguages = 4;
// The place in this array is the language number and also the offset of its radio button. The
// names must be lower case, as headers are lowered before the comparison.
constexpr const char* kSections[kLanguages] = {"@italian", "@german", "@french", "@english"};
// Counted after trimming: "p|x" is skipped, "f|so" is kept.
constexpr std::size_t kShortestLine = 4;
}  // namespace

int CExpressionDlg::s_nLanguage = ExpressionDefinition::kItalian;

CExpressionDlg::CExpressionDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(CBN_EDITCHANGE, kCombo, [this] { OnTextChange(); });
    // Picking a row does not send CBN_EDITCHANGE, so it needs a handler of its own.
    MapControl(CBN_SELCHANGE, kCombo, [this] { OnTermChosen(); });
    MapCommandRange(kFirstLanguage, kFirstLanguage + kLanguages - 1, [this](UINT) { OnLanguage(); });
}

void CExpressionDlg::SetLanguage(int language) { s_nLanguage = std::clamp(language, 0, kLanguages - 1); }

bool CExpressionDlg::ReadExpressionDefinitions(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Entries are appended, so reading a second time would double them. If the file cannot be
    // opened, the vector stays as it was.
    ParseExpressionDefinitions(bytes, m_definitions);
    return true;
}

void ParseExpressionDefinitions(std::string_view bytes, std::vector<ExpressionDefinition>& definitions) {
    // Entries ahead of the first header count as Italian, and an unknown header leaves the
    // language in force.
    int language = ExpressionDefinition::kItalian;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        CString line(std::string(bytes.substr(0, end)));
        // A last line without a line feed is taken whole and ends the loop. The carriage return of
        // a Windows line goes with the Trim below.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        line.Trim();
        if (line.size() < kShortestLine) continue;
        if (line[0] == '@') {
            CString section = line;
            section.MakeLower();
            for (int i = 0; i < kLanguages; ++i)
                if (section == kSections[i]) language = i;
            continue;
        }
        ExpressionDefinition entry;
        entry.language = language;
        // "dolce|sweetly" gives the term "dolce" and the definition "sweetly"; further bars stay
        // in the definition. A line without a bar becomes a definition with an empty term.
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) {
            entry.definition = ly::Cp1252ToUtf8(line);
        } else {
            entry.term = ly::Cp1252ToUtf8(std::string_view(line).substr(0, bar));
            entry.definition = ly::Cp1252ToUtf8(std::string_view(line).substr(bar + 1));
        }
        definitions.push_back(std::move(entry));
    }
}

// Searches the entries of all languages, ignoring case, and the first in file order wins. The
// pointer is valid until m_definitions changes.
const ExpressionDefinition* CExpressionDlg::FindTerm(const std::string& text) const {
    const CString wanted(text);
    for (const ExpressionDefinition& entry : m_definitions)
        if (wanted.CompareNoCase(entry.term.c_str()) == 0) return &entry;
    return nullptr;
}

void CExpressionDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, kFirstLanguage, s_nLanguage);
    // DDX_Radio gives -1 when no button is checked.
    if (s_nLanguage < 0) s_nLanguage = ExpressionDefinition::kItalian;
    // The text as it stands: a term that only begins the same is not chosen for it.
    if (dx->m_bSaveAndValidate)
        GetDlgItemText(kCombo, m_strText);
    else
        SetDlgItemText(kCombo, m_strText.c_str());
}

BOOL CExpressionDlg::OnInitDialog() {
    ReadExpressionDefinitions(ly::FindDataFile(kFileName));
    // A text from the caller picks the language of its term; without one the last language used
    // stays. This comes before the exchange that checks the radio button.
    if (!m_strText.empty()) {
        const ExpressionDefinition* entry = FindTerm(m_strText);
        s_nLanguage = entry ? entry->language : ExpressionDefinition::kItalian;
    }
    CDialog::OnInitDialog();
    FillCombo();
    UpdateData(FALSE);
    // Reads the text back from the combo, so it has to follow UpdateData, which puts the text
    // there.
    ShowDefinition();
    return TRUE;
}

void CExpressionDlg::FillCombo() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kCombo));
    if (!combo) return;
    combo->ResetContent();
    for (const ExpressionDefinition& entry : m_definitions)
        if (entry.language == s_nLanguage) combo->AddString(entry.term.c_str());
}

void CExpressionDlg::ShowDefinition() {
    GetDlgItemText(kCombo, m_strText);
    const ExpressionDefinition* entry = FindTerm(m_strText);
    // An unknown text clears the definition shown before.
    m_strDefinition = entry ? entry->definition : std::string();
    SetDlgItemText(kDefinition, m_strDefinition.c_str());
}

void CExpressionDlg::OnTextChange() { ShowDefinition(); }

void CExpressionDlg::OnTermChosen() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kCombo));
    if (!combo) return;
    const int chosen = combo->GetCurSel();
    if (chosen < 0) return;
    CString term;
    combo->GetLBText(chosen, term);
    // When CBN_SELCHANGE arrives the edit field still holds the old text, so the chosen term is
    // written there before ShowDefinition reads it.
    combo->SetWindowText(term.c_str());
    ShowDefinition();
}

void CExpressionDlg::OnLanguage() {
    const int checked = GetCheckedRadioButton(kFirstLanguage, kFirstLanguage + kLanguages - 1);
    // With no button checked the result is 0 and the language stays.
    if (checked >= kFirstLanguage) s_nLanguage = checked - kFirstLanguage;
    // The refill empties the combo: the typed text goes back in.
    GetDlgItemText(kCombo, m_strText);
    FillCombo();
    UpdateData(FALSE);
}
