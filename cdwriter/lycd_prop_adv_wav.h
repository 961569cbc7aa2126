#pragma once
// The properties sheet's "Info" page: the audio file's tags.
#include "cdwriter/lycd_prop_page.h"
#include "cdwriter/lycd_track.h"

class CLYCDPropAdvWav : public CLYCDPropPage {
public:
    static constexpr UINT kTemplate = 133;
    explicit CLYCDPropAdvWav(const CLYCDTrack& t) : CLYCDPropPage(kTemplate, 144) {
        texts = {{1038, t.title}, {1039, t.artist},    {1040, t.album},   {1041, t.GetYearText()},
                 {1042, t.genre}, {1043, t.copyright}, {1044, t.comments}};
    }
};
