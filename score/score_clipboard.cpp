/*
 * Keeps a copied fragment as live objects and merges it into other scores. A copy writes the
 * source part's selection to records and reads them back through a private document, after which
 * unwanted bars and staves are dropped and what remains is numbered afresh. A paste first merges
 * the fragment's text styles into the target, and for whole bars its voices too, then copies the
 * music with the resulting index maps, and lastly prunes the merged entries that went unused. The
 * maps and the record of used styles travel in options_, so merging, copying and pruning must run
 * in that order. Document, score and part depend on each other and are released in reverse.
 */
#include "score/score_clipboard.h"

#include <algorithm>
#include <set>
#include <vector>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "records/recordstream.h"
#include "records/typetags.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/nativefile.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

// The private document of the copied fragment: its own id counter and no undo.
class CScoreClipboard::Document : public ly::CountingScoreDocument {};

namespace {

// Length of one bar in positions. A place across several bars is counted as bar index * kBar +
// position within the bar.
constexpr std::int32_t kBar = CMeasureChunk::kBarEnd;

// The first chunk of MEASURE that is music: not a clef, a MIDI event, a piece or an end of a
// spanning symbol.
const CMeasureChunk* FirstMusic(const CMeasure& measure) {
    // The first match is returned without comparing positions, so the caller's search for the
    // earliest music relies on the chunks being in position order.
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const TypeTag tag = chunk->GetTypeTag();
        if (tag == tags::kClef || tag == tags::kMetaEvent || chunk->IsLongPiece() || chunk->IsLongChunkEnd())
            continue;
        return chunk;
    }
    return nullptr;
}

CStaff* StaffOf(const CMeasure& measure) { return dynamic_cast<CStaff*>(measure.GetStaff()); }

// The staff below STAFF whose measure at BARINDEX is shown, or null.
CStaff* NextShownStaff(CSystemManager& grid, CStaff* staff, int barIndex) {
    // Visibility is judged in the one bar only: a staff hidden there is passed over even if other
    // bars show it.
    for (int i = grid.IndexOfStaff(staff) + 1; i < grid.GetStaffCount(); ++i) {
        CStaff* next = grid.GetStaff(i);
        CMeasure* measure = next ? next->GetMeasureAt(barIndex) : nullptr;
        if (measure && measure->IsShown()) return next;
    }
    return nullptr;
}

// Every object the fragment holds: the part's collection, then the measures.
ObjectList ObjectsOf(CPart& part) {
    // The order built here matters, because Renumber hands out the ids in list order.
    ObjectList list;
    part.CollectObjects(list);
    if (CSystemManager* grid = part.GetGrid())
        for (CSystem* bar : grid->GetSystems())
            for (CMeasure* measure : bar ? bar->GetMeasures() : std::vector<CMeasure*>())
                if (measure) list.push_back(measure);
    return list;
}

}  // namespace

CScoreClipboard::CScoreClipboard() = default;

CScoreClipboard::~CScoreClipboard() {
    Clear();
    associations_.Clear();
}

int CScoreClipboard::CountSelectedParts(CScore& score) { return score.CountPartsWithMarkState(); }

void CScoreClipboard::Clear() {
    // The part lives in score_, and score_ points to document_, so they go in this order.
    // associations_ is not touched here; the destructor and each paste clear it themselves.
    part_ = nullptr;
    score_.reset();
    document_.reset();
}

// ---------------------------------------------------------------- copying

bool CScoreClipboard::ReadSelection(CPart& source, bool dropEmptyBars, bool fromSelection) {
    // A failed link may leave the former fragment or half the new state behind, so everything is
    // cleared rather than keeping an older copy.
    if (!LinkSelection(source, fromSelection)) {
        Clear();
        return false;
    }
    if (!dropEmptyBars) return true;
    // Empty bars at either end go; a bar that goes hands its clefs on to the next.
    for (CSystem* bar : std::vector<CSystem*>(part_->GetGrid()->GetSystems())) {
        // The loop runs over a copy of the bar list because DetachIfEmpty can take bars out of the
        // grid's own list.
        if (!bar) continue;
        // Must come before the detaching: once the bar is gone there is no link left by which its
        // clefs could pass on.
        bar->LinkClefChains(&document_->counter);
        bar->DetachIfEmpty(nullptr, true);
    }
    return true;
}

