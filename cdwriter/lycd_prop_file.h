#pragma once
// The properties sheet's "File" page: path, size and creation time.
#include "cdwriter/lycd_prop_page.h"
#include "cdwriter/lycd_track.h"

class CLYCDPropFile : public CLYCDPropPage {
public:
    static constexpr UINT kTemplate = 134;
    explicit CLYCDPropFile(const CLYCDTrack& t) : CLYCDPropPage(kTemplate, 142) {
        texts = {{1035, t.path}, {1036, t.GetSizeText()}, {1037, t.GetCreatedText()}};
    }
};
