#pragma once
// The two dialogs of the PDF to TIFF conversion: the note shown while the interpreter runs, and
// the question asked when the TIFF file already exists.
#include "platform/cstring.h"
#include "platform/dialog.h"

// "PDF to Tiff conversion", shown modeless while a PDF file is converted.
class CPDFtoTIFFDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 301;
    explicit CPDFtoTIFFDlg(CWnd* parent = nullptr);

    CString m_strPdfPath;
    CString m_strTiffPath;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

// "PDF to Tiff conversion" when the TIFF file exists: delete it and convert again (0) or use it
// (1).
class CPdfToTiffFileExistDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 302;
    static constexpr int kConvertAgain = 0;
    static constexpr int kUseThisFile = 1;
    explicit CPdfToTiffFileExistDlg(CWnd* parent = nullptr);

    CString m_strTiffPath;
    int m_nChoice = kConvertAgain;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
