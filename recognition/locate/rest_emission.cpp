// A located rest into the page score, with the fermata over or under it and the augmentation dots
// to its right, looked for on the page once more.
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/loc_managers.h"
#include "recognition/symbols/loc_exc.h"
#include "symbols/rest.h"

namespace {

// Compared for equality with the answer of TestFermataMarks; any other answer leaves the rest
// without a fermata.
constexpr int kFermataAbove = 4;
constexpr int kFermataBelow = 8;
constexpr int kMostDots = 3;

RECT ToRect(const Rect16& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// An item that is not a rest is passed over. A CLocExc raised during the search costs the rest its
// dots, but the rest is still added, with its fermata if one was found before.
void CLocMgrRest::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    auto* item = dynamic_cast<TLocMgrRestData*>(GetItem(i));
    if (!item) return;
    const RECT& r = item->rect;
    int dots = 0, fermata = 0;
    try {
        const CPageRecognizer* page = container_ ? container_->Recognizer() : nullptr;
        CStaveParams& params = container_->GetStaveStems(item->key)->Params();
        std::int16_t* rows = params.GetTrackBuffer(4);
        std::int16_t* columns = params.GetTrackBuffer(5);
        if (!page || !params.stave) throw new CLocExc_BadStaveParams;
        const StaveRecord& stave = *params.stave;
        const int s = stave.spacing;
        std::int32_t lines[5] = {};
        // The staff lines are taken at the rest's middle column, since on a sloping stave their
        // heights change along the page; the first and the fifth go to the fermata test.
        int x = int((r.left + r.right) / 2);
        page->GetStaffLinesAt(&x, lines, stave);

        Rect16 area, above, below;
        MakeRect16(&area, int(r.left), int(r.top), int(r.right), int(r.bottom));
        const int marks = page->TestFermataMarks(area, s, int(r.right - r.left), lines[0], lines[4], rows,
                                                 columns, &above, &below);
        if (marks == kFermataAbove) {
            item->fermata = ToRect(above);
            fermata = -1;
        } else if (marks == kFermataBelow) {
            item->fermata = ToRect(below);
            fermata = 1;
        }

        // Dots to the right, each area starting past the dot found before.
        const int smallest = int(0.2 * s), largest = int(0.7 * s), width = int(1.2 * s);
        // With a spacing of 15 the area runs from 4 to 18 pixels right of the rest and starts 4
        // above its top; FindDot gets the limits 3 and 10.
        MakeRect16(&area, int(r.right) + int(0.3 * s), int(r.top) - int(0.3 * s), int(r.right) + width,
                   int(r.bottom));
        int found = 0;
        for (int n = 0; n < kMostDots; ++n) {
            Rect16 dot;
            if (!page->FindDot(area, rows, columns, smallest, largest, 0, &dot)) break;
            ++found;
            // The rows stay the same and the next area begins one pixel past the dot, so that no
            // dot is counted twice.
            MakeRect16(&area, dot.right + 1, area.top, dot.right + 1 + width, area.bottom);
        }
        dots = found;
    } catch (CLocExc* e) {
        delete e;
        dots = 0;
    }
    CRestChunk* rest = builder.AddRest(slot, r.left, item->type, dots, r);
    if (rest && fermata != 0) rest->SetParam(CDurationChunk::kParamFermata, fermata);
}
