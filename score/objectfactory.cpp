/*
 * Turns a record's type tag into a new heap object carrying the given id. ReadObjects puts the
 * result on its list and then fills it through LoadBody, so the caller owns it from here on.
 */
#include "score/objectfactory.h"

#include "score/barline.h"
#include "score/measure.h"
#include "score/midichunks.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"

CScoreObject* CreateScoreObjectByTag(TypeTag tag, std::uint32_t id) {
    // This test comes first, so a registered creator is never asked about a tag that IsFactoryTag
    // refuses.
    if (!IsFactoryTag(tag)) return nullptr;
    if (ScoreObjectCreator creator = ly::GetService<ly::ScoreObjectCreatorService>()) {
        // A null from the creator is no failure: the switch below still gets its turn.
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
        case tags::kChanPressure:
            return new CChanPressureChunk(id);
        case tags::kKeyPressure:
            return new CKeyPressureChunk(id);
        case tags::kControlEvent:
            return new CControlEvChunk(id);
        case tags::kPitchBend:
            return new CPitchBendChunk(id);
        case tags::kProgramChange:
            return new CProgramChangeChunk(id);
        case tags::kMetaEvent:
            return new CMetaEvChunk(id, 0);
        case tags::kSysExEvent:
            return new CSysExEvChunk(id, 0xF0);
        default:
            // On null, ReadObjects steps over the record to its end and goes on.
            return nullptr;
    }
}
