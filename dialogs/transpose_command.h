#pragma once
// Edit > Transpose: the "Transpose" sheet (its "Type" and "Limits" pages) filled from the saved
// choices and the music at the selection, the choices saved, and the transposer over the
// measures chosen.
#include <memory>

#include "editing/score_view_dialogs.h"

class CPart;
class CScoreEditor;
class CScoreSelection;

namespace ly {

// The sheet; true on OK with CHOICE filled.
bool RunTransposeSheet(CScoreEditor& editor, CScoreSelection* selection, bool hasSelection,
                       TransposeChoice& choice);
// CHOICE becomes the program's saved transpose settings.
void SaveTransposeChoice(const TransposeChoice& choice);
// The transposer over the measures CHOICE names: the selection's, or bars from..to (all bars for
// the whole score) of PART's chosen staff or of every staff.
std::unique_ptr<ITransposer> MakeTransposer(CScoreEditor& editor, CScoreSelection* selection, CPart* part,
                                            const TransposeChoice& choice);

}  // namespace ly
