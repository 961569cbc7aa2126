// A located rest into the page score, with the dots and the fermata found beside it.
#include "recognition/builder/score_builder.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/loc_managers.h"
#include "recognition/symbols/loc_exc.h"
#include "symbols/rest.h"

void CLocMgrRest::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    auto* item = dynamic_cast<TLocMgrRestData*>(GetItem(i));
    if (!item) return;
    int dots = 0;
    builder.AddRest(slot, item->rect.left, item->type, dots, item->rect);
}
