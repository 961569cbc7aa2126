#pragma once
// A read-only page of the track properties sheet: its texts, each shown in one static text.
#include <utility>
#include <vector>

#include "platform/ddx.h"
#include "platform/propsheet.h"

class CLYCDPropPage : public CPropertyPage {
public:
    CLYCDPropPage(UINT templateId, UINT captionId) : CPropertyPage(templateId, captionId) {}
    // (control id, text) of every text the page shows.
    std::vector<std::pair<int, CString>> texts;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        for (auto& [id, text] : texts) DDX_Text(dx, id, text);
    }
};
