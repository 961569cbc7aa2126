#include "score/objectfactory.h"

#include "score/measure.h"
#include "score/part.h"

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
        default:
            return nullptr;
    }
}
