// Whole-staff edits: deleting and clearing a staff with its ossia staves, the ossia clean-up and
// the key signature and clef clean-ups of a staff.
#include "score/staff_edits.h"

#include <algorithm>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/chunk_ops.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/measure_ops.h"
#include "score/midi_instrument.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/passes.h"
#include "score/staff.h"
#include "score/staff_groups.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

constexpr std::int32_t kDeleteStaffName = 44004;  // "Delete staff"

// Falls back to 1 when CLEF is null or offers no IClefChunk, since dynamic_cast of a null pointer
// gives null. ResetClefsToFirst starts from the same 1.
int ClefKind(const CMeasureChunk* clef) {
    auto* seam = dynamic_cast<const ly::IClefChunk*>(clef);
    return seam ? seam->GetClefKind() : 1;
}

ly::INewSymbolFactory* Factory() { return ly::GetService<ly::NewSymbolFactoryService>(); }

// The staff's own instrument of VOICE, made when it has none yet.
CMidiInstrument* OwnInstrument(CStaff& staff, int voice) {
    // The slot is read again after the new instrument is set, so the caller gets what the staff
    // really holds. That may be null, which Execute checks for.
    if (CMidiInstrument* own = staff.GetVoiceSlot(voice)) return own;
    staff.SetVoiceInstrumentObject(voice, staff.CreateVoiceInstrument(staff.GetDocument()));
    return staff.GetVoiceSlot(voice);
}

// Each kind other than kNormal and kOssiaAbove counts as lying below, so a kind added to CStaff
// lands here unless this test is changed.
bool IsBelowKind(int kind) { return kind != CStaff::kNormal && kind != CStaff::kOssiaAbove; }

}  // namespace

// ---------------------------------------------------------------- voice settings

VoiceSettings VoiceSettings::Of(const CMidiInstrument& in) {
    VoiceSettings s;
    s.port = in.GetPort();
    s.channel = in.GetChannel();
    s.locked = in.IsLocked();
    s.transposition = in.GetStoredTransposition();
    s.programOverride = in.GetProgramOverride();
    s.volumeSet = in.IsVolumeChanged();
    s.volume = in.GetVolume();
    s.panSet = in.IsPanChanged();
    s.pan = in.GetPan();
    s.mute = in.GetMuteFlag();
    // Solo is no flag of the instrument: the list names one instrument as the soloed one. An
    // instrument without a list therefore reads as not soloed.
    const CMidiInstrumentList* list = in.GetList();
    s.solo = list && list->GetSoloInstrument() == &in;
    return s;
}

// When the voice has no instrument yet, old_ stays at the VoiceSettings defaults until Execute
// makes one and reads it.
COpStaffVoiceSettings::COpStaffVoiceSettings(CStaff* staff, int voice, const VoiceSettings& settings)
    : voice_(voice), new_(settings) {
    SetFromStaff(staff);
    const CMidiInstrument* own = staff ? staff->GetVoiceSlot(voice) : nullptr;
    if (own) old_ = VoiceSettings::Of(*own);
}

// Swaps the two sets of settings. old_ is only sure to match the staff once Execute has read it
// there.
std::unique_ptr<COperation> COpStaffVoiceSettings::CreateInverse() {
    std::unique_ptr<COpStaffVoiceSettings> inverse(new COpStaffVoiceSettings());
    inverse->CopyPathFrom(*this);
    inverse->voice_ = voice_;
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpStaffVoiceSettings::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = dynamic_cast<CStaff*>(Object(ly::kScoreLevelStaff));
    if (!staff || voice_ < 0 || voice_ >= CStaff::kVoices) return false;
    CMidiInstrument* in = OwnInstrument(*staff, voice_);
    if (!in) return false;
    // Read before the first setter runs: CreateInverse hands these values back, and the solo test
    // below compares against them.
    old_ = VoiceSettings::Of(*in);
    in->SetPort(new_.port);
    in->SetChannel(new_.channel);
    in->SetLocked(new_.locked);
    if (in->GetStoredTransposition() != new_.transposition) {
        // The stored value as it is, whatever the template says.
        CMidiInstrument copy;
        // CopySettings takes its values from the scratch instrument, so that one first gets the
        // present program override and percussion flag and the new channel, port and lock.
        // Otherwise the defaults of a fresh instrument could come along with the transposition.
        copy.SetProgramOverride(in->GetProgramOverride());
        copy.SetChannel(new_.channel);
        copy.SetPort(new_.port);
        copy.SetLocked(new_.locked);
        copy.SetPercussion(in->GetPercussionFlag());
        copy.SetTransposition(new_.transposition);
        in->CopySettings(copy);
    }
    in->SetProgramOverride(new_.programOverride);
    // volumeSet comes from IsVolumeChanged, so the two setters keep apart a volume that was set
    // and one that is merely held. Calling SetVolume in both cases would lose that difference on
    // undo; pan works the same way.
    if (new_.volumeSet)
        in->SetVolume(new_.volume);
    else
        in->StoreVolume(new_.volume);
    if (new_.panSet)
        in->SetPan(new_.pan);
    else
        in->StorePan(new_.pan);
    // Mute and solo reach other instruments: touched only when they change.
    if (in->GetMuteFlag() != new_.mute) in->SetMute(new_.mute);
    // With solo false both before and after, SetSolo is not called, so a solo held by another
    // instrument of the list is left alone.
    if (old_.solo != new_.solo) in->SetSolo(new_.solo);
    return true;
}

