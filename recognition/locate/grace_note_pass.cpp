// The grace-note pass: every stem is asked whether a grace note stands in front of it; each one
// found is filed unless an earlier one overlaps it.
#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/symbols/loc_exc.h"

void CLocContainer::FindGraceNotes() {
    for (int s = 0; s < kMaxStaves; ++s) {
        CLocStemTable* table = stemTables_[s].get();
        if (!table) continue;
        for (int i = 0; i < table->Count(); ++i) {
            // a failing stem loses only its own grace note
            try {
                RECT rect{};
                std::int32_t step = 0;
                if (table->stems[i].DetectGraceNote(table->Params(), &rect, &step) == 1)
                    graceNotes_.AddItemUnlessOverlapping(s, rect, step);
            } catch (CLocExc* e) {
                delete e;
            }
        }
    }
}
