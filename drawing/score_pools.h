#pragma once
// The records of a score's laid-out rows and lines.
#include "drawing/controller_handles.h"
#include "drawing/hit_rects.h"
#include "drawing/staff_anchor.h"

class IPropertiesOwner;

// The score-wide pools that rows and lines take their records from, and the document settings
// their lists follow.
struct ScorePools {
    HitRectPool hitRects;
    LayoutRecordPool layoutRecords;
    ControllerHandlePool velocityHandles;
    ControllerHandlePool tempoHandles;
    StaffAnchorPool staffAnchors;
    const IPropertiesOwner* documentSettings = nullptr;
    // The view shows hidden symbols (they get hit rectangles too).
    bool showHiddenSymbols = false;
};
