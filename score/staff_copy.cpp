// Copying a staff into another: its measures bar by bar (bars made where the target has none),
// then its long symbols, voice settings, bracketing, template and names.
#include <memory>
#include "operations/edit_transaction.h"
#include "platform/progress.h"

#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// Gives a staff's voice instrument the settings another instrument copies (program override,
// channel, port, transposition, lock, percussion); unlike the stored-record operation of staff
// deletion, volume, pan, mute and solo stay as they are.
class COpStaffVoiceCopySettings : public CScoreAtomOperation {
public:
    // The operation keeps its own copies of both settings, so later changes to the source
    // instrument don't alter what it writes. The old ones are read here, when the operation is
    // built and not when it runs; an empty voice slot leaves them at their defaults.
    COpStaffVoiceCopySettings(CStaff* staff, int voice, const CMidiInstrument& settings) : voice_(voice) {
        SetFromStaff(staff);
        newValue_.CopySettings(settings);
        if (CMidiInstrument* own = staff ? staff->GetVoiceSlot(voice) : nullptr) oldValue_.CopySettings(*own);
    }
    // Undo is the same operation with the two settings exchanged, aimed at the same staff path and
    // voice.
    std::unique_ptr<COperation> CreateInverse() override {
        std::unique_ptr<COpStaffVoiceCopySettings> inverse(new COpStaffVoiceCopySettings());
        inverse->CopyPathFrom(*this);
        inverse->voice_ = voice_;
        inverse->newValue_.CopySettings(oldValue_);
        inverse->oldValue_.CopySettings(newValue_);
        return inverse;
    }
    bool Execute() override {
        if (!EnsureResolved()) return false;
        auto* staff = dynamic_cast<CStaff*>(Object(ly::kScoreLevelStaff));
        // The staff comes from the stored path, not from a kept pointer. A missing staff, a voice
        // outside 0 to 3 or an empty slot makes the operation fail before anything is changed.
        CMidiInstrument* own =
            staff && voice_ >= 0 && voice_ < CStaff::kVoices ? staff->GetVoiceSlot(voice_) : nullptr;
        if (!own) return false;
        own->CopySettings(newValue_);
        return true;
    }

private:
    COpStaffVoiceCopySettings() = default;
    std::int32_t voice_ = 0;
    CMidiInstrument newValue_, oldValue_;
};

// Gives BAR the width and the parameters 0, 3, 1 and 2 of FROM.
void TakeBarFormat(CSystem& bar, const CSystem& from, CEditTransaction& transaction) {
    bar.Resize(transaction, from.GetNominalWidth());
    for (int index : {0, 3, 1, 2}) bar.SetFavSysParam(transaction, index, from.GetParamValue(index));
}

}  // namespace

// barIndex is corrected in step 1, and the measures and long symbols both use the corrected value.
// The long symbols are walked through a copy of the list, so pasting into this same staff can't
// upset the loop.
void CStaff::CopyInto(CStaff* target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                      PasteOptions* options, CProgressJob* job, int barIndex, std::int32_t longArgument,
                      bool extrasOnly) {
    if (!target) return;
    CSystemManager* grid = target->GetGrid();
    // Leading empty slots are skipped and leave no gap: the first real measure lands on barIndex.
    int first = 0;
    while (first < GetMeasureCount() && !measures_[std::size_t(first)]) ++first;
    CMeasure* m = first < GetMeasureCount() ? measures_[std::size_t(first)] : nullptr;
    CSystem* mBar = CSystem::OfMeasure(m);
    // 1. A bar at the bar index when the target has no measure there.
    if (grid && mBar &&
        (barIndex < 0 || barIndex >= target->GetMeasureCount() || !target->GetMeasureAt(barIndex))) {
        CSystem* made = nullptr;
        if (grid->GetSystemCount() == 0) {
            made = grid->InsertSystemAt(0, mBar->GetNominalWidth(), CBarlineChunk::kSingle);
            // The new bar is the only one, so the requested index no longer matters.
            barIndex = 0;
        } else {
            // An index out of range means appending: with 4 bars, both -1 and 9 become 4.
            if (barIndex < 0 || barIndex > grid->GetSystemCount()) barIndex = grid->GetSystemCount();
            made = grid->InsertSystem(transaction, barIndex, true);
        }
        if (made) TakeBarFormat(*made, *mBar, transaction);
    }
    // 2. The measures, bar by bar.
    if (!extrasOnly && grid && mBar) {
        CSystem* at = grid->GetSystem(barIndex);
        // Only the first bar pair copies a start barline; the loop copies end barlines.
        if (at && mBar->GetStartBarline() && at->GetStartBarline())
            mBar->GetStartBarline()->CopyPropertiesTo(*at->GetStartBarline(), transaction);
        if (job) job->PushStage(GetMeasureCount());
        // Without options, or with just one of the two flags set, existing bars keep their format.
        const bool replaceFormats = options && options->barPaste && options->replaceFormats;
        // Both indices advance even over an empty slot, so inner gaps survive: with first 1 and
        // barIndex 4, slot 3 goes to bar 6 even if slot 2 is empty.
        for (int s = first, i = barIndex; s < GetMeasureCount(); ++s, ++i) {
            m = measures_[std::size_t(s)];
            if (!m) continue;
            mBar = CSystem::OfMeasure(m);
            if (!mBar) continue;
            CSystem* bar = grid->GetSystem(i);
            // A bar of nominal width 0 counts as missing, and a new one is inserted at its index.
            if (bar && bar->GetNominalWidth() != 0) {
                if (replaceFormats) TakeBarFormat(*bar, *mBar, transaction);
            } else {
                bar = grid->InsertSystem(transaction, i, true);
                // Leaving by break, not return, still reaches PopStage and the later steps.
                if (!bar) break;
                TakeBarFormat(*bar, *mBar, transaction);
            }
            if (CMeasure* into = target->GetMeasureAt(i)) m->CopyInto(into, transaction, map, options, 0);
            if (auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(mBar->GetTimeSignatureChunk());
                time && mBar->OwnsTimeSignature())
                time->PasteInto(*bar, transaction, map);
            // Parameter 0 is taken over even where the bar otherwise keeps its format.
            bar->SetFavSysParam(transaction, 0, mBar->GetParamValue(0));
            if (mBar->GetEndBarline() && bar->GetEndBarline())
                mBar->GetEndBarline()->CopyPropertiesTo(*bar->GetEndBarline(), transaction);
            if (job) job->Step();
        }
        if (job) job->PopStage();
    }
    // 3. The long symbols.
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_))
        if (auto* data = dynamic_cast<ly::ILongChunkData*>(object))
            data->PasteInto(*target, transaction, map, barIndex, longArgument);
    // 4. The voice settings.
    for (int v = 0; v < kVoices; ++v) {
        CMidiInstrument* own = voices_[std::size_t(v)];
        // Requested before the operation is built, because this call can create the instrument and
        // the operation needs a filled slot.
        CMidiInstrument* into = own ? target->GetVoiceInstrument(v) : nullptr;
        if (into && into != own)
            transaction.Add(std::make_unique<COpStaffVoiceCopySettings>(target, v, *own));
    }
    // 5. Bracketing, template and names.
    if (!extrasOnly) {
        target->SetBracketing(transaction, bracketing_);
        target->SetTemplate(transaction, templateIndex_);
        // The shown names are passed, so a name that came from the template becomes the target's
        // own.
        target->SetNameAndAbbreviation(transaction, GetName(), GetAbbreviation());
    }
    map.MapToPastedObject(GetObjectId(), target);
}
