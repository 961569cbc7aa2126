#pragma once
// The CD writer's track list (control 1001): a report view of the tracks in burning order, its
// number, file name and time columns; each row holds its CLYCDTrack as item data.
#include "platform/controls.h"

class CLYCDTrackList : public CListCtrl {
public:
    // Report view with whole-row selection that stays visible without the focus.
    void Setup();
};