bool CScoreClipboard::LinkSelection(CPart& source, bool fromSelection) {
    if (fromSelection) source.RememberSelection();
    RecordWriter writer;
    source.SaveRecord(writer, true);
    // Document and score are reused from copy to copy; only the part inside is replaced.
    if (!document_) document_ = std::make_unique<Document>();
    if (!score_) {
        score_ = std::make_unique<CScore>();
        score_->SetDocument(document_.get());
    }
    ObjectList list;
    if (!ReadCopiedObjects(writer, document_.get(), list)) return false;
    // The former fragment goes before the new one is linked.
    part_ = nullptr;
    while (score_->GetPartCount() > 0) score_->DetachPartAt(0);
    CPart* copied = nullptr;
    LinkSteps steps;
    // Only the first part in the list is attached. The lambda leaves its result in copied, which
    // fixUp and the checks after LinkObjects read.
    steps.attach = [&](CScoreObject* object) {
        auto* part = object->GetTypeTag() == tags::kPart ? dynamic_cast<CPart*>(object) : nullptr;
        if (!part || copied) return;
        part->AttachToScore(score_.get());
        copied = part;
    };
    // Bars and staves can be renumbered and relinked only through a grid. A part without one is
    // skipped here and rejected after the linking.
    steps.fixUp = [&](ObjectList&) {
        if (!copied || !copied->GetGrid()) return;
        copied->RenumberBars();
        copied->GetGrid()->RelinkAllStaves();
    };
    // Every copied object takes an id of the private document: nothing keeps its source's id.
    if (!LinkObjects(list, &document_->counter, steps)) {
        DeleteObjects(list);
        return false;
    }
    // The part is not yet in score_'s list, so this failure path frees the objects through the
    // list, as the one above does. AddPart comes only when no check can fail any more.
    if (!copied || !copied->GetGrid()) {
        DeleteObjects(list);
        return false;
    }
    score_->AddPart(copied);
    part_ = copied;
    // The fragment refers to voices and text styles by index, so the source's tables come along.
    // Pasting later maps these indexes to those of the target.
    if (CScore* from = source.GetScore()) score_->CopyVoicesAndStyles(*from);
    return true;
}

bool CScoreClipboard::CopySelection(CPart& part, bool dropEmptyBars, bool dropEmptyStaves) {
    if (!ReadSelection(part, dropEmptyBars)) return false;
    CSystemManager& grid = *part_->GetGrid();
    if (dropEmptyStaves)
        for (CStaff* staff : std::vector<CStaff*>(grid.GetStaves()))
            if (staff) staff->DetachAllIfEmpty(nullptr);
    ObjectList list = ObjectsOf(*part_);
    DiscardEmptyObjects(list);
    // Dropping bars or staves can leave nothing. This is tested after both steps, and the
    // clipboard is then emptied so that IsEmpty agrees with the false result.
    if (grid.GetSystemCount() == 0 || grid.GetStaffCount() == 0) {
        Clear();
        return false;
    }
    Renumber(list);
    return true;
}

bool CScoreClipboard::CopyObjects(CPart& part, bool dropEmptyBars, int staffIndex) {
    // The short circuit is needed: a failed ReadSelection has nulled part_, which KeepStaff
    // dereferences.
    return ReadSelection(part, dropEmptyBars) && KeepStaff(staffIndex);
}

bool CScoreClipboard::CopyMarkedObjects(CPart& part, int staffIndex) {
    return ReadSelection(part, false, false) && KeepStaff(staffIndex);
}

bool CScoreClipboard::KeepStaff(int staffIndex) {
    CSystemManager& grid = *part_->GetGrid();
    // Where the wanted staff stands now, not where it stood at first. Each staff detached lowers
    // it by one: to keep 2 of 0..3, staves 0 and 1 go and kept falls to 0, where the wanted staff
    // now is. Staff 3 then sits at index 1, does not match and goes too.
    int kept = staffIndex;
    for (CStaff* staff : std::vector<CStaff*>(grid.GetStaves())) {
        if (!staff) continue;
        if (grid.IndexOfStaff(staff) == kept) continue;
        staff->DetachAll(nullptr);
        --kept;
    }
    ObjectList list = ObjectsOf(*part_);
    DiscardEmptyObjects(list);
    Renumber(list);
    return true;
}