// ---------------------------------------------------------------- staff structure

void CStaff::Delete(CEditTransaction& transaction) {
    // A staff outside a grid or part records nothing. The part is fetched now because it is still
    // needed after the staff has been taken out.
    CPart* part = GetPart();
    if (!grid_ || !part) return;
    ly::EditScope group(transaction, kDeleteStaffName);
    // Only a normal staff takes others along. Its ossia staves run through this same method, skip
    // this block and so do not spread the deletion further.
    if (ossiaKind_ == kNormal) {
        // GetPrev() is asked afresh after each deletion, because the next ossia up has then become
        // the neighbour. With the order A1, A2, staff, B1 this removes A2, then A1, and the loop
        // below removes B1. The loops end only because Delete takes the neighbour out of the grid.
        for (CStaff* above = GetPrev(); above && above->GetOssiaKind() == kOssiaAbove; above = GetPrev())
            above->Delete(transaction);
        for (CStaff* below = GetNext(); below && IsBelowKind(below->GetOssiaKind()); below = GetNext())
            below->Delete(transaction);
    }
    // The long symbols go first, so that the measures are deleted without symbols still reaching
    // across them.
    DeleteAllLongChunks(transaction);
    DeleteAllMeasures(transaction);
    // The staff that an undo puts back starts with the defaults: these give it its own values.
    if (!name_.empty() || !abbreviation_.empty())
        transaction.Add(std::make_unique<COpStaffNameAbbr>(this, name_, abbreviation_));
    if (templateIndex_ != 0) transaction.Add(std::make_unique<COpStaffTemplate>(this, templateIndex_));
    // Each operation sets a voice to the values it already has, so nothing changes now; its
    // inverse carries the same values to the restored staff. Voices at the defaults are left out:
    // a volume of 90 is recorded, while one with volume 100 and all else at default is not.
    for (int v = 0; v < kVoices; ++v)
        if (const CMidiInstrument* own = GetVoiceSlot(v);
            own && !(VoiceSettings::Of(*own) == VoiceSettings{}))
            transaction.Add(std::make_unique<COpStaffVoiceSettings>(this, v, VoiceSettings::Of(*own)));
    // This and the operations before it must precede COpStaffDel. Undo runs backwards, so the
    // staff comes back first and then receives its bracketing, voices, template and names.
    transaction.Add(std::make_unique<COpStaffBracketing>(this, bracketing_));
    transaction.Add(std::make_unique<COpStaffDel>(this));
    // Built after the deletion, so the list holds only the staves that remain. If the deleted
    // staff carried the end bit of a three-staff brace, NormaliseAll gives that bit to the middle
    // staff.
    StaffBracketList groups;
    groups.Build(*part);
    groups.NormaliseAll();
    groups.Apply(transaction);
}

void CStaff::DeleteAllLongChunks(CEditTransaction& transaction) {
    // Walks a copy, since deleting a symbol changes longChunks_ and would upset an iteration over
    // the member itself.
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_)) {
        // A symbol may take another along: only those still listed are asked.
        if (!ListsLongChunk(object)) continue;
        if (auto* data = dynamic_cast<ly::ILongChunkData*>(object)) data->Delete(transaction);
    }
    // The layout is asked for once, after all symbols have gone, and not per symbol.
    if (CPart* part = GetPart()) part->Reformat();
}

