// The marking pass: every recognised symbol is erased from the page bitmap through the mask, the
// staff lines are drawn back, and the run images are rebuilt, so that the later stages see only
// what is left. The page as it was stays in the container's saved bitmap.
#include <initializer_list>

#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stem_geometry.h"
#include "recognition/symbols/loc_exc.h"

namespace {

// VISIT(stave, table, stem index) for every stem of every table; a CLocExc skips the stem.
template <class Visit>
void ForEachStem(CLocContainer& container, Visit visit) {
    for (int s = 0; s < CLocContainer::kMaxStaves; ++s) {
        CLocStemTable* table = container.StemTableAt(s);
        if (!table) continue;
        for (int i = 0; i < table->Count(); ++i) {
            try {
                visit(s, *table, i);
            } catch (CLocExc* e) {
                delete e;
            }
        }
    }
}

}  // namespace

void CLocContainer::MarkRecognized() {
    StaveList* staves = Staves();
    std::uint8_t* bits = recognizer_ ? recognizer_->PageBits() : nullptr;
    if (!staves || !bits) return;

    // 1. The mask over the page; the page as it is now is kept whole.
    mask_.Build(recognizer_->Page(), bits, *staves, kMaskLevel);
    SavePageBitmap();
    mask_.SetIgnoreStrips(true);

    // 2. The stems with their heads, flags and side symbols.
    ForEachStem(*this, [this](int, CLocStemTable& table, int i) {
        table.stems[i].MarkStem(mask_, 0, table.Params());
    });

    // 3. The items, then the dynamics and pedal marks (sf and sfz too, though never emitted).
    for (CLocMgr* manager :
         std::initializer_list<CLocMgr*>{&trash_, &guitar_, &text_, &beams_, &clefs_, &keySignatures_,
                                         &timeSignatures_, &barlines_, &rests_})
        manager->MarkItems(mask_);
    for (CSymbol* kind :
         std::initializer_list<CSymbol*>{&ped_, &star_, &pp_, &p_, &mp_, &fp_, &mf_, &f_, &ff_, &sf_, &sfz_})
        kind->MarkItems(mask_);

    // 4. The staff lines back, and the run images of what is left.
    mask_.RestoreStrips();
    mask_.BuildLocalRunImages();

    // 5. Side symbols the stems' heads hid before: searched again on the cleaner page.
    int found = 0;
    ForEachStem(*this, [&found](int, CLocStemTable& table, int i) {
        CLocStem& stem = table.stems[i];
        stem.SortNotes();
        found += stem.FindSideSymbols(table.Params(), 1);
    });
    if (found <= 0) return;
    for (int s = 0; s < kMaxStaves; ++s) {
        CLocStemTable* table = StemTableAt(s);
        if (!table) continue;
        const int H = table->Params().Height();
        for (int q = 0; q < table->Count(); ++q) {
            CLocStem& first = table->stems[q];
            for (int r = q + 1; r < table->Count(); ++r) {
                const CLocStem& later = table->stems[r];
                if (later.bounds.left >= first.bounds.left + H) break;
                if (LocRectsMeet(first.bounds, later.bounds))
                    SuppressOverlappingSymbols(first, later, table->Params());
            }
        }
    }
    ForEachStem(*this, [this](int, CLocStemTable& table, int i) {
        table.stems[i].MarkStem(mask_, 1, table.Params());
    });
    mask_.RestoreStrips();
    mask_.BuildLocalRunImages();
}
