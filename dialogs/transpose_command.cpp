/*
 * Connects the Transpose sheet with the object that does the transposing. RunTransposeSheet fills
 * the pages from saved settings and the music at the cursor and gathers the result in a
 * TransposeChoice. SaveTransposeChoice stores the part of it that is kept between uses, and
 * MakeTransposer turns it into a list of measures and parameters. Bars, staff and voice count from
 * 1 in the choice and from 0 in the score, so MakeTransposer does the conversion.
 */
#include "dialogs/transpose_command.h"

#include <algorithm>
#include <vector>

#include "dialogs/transpose_range_page.h"
#include "dialogs/transpose_settings.h"
#include "dialogs/transpose_type_page.h"
#include "dialogs/transposer.h"
#include "drawing/line_staff.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/properties.h"
#include "platform/propsheet.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system_manager.h"

namespace ly {

namespace {

constexpr UINT kSheetTitle = 24609;  // "Transpose"

// Adapts CTransposer to ITransposer and holds the transaction that each Run needs.
class Transposer : public ITransposer {
public:
    Transposer(CTransposer::Params params, CEditTransaction* transaction)
        : transposer_(std::move(params)), transaction_(transaction) {}
    // Without a transaction nothing is transposed and the result is false. The first argument is
    // not used, because the type already went into the parameters.
    bool Run(int, int first, int second, bool option) override {
        if (!transaction_) return false;
        transposer_.Run(*transaction_, first, second, option);
        return true;
    }
    bool Failed() const override { return transposer_.Failed(); }

private:
    CTransposer transposer_;
    CEditTransaction* transaction_;
};

}  // namespace

bool RunTransposeSheet(CScoreEditor& editor, CScoreSelection* selection, bool hasSelection,
                       TransposeChoice& choice) {
    TransposeSettings settings;
    // Without program settings the defaults of TransposeSettings go to the page.
    if (const IPropertiesOwner* program = GetProgramSettings()) settings.Load(*program);
    // The range page is built first because the type page takes a pointer to it. Both are locals
    // here and outlive the modal sheet.
    CTransposeRangePage range(&editor, selection, hasSelection);
    CTransposeTypePage type(&range);
    settings.ToPage(type);
    // The first measure of the current row stands for the cursor. It and the first staff's measure
    // may both be null, when there is no row, part or staff.
    CMeasure* cursor = nullptr;
    if (LineStaff* row = editor.GetCurrentRow(); row && !row->GetMeasures().empty())
        cursor = row->GetMeasures().front();
    CPart* part = editor.GetCurrentPart();
    CSystemManager* grid = part ? part->GetGrid() : nullptr;
    CStaff* firstStaff = grid && grid->GetStaffCount() > 0 ? grid->GetStaff(0) : nullptr;
    type.InitFromSelection(cursor, firstStaff ? firstStaff->GetFirstMeasure() : nullptr);

    CPropertySheet sheet(kSheetTitle);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&type);
    sheet.AddPage(&range);
    // Leaving here keeps CHOICE as the caller passed it.
    if (sheet.DoModal() != IDOK) return false;

    // The settings object serves again to read the page, so the values below are those the user
    // left, not those loaded.
    settings.FromPage(type);
    choice.type = settings.type;
    choice.direction = settings.direction;
    choice.semitones = settings.halfSteps;
    choice.octaves = settings.octaves;
    choice.interval = type.m_nClef;
    // Only a change of key has a new key; the others keep the key where they start.
    choice.oldTargetKey = type.m_nStartKey;
    choice.newTargetKey = choice.type == kTransposeKey ? type.m_nKey : type.m_nStartKey;
    choice.startingClef = type.m_nStartClef;
    choice.enharmonic = settings.enharmonic != 0;
    choice.adjustStems = settings.adjustStems != 0;
    choice.transposeSymbols = settings.transposeSymbols != 0;
    choice.option = settings.askForChord != 0;
    choice.moveRests = settings.moveRests != 0;
    choice.strategy = settings.strategy;
    choice.range = range.m_nRange;
    choice.from = range.m_nFrom;
    choice.to = range.m_nThrough;
    choice.staff = range.m_nPart;
    choice.voice = range.m_nVoice;
    return true;
}

// Keys, interval, clef and limits are not stored, since they depend on the music at hand. Without
// writable settings nothing is saved.
void SaveTransposeChoice(const TransposeChoice& choice) {
    IPropertiesOwner* program = GetWritableProgramSettings();
    if (!program) return;
    TransposeSettings settings;
    settings.type = choice.type;
    settings.direction = choice.direction;
    settings.halfSteps = choice.semitones;
    settings.octaves = choice.octaves;
    settings.enharmonic = choice.enharmonic ? 1 : 0;
    settings.adjustStems = choice.adjustStems ? 1 : 0;
    settings.transposeSymbols = choice.transposeSymbols ? 1 : 0;
    settings.askForChord = choice.option ? 1 : 0;
    settings.moveRests = choice.moveRests ? 1 : 0;
    settings.strategy = choice.strategy;
    settings.Save(*program);
}

std::unique_ptr<ITransposer> MakeTransposer(CScoreEditor& editor, CScoreSelection* selection, CPart* part,
                                            const TransposeChoice& choice) {
    CTransposer::Params params;
    params.score = editor.GetScore();
    // Range 1 takes the selection's measures and ignores PART; with no selection the list stays
    // empty.
    if (choice.range == 1) {
        if (selection) params.range = selection->GetMeasures();
    } else if (CSystemManager* grid = part ? part->GetGrid() : nullptr) {
        const int bars = grid->GetSystemCount();
        // Bars from..to are cut to the score and made zero-based: 3 to 9 in a score of 4 bars
        // gives indexes 2 to 3. If first ends up above last, the loop below adds nothing.
        const int first = choice.range == 2 ? std::max(choice.from, 1) - 1 : 0;
        const int last = choice.range == 2 ? std::min(choice.to, bars) - 1 : bars - 1;
        for (int s = 0; s < grid->GetStaffCount(); ++s) {
            // Staff 0 stands for every staff; staff 2 lets only index 1 through.
            if (choice.staff > 0 && s != choice.staff - 1) continue;
            CStaff* staff = grid->GetStaff(s);
            for (int b = first; staff && b <= last; ++b)
                if (CMeasure* measure = staff->GetMeasureAt(b)) params.range.push_back(measure);
        }
    }
    params.oldKey = choice.oldTargetKey;
    params.newKey = choice.newTargetKey;
    // The "all" value 0 becomes -1 here, and the first staff or voice becomes 0.
    params.staff = choice.staff - 1;
    params.voice = choice.voice - 1;
    params.adjustStems = choice.adjustStems;
    params.transposeSymbols = choice.transposeSymbols;
    params.type = choice.type;
    params.strategy = choice.strategy;
    params.startingClef = choice.startingClef;
    params.moveRests = choice.moveRests;
    // The transaction may be null at this point; Transposer::Run checks it.
    return std::make_unique<Transposer>(std::move(params), editor.GetTransaction());
}

}  // namespace ly