void CScoreClipboard::Renumber(const ObjectList& list) {
    // Ids in the fragment's own order: the same music copies to the same records.
    std::uint32_t counter = 0;
    AssignFreshIds(list, counter);
    // The document's counter goes on from the last id given, so objects made later, as in
    // ExpandMultiRests, cannot take an id already in the fragment.
    document_->counter = counter;
}

void CScoreClipboard::ExpandMultiRests() {
    if (!part_) return;
    CEditTransaction transaction(document_.get(), nullptr, &document_->counter);
    transaction.Begin(0);
    part_->ExpandMultiRests(transaction);
    transaction.End();
}

// ---------------------------------------------------------------- pasting

void CScoreClipboard::MergeStyles(CScore& target, CEditTransaction& transaction) {
    // map gives, for each style index of the fragment, its index in the target after the merge.
    // usedStyles starts empty for every paste; copying fills it with target indexes, and
    // PruneStyles reads it.
    std::vector<int> map;
    score_->ChangeTextStyles(target, transaction, map);
    options_.styleMap.clear();
    for (std::size_t i = 0; i < map.size(); ++i) options_.styleMap[std::int32_t(i)] = map[i];
    options_.usedStyles.clear();
}

bool CScoreClipboard::PasteBars(CSystemManager& target, int barIndex, CEditTransaction& transaction,
                                bool replace) {
    if (!part_) return false;
    CScore* score = target.GetScore();
    if (!score) return false;
    associations_.Clear();
    options_.pasteFlag = 0;
    options_.barPaste = 1;
    // A plain paste never replaces unless the dialog says so.
    options_.replaceBars = replace ? 1 : 0;
    // A replacing paste puts its music over existing bars, so inserting new ones is switched off.
    // Without replace the option keeps its earlier value.
    if (replace) options_.insertNewBars = 0;
    // The prompt comes after the options are preset, so it can change them, and before the group
    // is begun, so a cancelled paste leaves the transaction untouched.
    if (showDialog_ && ly::PreferenceBoolOr(ly::GetProgramSettings(), kShowDialogSetting, true))
        if (auto prompt = ly::GetService<ly::PasteOptionsPromptService>(); prompt && !prompt(*this))
            return false;

    transaction.Begin(kPasteName);
    // Taken before the merge: PruneVoices treats every voice from this index on as added by the
    // paste.
    const int voicesBefore = score->GetVoiceTable().count;
    std::vector<int> voiceMap;
    score_->ChangeVoiceTable(*score, transaction, voiceMap);
    // Voices that the merge leaves unmapped keep their entry from IdentityTemplateMap. With a
    // voiceMap of {0, 5, -1}, only entries 0 and 1 are overwritten, with 0 and 5.
    options_.templateMap = IdentityTemplateMap();
    for (std::size_t i = 0; i < voiceMap.size() && i < options_.templateMap.size(); ++i)
        if (voiceMap[i] >= 0) options_.templateMap[i] = voiceMap[i];
    options_.templateUses.fill(0);
    // A copy, not a reference, because the merge on the next line changes the score's own styles
    // and PruneStyles needs the former ones to start from.
    const CETextStyleMgr stylesBefore = score->GetTextStyles();
    MergeStyles(*score, transaction);
    part_->CopyInto(target, barIndex, transaction, associations_, &options_);
    // Pruning has to follow the copying, since only then is it known which voices and styles are
    // in use. It stays inside the same group as the paste.
    PruneVoices(*score, transaction, voicesBefore);
    PruneStyles(*score, transaction, stylesBefore);
    transaction.End();
    return true;
}

