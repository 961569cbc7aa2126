#include "score/objectfactory.h"

#include <atomic>

#include "score/measure.h"
#include "score/part.h"

namespace {
std::atomic<ScoreObjectCreator> g_creator{nullptr};
}

ScoreObjectCreator SetScoreObjectCreator(ScoreObjectCreator creator) { return g_creator.exchange(creator); }

CScoreObject* CreateScoreObjectByTag(TypeTag tag, std::uint32_t id) {
    if (!IsFactoryTag(tag)) return nullptr;
    if (ScoreObjectCreator creator = g_creator.load()) {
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
