#pragma once
// The beams of a page: records of the stems a beam joins, collected from the stem tables, emitted
// with the stems and erased as recognised. The beam stage fills this in; until then it holds none.
#include "recognition/locate/loc_mgr.h"

class CLocContainer;

class CLocMgrBeam : public CLocMgr {
public:
    explicit CLocMgrBeam(CLocContainer* container) : container_(container) {}
    // Joins the stems' beam lines into beam records.
    void CollectBeams() {}
    // The first beam whose box meets RECT: RECT becomes the box, true.
    bool FindBeamAt(RECT* /*rect*/) const { return false; }
    CLocContainer* Container() const { return container_; }

private:
    CLocContainer* container_;
};