bool CScoreClipboard::PasteAtPosition(CMeasure& target, std::int32_t position, CEditTransaction& transaction,
                                      bool replace) {
    if (!part_) return false;
    CStaff* targetStaff = StaffOf(target);
    CSystemManager* targetGrid = targetStaff ? targetStaff->GetGrid() : nullptr;
    CScore* score = targetGrid ? targetGrid->GetScore() : nullptr;
    if (!score) return false;
    associations_.Clear();
    options_.replaceBars = replace ? 1 : 0;
    options_.pasteFlag = 0;
    options_.barPaste = 0;
    transaction.Begin(kPasteName);
    const CETextStyleMgr stylesBefore = score->GetTextStyles();
    MergeStyles(*score, transaction);

    // Where the fragment's music starts: its first bar with music and the earliest position there.
    CSystemManager& grid = *part_->GetGrid();
    // kBar serves as "no music found yet". The search stops at the first bar with music, taking
    // the earliest position over all its staves, and leadingBars counts the bars before it.
    std::int32_t start = kBar;
    int leadingBars = 0;
    for (CSystem* bar : grid.GetSystems()) {
        if (!bar) continue;
        for (CMeasure* measure : bar->GetMeasures())
            if (const CMeasureChunk* first = measure ? FirstMusic(*measure) : nullptr)
                start = std::min(start, first->GetPosition());
        if (start < kBar) break;
        ++leadingBars;
    }
    // Without any music the fragment is laid down from its own beginning, so its position 0 lands
    // on the paste point.
    if (start >= kBar) {
        start = 0;
        leadingBars = 0;
    }
    CMeasure* into = &target;
    // Steps back over the fragment's empty leading bars, so that its first bar with music, not its
    // first bar, falls on the target bar.
    for (int i = 0; i < leadingBars; ++i)
        if (CMeasure* prev = into->GetPrevInStaff()) into = prev;
    const int barIndex = into->GetIndexInStaff();
    // Shift applied to everything pasted. It can be negative: pasting at 0x1000 a fragment whose
    // music starts at 0x3000 moves it all back by 0x2000.
    const std::int32_t offset = position - start;

    CStaff* onto = StaffOf(*into);
    // Fragment staves are paired with the target's shown staves from the top down. When the target
    // runs out, the remaining fragment staves are not pasted.
    for (CStaff* staff : grid.GetStaves()) {
        if (!onto) break;
        if (!staff) continue;
        CMeasure* first = onto->GetMeasureAt(barIndex);
        if (!first) break;
        const std::vector<CMeasure*>& measures = staff->GetMeasures();
        if (replace && !measures.empty()) {
            // The range starts at the staff's first music (from the paste point without any):
            // its track name at 0 is no music, and a range from there would take the target's
            // music before the paste point.
            std::int64_t begin = std::int64_t(leadingBars) * kBar + start + offset;
            for (std::size_t i = 0; i < measures.size(); ++i)
                if (const CMeasureChunk* from = measures[i] ? FirstMusic(*measures[i]) : nullptr) {
                    begin = std::int64_t(i) * kBar + from->GetPosition() + offset;
                    break;
                }
            const CMeasure* last = measures.back();
            // The end is the last chunk of the last bar, or that bar's start when it is empty.
            // Like begin, it counts from the start of the bar first, across bar lines.
            std::int64_t end =
                std::int64_t(measures.size() - 1) * kBar +
                (last && !last->GetChunks().empty() ? last->GetChunks().back()->GetPosition() : 0) + offset;
            // Cuts the range up bar by bar; lowering both ends by kBar makes them relative to the
            // next bar. A range from 0x800 to kBar + 0x1800 clears 0x800..kBar in the first bar
            // and 0..0x1800 in the second.
            for (CMeasure* m = first; m && end >= 0; m = m->GetNextInStaff()) {
                m->DeleteChunksInRange(transaction, 0, std::int32_t(std::max<std::int64_t>(begin, 0)),
                                       std::int32_t(std::min<std::int64_t>(end, kBar)), false);
                begin -= kBar;
                end -= kBar;
            }
        }
        std::int32_t at = offset;
        // A null bar still advances the position by one bar, which keeps the bars after it in
        // their places.
        for (CMeasure* measure : measures) {
            if (measure) measure->CopyInto(first, transaction, associations_, &options_, at);
            at += kBar;
        }
        // Spanning symbols are held by the staff rather than by one bar. They follow the staff's
        // bars and get the same associations_ that the bar copies were given.
        for (CScoreObject* object : std::vector<CScoreObject*>(staff->GetLongChunks()))
            if (auto* data = dynamic_cast<ly::ILongChunkData*>(object))
                data->PasteInto(*onto, transaction, associations_, barIndex, offset);
        onto = NextShownStaff(*targetGrid, onto, barIndex);
    }
    // Only styles are pruned: the music goes onto existing staves, and no voices were merged.
    PruneStyles(*score, transaction, stylesBefore);
    transaction.End();
    return true;
}