// Removes only the symbols that are still incomplete after their pieces have been rebuilt;
// complete ones stay. RebuildPieces has to come first, as IsComplete would otherwise judge the old
// pieces.
void CStaff::DeleteLongChunks(CEditTransaction& transaction) {
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_)) {
        if (!ListsLongChunk(object)) continue;
        auto* data = dynamic_cast<ly::ILongChunkData*>(object);
        if (!data) continue;
        data->RebuildPieces();
        if (!data->IsComplete()) data->Delete(transaction);
    }
    // The MIDI updates are flushed once, when the whole list has been dealt with.
    FlushMidiUpdates();
}

void CStaff::RehomeLongChunks(CEditTransaction& transaction) {
    // Moving a symbol to another staff can change this staff's list, hence the copy and the
    // membership test before each object is used.
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_)) {
        if (!ListsLongChunk(object)) continue;
        if (auto* data = dynamic_cast<ly::ILongChunkData*>(object)) data->MoveToAnchorStaff(transaction);
    }
}

void CStaff::ReanchorLongEnds(CEditTransaction& transaction) {
    // One list for both walks: a marker deleted with its symbol is never looked at again.
    ObjectList removed;
    // The measure with the kVertical chunk is still handled before the walk stops. With such
    // chunks in measures 3 and 7 of 0 to 9, this walk covers 0 to 3 and the backward one 9 down to
    // 7. Without one, both cover the whole staff.
    for (CMeasure* measure : std::vector<CMeasure*>(measures_)) {
        if (!measure) continue;
        measure->ReanchorLongEndsForward(transaction, &removed);
        if (measure->HasChunkOfTag(tags::kVertical)) break;
    }
    // Copied anew, so that the backward walk sees the measures as the forward walk left them.
    const std::vector<CMeasure*> measures = measures_;
    for (auto it = measures.rbegin(); it != measures.rend(); ++it) {
        if (!*it) continue;
        (*it)->ReanchorLongEndsBackward(transaction, &removed);
        if ((*it)->HasChunkOfTag(tags::kVertical)) break;
    }
}

void CStaff::DeleteAllMeasures(CEditTransaction& transaction) {
    // Runs from the last measure to the first, so that a measure leaving the vector does not shift
    // the indexes still to come.
    for (int b = GetMeasureCount() - 1; b >= 0; --b)
        if (CMeasure* measure = measures_[std::size_t(b)]) measure->Delete(transaction);
}

void CStaff::ClearStaff(CEditTransaction& transaction) {
    if (!grid_) return;
    if (ossiaKind_ == kNormal) {
        // Clearing keeps the staves in the grid, so plain indexes work here where Delete has to
        // ask for its neighbour again. Each walk stops at the first staff that is not an ossia of
        // its side, which keeps the next normal staff and its ossias out.
        const int index = grid_->IndexOfStaff(this);
        for (int i = index - 1; i >= 0; --i) {
            CStaff* above = grid_->GetStaff(i);
            if (!above || above->GetOssiaKind() != kOssiaAbove) break;
            above->ClearStaff(transaction);
        }
        for (int i = index + 1; i < grid_->GetStaffCount(); ++i) {
            CStaff* below = grid_->GetStaff(i);
            if (!below || !IsBelowKind(below->GetOssiaKind())) break;
            below->ClearStaff(transaction);
        }
    }
    DeleteAllLongChunks(transaction);
    for (CMeasure* measure : std::vector<CMeasure*>(measures_))
        if (measure) measure->Clear(transaction, true);
}

// Returns true when no measure holds an ossia piece, and also for a normal staff, which is left
// unchanged. With a piece only in measure 2 of 1 to 4, measure 2 is shown, the other shown ones
// are emptied and hidden, and the result is false.
bool CStaff::RemoveOssiaContent(CEditTransaction& transaction) {
    if (ossiaKind_ == kNormal) return true;
    bool anyPiece = false;
    for (CMeasure* measure : std::vector<CMeasure*>(measures_)) {
        if (!measure) continue;
        const bool holdsPiece = measure->HasChunkOfTag(tags::kOssiaPiece);
        anyPiece = anyPiece || holdsPiece;
        if (holdsPiece) {
            if (!measure->IsShown()) measure->SetVisible(transaction, true);
            continue;
        }
        // A measure that is already hidden keeps whatever it contains.
        if (!measure->IsShown()) continue;
        // Clefs survive the emptying. IndexOf is asked before the chunk is touched, because
        // deleting one chunk may have taken a later one of the copied list along.
        for (CMeasureChunk* chunk : ChunkList(measure->GetChunks()))
            if (measure->IndexOf(chunk) >= 0 && chunk->GetTypeTag() != tags::kClef)
                chunk->Delete(transaction);
        measure->SetVisible(transaction, false);
    }
    return !anyPiece;
}

