#include "score/objectfactory.h"

#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"

CScoreObject* CreateScoreObjectByTag(TypeTag tag, std::uint32_t id) {
    if (!IsFactoryTag(tag)) return nullptr;
    if (ScoreObjectCreator creator = ly::GetService<ly::ScoreObjectCreatorService>()) {
        if (CScoreObject* object = creator(tag, id)) return object;
    }
    switch (tag) {
        case tags::kPart:
            return new CPart(id);
        case tags::kMeasure:
            return new CMeasure(id);
        case tags::kStaff:
            return new CStaff(id);
        case tags::kSystem:
            return new CSystem(id);
        case tags::kBarline:
            return new CBarlineChunk(id);
        case tags::kJump:
            return new CJumpChunk(id);
        default:
            return nullptr;
    }
}
