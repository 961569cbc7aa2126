#pragma once
// Properties of one track: a read-only sheet with the pages its record can fill ("File",
// "Wave", "Info"), closed with OK.
#include "platform/propsheet.h"

class CLYCDTrack;

class CLYCDPropertiesDlg : public CPropertySheet {
public:
    explicit CLYCDPropertiesDlg(CWnd* parent);

protected:
    BOOL OnInitDialog() override;
};

// Shows the sheet for TRACK over PARENT.
void RunPropertiesSheet(CWnd* parent, const CLYCDTrack& track);