// ---------------------------------------------------------------- keys and clefs

void CStaff::RemoveRedundantKeySignatures(CEditTransaction& transaction) {
    // No real key matches -1, so the first key signature is kept. After that only a repeat of the
    // last kept key goes: key counts 2, 2, 3, 2 of one kind lose just the second.
    int count = -1, kind = -1;
    // Each deletion relinks the keys; the notes take the keys once, at the end.
    keyApplyHeld_ = true;
    for (CMeasure* measure : std::vector<CMeasure*>(measures_)) {
        if (!measure || !measure->OwnsKeySignature()) continue;
        auto* key = measure->GetKeySignature();
        if (!key) continue;
        if (key->GetKeyCount() == count && key->GetKeyKind() == kind) {
            measure->GetKeySignatureChunk()->Delete(transaction);
            continue;
        }
        count = key->GetKeyCount();
        kind = key->GetKeyKind();
    }
    // The hold is lifted before the relink, so that this last relink is the one that reaches the
    // notes.
    keyApplyHeld_ = false;
    RelinkKeySignatures();
}

// Only measures with a key signature of their own are touched. The keys are not held back here,
// unlike in RemoveRedundantKeySignatures.
void CStaff::DeleteAllKeySignatures(CEditTransaction& transaction) {
    for (CMeasure* measure : std::vector<CMeasure*>(measures_))
        if (measure && measure->OwnsKeySignature()) measure->GetKeySignatureChunk()->Delete(transaction);
}

void CStaff::DeleteAllClefs(CEditTransaction& transaction) {
    for (CMeasure* measure : std::vector<CMeasure*>(measures_)) {
        if (!measure) continue;
        for (CMeasureChunk* chunk : ChunkList(measure->GetChunks()))
            if (chunk->GetTypeTag() == tags::kClef && measure->IndexOf(chunk) >= 0)
                chunk->Delete(transaction);
    }
}

void CStaff::ResetKeySignaturesToFirst(CEditTransaction& transaction) {
    // These values stand when no shown measure yields a key. Hidden measures are passed over, and
    // a shown one without a key lets the search go on.
    int count = 0, kind = 128;
    for (CMeasure* measure : measures_) {
        if (!measure || !measure->IsShown()) continue;
        auto* key = measure->GetKeySignature();
        if (!key) continue;
        count = key->GetKeyCount();
        kind = key->GetKeyKind();
        break;
    }
    // The count and kind were copied as numbers beforehand, since the key object they came from
    // may be deleted here.
    DeleteAllKeySignatures(transaction);
    // The new key goes into the first measure of the staff even if that one is hidden. Without a
    // first measure or a symbol factory the staff is left with no key signature of its own.
    CMeasure* first = GetFirstMeasure();
    if (ly::INewSymbolFactory* factory = Factory(); first && factory)
        factory->InsertKeySignature(transaction, first, transaction.NextObjectId(), count, kind);
}

// Leaves the choice of chunks to the measure and passes WITHLONGENDS on, where the other overload
// deletes each clef itself.
void CStaff::DeleteAllClefs(CEditTransaction& transaction, bool withLongEnds) {
    for (CMeasure* measure : std::vector<CMeasure*>(measures_))
        if (measure) measure->DeleteChunksOfTag(transaction, tags::kClef, withLongEnds);
}

void CStaff::ResetClefsToFirst(CEditTransaction& transaction, bool flag) {
    // Only the first shown measure decides: if it has no start clef, 1 is used and later measures
    // are not searched. With measure 0 hidden and kind 3 at the start of measure 1, a clef of kind
    // 3 is put into measure 0.
    int kind = 1;
    for (CMeasure* measure : measures_) {
        if (!measure || !measure->IsShown()) continue;
        if (CMeasureChunk* clef = measure->GetStartClef()) kind = ClefKind(clef);
        break;
    }
    if (flag)
        DeleteAllClefs(transaction, true);
    else
        DeleteAllClefs(transaction);
    CMeasure* first = GetFirstMeasure();
    if (ly::INewSymbolFactory* factory = Factory(); first && factory)
        factory->InsertClef(transaction, first, transaction.NextObjectId(), kind);
}

