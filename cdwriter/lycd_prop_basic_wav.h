/*
 * Fills the page's table once, in the constructor, so later changes to the track do not show.
 * Apart from the format, each text is empty while the track's audioValid is 0.
 */
#pragma once
// The properties sheet's "Wave" page: what the audio file holds.
#include "cdwriter/lycd_prop_page.h"
#include "cdwriter/lycd_track.h"

class CLYCDPropBasicWav : public CLYCDPropPage {
public:
    static constexpr UINT kTemplate = 131;
    explicit CLYCDPropBasicWav(const CLYCDTrack& t) : CLYCDPropPage(kTemplate, 143) {
        texts = {{1007, t.GetBitRateText()}, {1008, t.GetBitsPerSampleText()}, {1009, t.GetDurationText()},
                 {1010, t.format},           {1011, t.GetFrequencyText()},     {1012, t.GetChannelsText()},
                 {1013, t.GetSamplesText()}};
    }
};
