/*
 * Turns the numbers from a recognition run into a short text report and shows it in a dialog.
 * SetStatistics has to be called before the dialog runs, because OnInitDialog builds the report
 * from the copied numbers and the data exchange then puts it on screen. The ways out handled here
 * read the check box back first, so the caller can use m_bDoNotShowAgain after the dialog ends.
 */
#include "shell/summary_after_recog_dlg.h"

#include "platform/controls.h"
#include "platform/ddx.h"
#include "platform/stringtable.h"

namespace {

constexpr UINT kSystemsLine = 63032;
constexpr UINT kLargestOnPage = 63033;
constexpr UINT kLargestCount = 63034;
constexpr UINT kSmallestOnPage = 63035;
constexpr UINT kSmallestCount = 63036;
constexpr UINT kHint = 61489;

// The line of format ID with the arguments, ended by "\r\n".
template <typename... Args>
std::string Line(UINT id, Args... args) {
    // The arguments must match the format string in number, order and type, since nothing checks
    // them; an id that does not load gives a blank line.
    CString text;
    text.Format(ly::LoadStringById(id).value_or(std::string()).c_str(), args...);
    return text.str() + "\r\n";
}

// One system of that size (on its page) or several.
std::string SizeLine(UINT onPage, UINT counted, int parts, int count, int page) {
    // With 4 parts, count 1 and page 7 the arguments are 4, 7; with count 3 they are 4, 3 and the
    // page is dropped.
    return count == 1 ? Line(onPage, parts, page) : Line(counted, parts, count);
}

}  // namespace

CSummaryAfterRecogDlg::CSummaryAfterRecogDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    for (int result : {kOpenImageEditor, kOpenSuperSystem})
        MapControl(BN_CLICKED, result, [this, result] {
            UpdateData(TRUE);
            EndDialog(result);
        });
}

void CSummaryAfterRecogDlg::SetStatistics(const RecognitionStatistics& statistics) {
    m_nSystemsFound = statistics.counters[0];
    m_nPages = statistics.counters[1];
    m_nLargestParts = statistics.counters[2];
    m_nLargestCount = statistics.counters[3];
    m_nLargestPage = statistics.counters[4];
    m_nSmallestParts = statistics.minimum;
    m_nSmallestCount = statistics.more[0];
    m_nSmallestPage = statistics.more[1];
}

std::string CSummaryAfterRecogDlg::BuildReport() const {
    std::string report = Line(kSystemsLine, m_nSystemsFound, m_nPages);
    // Without a system there is no largest or smallest one to tell.
    if (m_nSystemsFound == 0) return report;
    report += SizeLine(kLargestOnPage, kLargestCount, m_nLargestParts, m_nLargestCount, m_nLargestPage);
    report += SizeLine(kSmallestOnPage, kSmallestCount, m_nSmallestParts, m_nSmallestCount, m_nSmallestPage);
    return report;
}

void CSummaryAfterRecogDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kDoNotShowAgain, m_bDoNotShowAgain);
    DDX_Text(dx, kReportEdit, m_strReport);
    DDX_Text(dx, kHintEdit, m_strHint);
}

BOOL CSummaryAfterRecogDlg::OnInitDialog() {
    // Both texts must be set before the base call, which copies the members into the controls.
    m_strReport = BuildReport();
    m_strHint = ly::LoadStringById(kHint).value_or(std::string());
    CDialog::OnInitDialog();
    return TRUE;
}

void CSummaryAfterRecogDlg::OnCancel() {
    // Escape still keeps what the check box says.
    UpdateData(TRUE);
    CDialog::OnCancel();
}