// ---------------------------------------------------------------- per-staff passes

void CStaff::ShowMeasureRange(CEditTransaction& transaction, int from, int to, bool addRest) {
    // TO is inclusive and both ends are clamped: -2 to 99 on a staff of 8 measures covers 0 to 7.
    // A range with FROM above TO does nothing.
    for (int b = std::max(from, 0); b <= to && b < GetMeasureCount(); ++b) {
        CMeasure* measure = measures_[std::size_t(b)];
        // Measures already shown are skipped altogether, so ADDREST puts no second rest into them.
        if (!measure || measure->IsShown()) continue;
        measure->SetVisible(transaction, true);
        if (addRest) measure->InsertMidBarRest(transaction);
    }
}

void CStaff::SetSpacingAll(CEditTransaction& transaction, std::int32_t top, std::int32_t bottom,
                           std::int32_t line) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SetSpacing(transaction, top, bottom, line);
}

void CStaff::SetMinSpaceRange(CEditTransaction& transaction, std::int32_t value, int from, int to) {
    for (int b = std::max(from, 0); b <= to && b < GetMeasureCount(); ++b)
        if (CMeasure* measure = measures_[std::size_t(b)]) measure->SetParam(transaction, 2, value);
}

bool CStaff::ScaleVelocities(CEditTransaction& transaction, double factor) {
    return ly::RunOnAll(measures_,
                        [&](CMeasure& measure) { return measure.CompressVelocities(transaction, factor); });
}

bool CStaff::ResetVelocities(CEditTransaction& transaction) {
    return ly::RunOnAll(measures_,
                        [&](CMeasure& measure) { return measure.SetDefaultVelocity(transaction); });
}

// Acts only when the first measure is hidden: the clef and key signature found further on are
// brought into it, so that they no longer stand at the start of the visible music.
void CStaff::RemoveLeadingCourtesyItems(CEditTransaction& transaction) {
    CMeasure* first = GetFirstMeasure();
    if (!first || first->IsShown()) return;
    ly::EditScope group(transaction, 0);
    if (!first->GetStartClef()) {
        // The first clef found ends the search whether it moves or not. One at position 0 is
        // moved; one later in its measure is a real clef change and stays, and the first measure
        // then gets no clef.
        for (CMeasure* measure = first->GetNextInStaff(); measure; measure = measure->GetNextInStaff()) {
            CMeasureChunk* clef = measure->FindFirstChunk(tags::kClef);
            if (!clef) continue;
            if (clef->GetPosition() == 0)
                transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(clef, first));
            break;
        }
    }
    if (!first->GetKeySignatureChunk()) {
        ly::INewSymbolFactory* factory = Factory();
        // Unlike the clef search, this walk goes no further than the first shown measure. That
        // measure's own key is still included, because IsShown is tested last.
        for (CMeasure* measure = first->GetNextInStaff(); measure && factory;
             measure = measure->GetNextInStaff()) {
            if (measure->OwnsKeySignature()) {
                auto* key = measure->GetKeySignature();
                // Count, kind and courtesy flag are read before anything is inserted or deleted,
                // as the key they belong to goes at the end of this block.
                const int count = key ? key->GetKeyCount() : 0;
                const int kind = key ? key->GetKeyKind() : 0;
                const bool courtesy = key && key->ShowsCourtesy();
                factory->InsertKeySignature(transaction, first, transaction.NextObjectId(), count, kind);
                // InsertKeySignature takes no courtesy flag, so the new key gets it through a
                // separate change.
                if (auto* made = first->GetKeySignature(); made && courtesy)
                    made->Change(transaction, count, kind, true);
                measure->GetKeySignatureChunk()->Delete(transaction);
            }
            if (measure->IsShown()) break;
        }
    }
    // The chains are rebuilt after the moves, because later measures may have taken their clef or
    // key from a chunk that now sits elsewhere.
    if (clefChaining_) RelinkMeasureChain();
    RelinkKeySignatures();
}