void CScoreClipboard::PasteStaff(CStaff& target, CEditTransaction& transaction, PasteOptions* options) {
    CSystemManager* grid = part_ ? part_->GetGrid() : nullptr;
    CStaff* first = grid ? grid->GetStaff(0) : nullptr;
    CSystemManager* targetGrid = target.GetGrid();
    CScore* score = targetGrid ? targetGrid->GetScore() : nullptr;
    if (!first || !score) return;
    const CETextStyleMgr stylesBefore = score->GetTextStyles();
    MergeStyles(*score, transaction);
    // A caller's own options need the fresh style map to copy with. What they record as used is
    // added to options_ afterwards, because PruneStyles looks only there.
    if (options) {
        options->styleMap = options_.styleMap;
        options->usedStyles.clear();
    }
    associations_.Clear();
    first->CopyInto(&target, transaction, associations_, options ? options : &options_, nullptr, 0, 0, false);
    if (options) options_.usedStyles.insert(options->usedStyles.begin(), options->usedStyles.end());
    PruneStyles(*score, transaction, stylesBefore);
}

// ---------------------------------------------------------------- keeping what the paste uses

void CScoreClipboard::PruneVoices(CScore& target, CEditTransaction& transaction, int countBefore) {
    const VoiceTable& merged = target.GetVoiceTable();
    if (merged.count <= countBefore) return;
    // Staves of all parts are counted, so a merged voice stays if any staff of the score refers to
    // it, pasted or not.
    std::set<std::int32_t> used;
    for (int p = 0; p < target.GetPartCount(); ++p)
        if (CSystemManager* grid = target.GetPart(p) ? target.GetPart(p)->GetGrid() : nullptr)
            for (CStaff* staff : grid->GetStaves())
                if (staff) used.insert(staff->GetTemplateIndex());
    // Starts as a full copy and closes the gaps in place. With 3 voices before, 6 merged and only
    // 4 of the new ones in use, voice 4 moves to slot 3 and the count becomes 4.
    auto pruned = std::make_unique<VoiceTable>(merged);
    std::vector<std::int32_t> map(std::size_t(merged.count));
    int count = countBefore;
    for (int i = 0; i < merged.count; ++i) {
        if (i < countBefore) {
            map[std::size_t(i)] = i;
        } else if (used.count(i)) {
            pruned->entries[count] = merged.entries[i];
            pruned->entries[count].index = std::uint16_t(count);
            map[std::size_t(i)] = count++;
        } else {
            // No staff holds this index, so the entry is mere filler that keeps the map complete.
            map[std::size_t(i)] = i;
        }
    }
    // Every added voice is in use, so neither the staves nor the table need to change.
    if (count == merged.count) return;
    pruned->count = std::int16_t(count);
    for (int p = 0; p < target.GetPartCount(); ++p)
        if (CSystemManager* grid = target.GetPart(p) ? target.GetPart(p)->GetGrid() : nullptr)
            grid->ApplyStaffTemplates(transaction, map);
    transaction.Add(std::make_unique<COpScoreVoicesChange>(&target, *pruned));
}

void CScoreClipboard::PruneStyles(CScore& target, CEditTransaction& transaction,
                                  const CETextStyleMgr& before) {
    const CETextStyleMgr& merged = target.GetTextStyles();
    const int countBefore = before.GetSize();
    if (merged.GetSize() <= countBefore) return;
    // Rebuilt from the old styles, with the used new ones imported in order, instead of being
    // compacted like the voices. Indexes below countBefore map to themselves, which relies on the
    // merge having only appended.
    CETextStyleMgr pruned = before;
    std::vector<int> map(std::size_t(merged.GetSize()));
    for (int i = 0; i < merged.GetSize(); ++i)
        map[std::size_t(i)] = i < countBefore                ? i
                              : options_.usedStyles.count(i) ? pruned.ImportStyle(merged, i)
                                                             : i;
    if (pruned.GetSize() == merged.GetSize()) return;
    // Texts are moved to the new indexes in the same transaction as the table, since either change
    // alone would leave them pointing at wrong styles.
    target.RemapTextStyles(transaction, map);
    transaction.Add(std::make_unique<COpScoreTextStylesChange>(&target, pruned));
}
