#pragma once
// What the selection passes of the score fill: the editing engine's selection implements it.
class CMeasure;
class CScoreObject;

namespace ly {

class IScoreSelection {
public:
    virtual ~IScoreSelection() = default;
    virtual void AddObject(CScoreObject* object) = 0;
    // A measure taken as a whole (kept in the selection's list of whole measures).
    virtual void AddMeasure(CMeasure* measure) = 0;
};

}  // namespace ly
