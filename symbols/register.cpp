#include "symbols/register.h"

#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace ly {

CScoreObject* CreateSymbolObject(TypeTag tag, std::uint32_t id) {
    switch (tag) {
        case tags::kVertical:
            return new CVerticalEventChunk(id);
        case tags::kStem:
            return new CStemChunk(id, CDurationChunk::kQuarter, 0);
        case tags::kRest:
            return new CRestChunk(id, CDurationChunk::kQuarter, 0);
        case tags::kNote:
            return new CNoteChunk(id, 0x88004, 0);
        case tags::kClef:
            return new CClefChunk(id);
        case tags::kKeySignature:
            return new CKeySignatureChunk(id);
        case tags::kTimeSignature:
            return new CTimeSignatureChunk(id);
        default:
            return nullptr;
    }
}

void RegisterSymbolClasses() { SetService<ScoreObjectCreatorService>(&CreateSymbolObject); }

}  // namespace ly
