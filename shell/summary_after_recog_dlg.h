#pragma once
// The System Report shown once after a recognised score opens: how many systems were found on
// how many pages, the largest and the smallest system, and a hint on the usual causes of wrongly
// joined or split systems. It ends with IDOK (open the score), kOpenImageEditor or
// kOpenSuperSystem; Escape ends it with IDCANCEL.
#include <string>

#include "platform/dialog.h"
#include "recognition/recognition_engine.h"

class CSummaryAfterRecogDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 281;
    static constexpr int kOpenImageEditor = 3;
    static constexpr int kOpenSuperSystem = 4;
    static constexpr int kDoNotShowAgain = 1187;
    static constexpr int kReportEdit = 1190;
    static constexpr int kHintEdit = 1191;

    explicit CSummaryAfterRecogDlg(CWnd* parent = nullptr);

    // The document's recognition summary, copied in before the dialog runs.
    void SetStatistics(const RecognitionStatistics& statistics);
    // The report's lines, each ending in "\r\n".
    std::string BuildReport() const;

    int m_nSystemsFound = 0;
    int m_nPages = 0;
    int m_nLargestParts = 0;
    int m_nLargestCount = 0;
    int m_nLargestPage = 0;
    int m_nSmallestParts = 0x7FFFFFFF;
    int m_nSmallestCount = 0;
    int m_nSmallestPage = 0;
    int m_bDoNotShowAgain = 0;
    CString m_strReport;
    CString m_strHint;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
};
