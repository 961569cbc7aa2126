/*
 * Wires the label controls of one editor page to the chord being edited, guch::currentEditChord.
 * Handlers first put their controls in order where needed, then OnLabelChanged reads them into the
 * chord and, if the label changed, redraws the preview and reports it through ChordChanged. With
 * no chord set, nothing is read or shown.
 */
#include "dialogs/guch_label_page.h"

#include "dialogs/guch_label_controls.h"
#include "symbols/guitar_chord.h"

CGuchLabelDlg::CGuchLabelDlg() : CGuchTabDlg(kTemplate) {
    for (int combo : {guch::kRoot, guch::kBass})
        MapControl(CBN_SELCHANGE, static_cast<UINT>(combo), [this] { OnLabelChanged(); });
    for (int combo : {guch::kTonality, guch::kExtension, guch::kAugmentation}) {
        MapControl(CBN_SELCHANGE, static_cast<UINT>(combo), [this, combo] {
            guch::TakeChosenText(*this, combo);
            OnLabelChanged();
        });
        MapControl(CBN_EDITCHANGE, static_cast<UINT>(combo), [this] { OnLabelChanged(); });
    }
    for (int box : {guch::kRootSharp, guch::kRootFlat, guch::kBassSharp, guch::kBassFlat})
        MapControl(BN_CLICKED, static_cast<UINT>(box), [this, box] {
            guch::ExcludeAccidental(*this, box);
            OnLabelChanged();
        });
    MapControl(BN_CLICKED, guch::kLongForm, [this] {
        if (!guch::currentEditChord) return;
        guch::ApplyLongForm(*this, *guch::currentEditChord, settings);
        OnLabelChanged();
        // OnLabelChanged skips the preview when ReadLabel reports no change, so it is drawn here
        // for the new tonality form in any case.
        guch::ShowPreview(*this, *guch::currentEditChord);
    });
}

BOOL CGuchLabelDlg::OnInitDialog() {
    CGuchTabDlg::OnInitDialog();
    guch::FillLabelCombos(*this);
    if (guch::currentEditChord) guch::ShowLabel(*this, *guch::currentEditChord);
    return TRUE;
}

void CGuchLabelDlg::OnLabelChanged() {
    CGuitarChordChunk* chord = guch::currentEditChord;
    if (!chord || !guch::ReadLabel(*this, *chord)) return;
    guch::ShowPreview(*this, *chord);
    ChordChanged();
}
