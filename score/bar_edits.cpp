// Structure edits of a bar: splitting, joining lines, relinking staves, its time signature, and
// removing or building bars without operations.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// Looked up anew on each call and possibly null, so the caller tests the result before using it.
ly::INewSymbolFactory* Factory() { return ly::GetService<ly::NewSymbolFactoryService>(); }

}  // namespace

// ---------------------------------------------------------------- tests

bool CSystem::AllPrecedingEmpty() const {
    // The walk starts at the neighbour, so this bar's own content does not count. The first bar
    // has nothing before it and gives true.
    for (const CSystem* bar = GetPrev(); bar; bar = bar->GetPrev())
        if (!bar->IsEmpty()) return false;
    return true;
}

// Mirror of AllPrecedingEmpty towards the end of the grid; the last bar gives true. DetachIfEmpty
// combines the two to tell whether a bar lies at an edge.
bool CSystem::AllFollowingEmpty() const {
    for (const CSystem* bar = GetNext(); bar; bar = bar->GetNext())
        if (!bar->IsEmpty()) return false;
    return true;
}

// Entries of measures_ may be null and are passed over, here and in the other loops over the bar.
bool CSystem::HasFlaggedMeasure() const {
    return std::any_of(measures_.begin(), measures_.end(),
                       [](const CMeasure* m) { return m && m->IsWholeSelected(); });
}

// A negative index counts as 0, and one past the last measure gives false because the loop does
// not run. JoinInto calls this with rising indices to find the last shown measure.
bool CSystem::HasVisibleFrom(int staffIndex) const {
    for (int i = std::max(staffIndex, 0); i < GetMeasureCount(); ++i)
        if (measures_[std::size_t(i)] && measures_[std::size_t(i)]->IsShown()) return true;
    return false;
}

// The chunks are deselected as well as their measure, because each keeps a selection state of its
// own.
void CSystem::ClearSelection() {
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) chunk->Deselect();
        measure->Deselect();
    }
    // This pointer may refer to a signature that the bar does not own but that is in force here;
    // it is deselected all the same.
    if (timeSignature_) timeSignature_->Deselect();
}

// ---------------------------------------------------------------- time signature

CChunk* CSystem::SetTimeSignature(CEditTransaction& transaction, int numerator, int denominator) {
    // Stays null when the bar has no signature or when the chunk does not offer the interface;
    // both cases lead to an insertion below.
    auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(timeSignature_);
    // Equal values record nothing, even if the signature in force belongs to another bar. With 3/4
    // in force, a request for 3/4 returns the existing chunk and the bar gets none of its own.
    if (time && time->GetNumerator() == numerator && time->GetDenominator() == denominator)
        return timeSignature_;
    // A signature owned elsewhere must not be changed from here, or that other bar would change
    // with it. This bar gets its own instead.
    if (!time || !OwnsTimeSignature()) {
        ly::INewSymbolFactory* factory = Factory();
        if (!factory) return nullptr;
        // Inserted with the values at once: the same two operations as an insertion and a change.
        factory->InsertTimeSignature(transaction, this, transaction.NextObjectId(), numerator, denominator);
        // The insertion's outcome is read from the bar itself: if it still owns no signature, the
        // insertion did not take effect and the caller gets null.
        return OwnsTimeSignature() ? timeSignature_ : nullptr;
    }
    time->Change(transaction, numerator, denominator, true);
    return timeSignature_;
}

// ---------------------------------------------------------------- splitting

CSystem* CSystem::Split(std::int32_t width, CEditTransaction& transaction) {
    // Kept from before the resizing, because the new bar's width is worked out from the old total
    // after this bar has been resized. The cut is also converted from nominal to drawn width: 300
    // of a nominal 1000 in a bar drawn 1500 wide falls at x = 450. The product is formed in 64
    // bits so that large widths do not overflow.
    const std::int32_t nominal = nominalWidth_;
    // The cut must lie strictly inside the bar, since 0 or the full width would leave one half
    // without width. These refusals come before the first recorded operation.
    if (!grid_ || width <= 0 || width >= nominal) return nullptr;
    const int index = GetIndex();
    if (index == CSystemManager::kNotFound) return nullptr;
    // The new bar goes directly behind this one, which is why GetNext finds it on the next line.
    grid_->InsertSystem(transaction, index + 1, true);
    CSystem* next = GetNext();
    if (!next) return nullptr;
    // The split point in the bar's drawn width, where the measures place their content.
    const auto x = std::int32_t(std::int64_t(width) * actualWidth_ / nominal);
    // The smaller count keeps the index valid in both bars.
    const int count = std::min(GetMeasureCount(), next->GetMeasureCount());
    for (int s = 0; s < count; ++s) {
        CMeasure* from = GetMeasure(s);
        CMeasure* to = next->GetMeasure(s);
        // Each measure hands over its content to the measure with the same index, which keeps the
        // music on its staff.
        if (from && to) from->SplitAt(x, to, transaction);
    }
    // The two widths add up to the old nominal width: 1000 cut at 300 leaves 300 here and 700 in
    // the new bar.
    Resize(transaction, width);
    next->Resize(transaction, nominal - width);
    CopyParamsTo(*next, transaction, true);
    return next;
}

// ---------------------------------------------------------------- relinking staves

namespace {

// Exchanges the measures of two staves in BAR.
void SwapIn(CSystem& bar, CStaff* a, CStaff* b, CEditTransaction& transaction) {
    // A missing staff, or the same staff twice, records nothing. MatchOssiaStaves relies on this
    // when it passes on the ossia staves it looked up without testing them.
    if (a && b && a != b) transaction.Add(std::make_unique<COpSwapMeasures>(a, &bar, b, &bar));
}

// Both staves get as many ossia staves above and below as the other; then the corresponding
// ossia staves exchange their measures of BAR.
void MatchOssiaStaves(CSystem& bar, CStaff* a, CStaff* b, CEditTransaction& transaction) {
    // Ids are held in place of pointers, since the loop below inserts staves and looks both staves
    // up again after each insertion.
    const std::uint32_t idA = a->GetObjectId(), idB = b->GetObjectId();
    CSystemManager* grid = bar.GetGrid();
    auto staff = [&](std::uint32_t id) { return grid->FindStaffById(id); };
    for (bool above : {true, false}) {
        auto count = [&](CStaff* s) { return above ? s->CountOssiaAbove() : s->CountOssiaBelow(); };
        // Each staff in turn is filled up to the other's count, so at most one of the two gains
        // staves on a side. If A has two above and B none, the pass for A does nothing and the
        // pass for B inserts at 0 and then at 1.
        for (std::uint32_t id : {idA, idB}) {
            const std::uint32_t otherId = id == idA ? idB : idA;
            while (staff(id) && staff(otherId) && count(staff(id)) < count(staff(otherId))) {
                CStaff* s = staff(id);
                // The present count is the index behind the last ossia staff, so the new one is
                // added at the end and existing ones keep their numbers.
                const int n = count(s);
                CStaff* made =
                    above ? s->InsertOssiaAbove(transaction, n, s) : s->InsertOssiaBelow(transaction, n, s);
                // Without this exit a failed insertion would repeat for ever, as the counts would
                // stay unequal.
                if (!made) break;
            }
        }
        CStaff* sa = staff(idA);
        CStaff* sb = staff(idB);
        if (!sa || !sb) return;
        // The smaller count is needed because a failed insertion can leave the two staves with
        // different numbers.
        const int n = std::min(count(sa), count(sb));
        for (int k = 0; k < n; ++k) {
            sa = staff(idA);
            sb = staff(idB);
            SwapIn(bar, above ? sa->GetOssiaAbove(k) : sa->GetOssiaBelow(k),
                   above ? sb->GetOssiaAbove(k) : sb->GetOssiaBelow(k), transaction);
        }
    }
}

}  // namespace

// For the k-th shown measure, order[k] names the place it shall move to. Places number the
// measures on non-ossia staves from the top, hidden ones included; ossia staves are left out
// because MatchOssiaStaves moves their measures along with the main staff. A count that differs
// from the visible measures is refused before anything is recorded.
void CSystem::RelinkStaves(const int* order, int count, CEditTransaction& transaction, int mode) {
    if (!grid_ || !order || count != CountVisibleMeasures()) return;
    // The measures of non-ossia staves by place, and the places of the shown ones.
    std::vector<int> staffOfPlace;
    // Places, not staff indices. With staff 0 shown, 1 an ossia, 2 hidden and 3 shown,
    // staffOfPlace is {0, 2, 3} and shownPlaces is {0, 2}.
    std::vector<int> shownPlaces;
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CMeasure* m = measures_[std::size_t(i)];
        if (!m || m->IsOnOssiaStaff()) continue;
        // The size is taken before the push below, so it is the place this measure is about to
        // get.
        if (m->IsShown()) shownPlaces.push_back(int(staffOfPlace.size()));
        staffOfPlace.push_back(i);
    }
    const int places = int(staffOfPlace.size());
    // Marks the targets already given, so that no two measures are sent to one place.
    std::vector<bool> wanted(std::size_t(places), false);
    for (int k = 0; k < count; ++k) {
        // A place outside the bar, or wanted twice, leaves the bar as it is.
        if (order[k] < 0 || order[k] >= places || wanted[std::size_t(order[k])]) return;
        wanted[std::size_t(order[k])] = true;
    }
    // Pairwise exchanges: each moved measure is brought to its place, whose measure goes where
    // the moved one was; a place once filled is not touched again.
    std::vector<int> at(static_cast<std::size_t>(places), 0);  // at[place]: original place of its measure
    // The plan starts with each measure at home and stays a permutation, since it is changed by
    // swaps alone. The search below therefore finds its entry.
    for (int p = 0; p < places; ++p) at[std::size_t(p)] = p;
    std::vector<std::pair<int, int>> exchanges;
    // With three shown places and order {2, 0, 1}, measure 0 goes to place 2 by exchange (0, 2),
    // which leaves {2, 1, 0}. Measure 1 goes to place 0 by (1, 0), which leaves {1, 2, 0}. Measure
    // 2 then already stands at place 1 and needs no exchange.
    for (int k = 0; k < count; ++k) {
        const int from = shownPlaces[std::size_t(k)];
        const int current = int(std::find(at.begin(), at.end(), from) - at.begin());
        const int target = order[k];
        if (current == target) continue;
        exchanges.emplace_back(current, target);
        std::swap(at[std::size_t(current)], at[std::size_t(target)]);
    }
    // Taken before the first exchange, because MatchOssiaStaves may insert staves, after which an
    // index can mean another staff while the id still names the same one.
    std::vector<std::uint32_t> staffIds;
    for (int i : staffOfPlace) staffIds.push_back(grid_->GetStaff(i)->GetObjectId());
    // The order matters: each pair was worked out for the state that the earlier exchanges leave.
    for (const auto& [p, q] : exchanges) {
        CStaff* a = grid_->FindStaffById(staffIds[std::size_t(p)]);
        CStaff* b = grid_->FindStaffById(staffIds[std::size_t(q)]);
        if (!a || !b) continue;
        SwapIn(*this, a, b, transaction);
        MatchOssiaStaves(*this, a, b, transaction);
    }
    // The same order is applied bar by bar. Each bar checks it against its own measures, and a bar
    // that refuses it returns above this point, so the run ends there.
    if (mode == kRelinkFollowing)
        if (CSystem* next = GetNext()) next->RelinkStaves(order, count, transaction, mode);
}

// ---------------------------------------------------------------- joining lines

CStaff* CSystem::FindJoinTargetStaff(CSystem& other, CEditTransaction& transaction, bool create,
                                     bool* created) {
    // Reset first, so the flag is also valid on the paths that return null.
    if (created) *created = false;
    CSystemManager* grid = other.GetGrid();
    if (!grid) return nullptr;
    // With no shown measure this stays -1 and the search below starts at the top staff.
    int last = -1;
    for (int i = 0; i < other.GetMeasureCount(); ++i)
        if (other.GetMeasure(i) && other.GetMeasure(i)->IsShown()) last = i;
    // Hidden measures above the last shown one are passed over, so that the joined line lands
    // below the existing ones. For shown, hidden, shown, hidden the result is staff 3, not staff
    // 1.
    for (int i = last + 1; i < other.GetMeasureCount(); ++i)
        if (CMeasure* m = other.GetMeasure(i); m && !m->IsShown()) return grid->GetStaff(i);
    // The limit holds for new staves; a hidden measure found above is reused even when the grid is
    // full.
    if (grid->GetStaffCount() >= kMaxJoinStaves) return nullptr;
    if (!create) return nullptr;
    // Appended at the bottom, which leaves the indices of the other staves as they are; JoinInto
    // depends on that while it walks its own staves by index.
    CStaff* staff = grid->InsertStaffAt(transaction, CStaff::kNormal, grid->GetStaffCount());
    if (staff && created) *created = true;
    return staff;
}

// With edges set, an empty bar goes only if everything before it or everything after it is empty
// too. An empty bar with music somewhere on both sides stays.
bool CSystem::DetachIfEmpty(ObjectList* released, bool edges) {
    if (!IsEmpty()) return false;
    if (edges && !AllFollowingEmpty() && !AllPrecedingEmpty()) return false;
    Detach(false, released);
    return true;
}

// ---------------------------------------------------------------- building

void CSystem::InitFirstBar(CSystemManager* grid, const std::vector<CStaff*>& staves, std::uint32_t measureId,
                           std::int32_t width) {
    // Sets up the bar directly, without a transaction, so there is nothing to undo. Nominal and
    // drawn width start out equal.
    grid_ = grid;
    nominalWidth_ = width;
    actualWidth_ = width;
    index_ = 0;
    measures_.clear();
    // The bar gets one measure, on the first staff of the list. With an empty list the measure is
    // still made, but has no staff.
    CStaff* staff = staves.empty() ? nullptr : staves.front();
    auto* measure = new CMeasure(measureId);
    measure->SetBarAndShown(this, true);
    measure->SetStaff(staff);
    measures_.push_back(measure);
    // The staff receives the measure last, when its bar, shown state and staff are already set.
    if (staff) staff->InsertMeasureAt(0, measure);
}

// ---------------------------------------------------------------- barlines

void CBarlineChunk::CopyPropertiesTo(CBarlineChunk& target, CEditTransaction& transaction) const {
    // Copying onto itself must stop here: the loop over the jumps at the end would add to the list
    // it is walking.
    if (&target == this) return;
    target.SetEndingEnd(transaction, endingEnd_);
    target.SetEndingNumbers(transaction, endingNumbers_);
    // The kind after the ending data, which set a kind of their own.
    target.ChangeParam(transaction, kParamKind, kind_);
    for (int index : {kParamInvisible, kParamBreakMark, kParamRepeatCount})
        if (target.GetParam(index) != GetParam(index))
            target.ChangeParam(transaction, index, GetParam(index));
    // Adds copies to the jumps the target already has; none of those is removed.
    for (CJumpChunk* jump : jumps_)
        if (jump) jump->CopyTo(&target, transaction);
}

// ---------------------------------------------------------------- pasting bars

CMeasure* CSystem::FindTargetMeasure(CSystem& bar, const CMeasure& source, CEditTransaction& transaction,
                                     const PasteOptions* options, std::array<std::int32_t, 256>& uses,
                                     std::array<std::int32_t, 256>& ossiaUses) {
    // A source without a staff counts as template 0 and as not ossia.
    auto* sourceStaff = dynamic_cast<CStaff*>(source.GetStaff());
    std::int32_t wanted = sourceStaff ? sourceStaff->GetTemplateIndex() : 0;
    // The map is consulted for numbers inside its range only; others keep their value and take the
    // branch without counters below.
    if (options && wanted >= 0 && wanted < kPasteTemplateCount)
        wanted = options->templateMap[std::size_t(wanted)];
    CSystemManager* grid = bar.GetGrid();
    if (!grid) return nullptr;
    // The N-th measure of BAR on a staff of the wanted template and kind, or null.
    auto nth = [&](bool onOssia, std::int32_t n) -> CMeasure* {
        // The counter moves only when the tests before it hold, so it numbers the matching
        // measures from 0. If fewer than n + 1 match, the result is null.
        std::int32_t seen = 0;
        for (int i = 0; i < bar.GetMeasureCount(); ++i) {
            CStaff* staff = grid->GetStaff(i);
            if (bar.GetMeasure(i) && staff && staff->GetTemplateIndex() == wanted &&
                (staff->GetOssiaKind() != CStaff::kNormal) == onOssia && seen++ == n)
                return bar.GetMeasure(i);
        }
        return nullptr;
    };
    // An ossia staff takes only ossia music: a normal staff's bars never vanish into one.
    const bool fromOssia = sourceStaff && sourceStaff->GetOssiaKind() != CStaff::kNormal;
    CMeasure* found = nullptr;
    if (wanted >= 0 && wanted < kPasteTemplateCount) {
        // For each template, uses counts the measures sent to it and ossiaUses those that landed
        // on ossia staves; the difference is the next normal one. With a normal, an ossia and a
        // normal measure, the first takes normal 0, the second ossia 0, and the third has taken =
        // 2 and ossiaUses = 1 and so takes normal 1.
        const auto w = std::size_t(wanted);
        const std::int32_t taken = uses[w]++;
        // If no ossia staff is left, found stays null and the measure goes to a normal staff like
        // any other.
        if (fromOssia) found = nth(true, ossiaUses[w]);
        if (found)
            ++ossiaUses[w];
        else
            found = nth(false, taken - ossiaUses[w]);
    } else {
        // Outside the counted range there is nothing to advance, so the first match serves each
        // time.
        found = nth(fromOssia, 0);
    }
    if (found) return found;
    // No staff fits, so one is added at the bottom. It is a normal staff even if the source was an
    // ossia.
    CStaff* staff = grid->InsertStaffAt(transaction, CStaff::kNormal, grid->GetStaffCount());
    if (!staff) return nullptr;
    // The new staff takes the mapped template, so that the following bars find it.
    staff->SetTemplate(transaction, wanted);
    if (sourceStaff) {
        staff->SetNameAndAbbreviation(transaction, sourceStaff->GetName(), sourceStaff->GetAbbreviation());
        staff->SetBracketing(transaction, std::int32_t(sourceStaff->GetBracketing()));
    }
    // The staff was inserted into the grid of this same bar, so its index leads to the bar's
    // measure on it.
    return bar.GetMeasure(staff->GetIndex());
}

CSystem* CSystem::CopyInto(CSystemManager& target, int& barIndex, CEditTransaction& transaction,
                           CPasteAssociationsMap& map, PasteOptions* options) {
    // Stands in for the counters when there are no options.
    std::array<std::int32_t, 256> localUses{};
    std::array<std::int32_t, 256>& uses = options ? options->templateUses : localUses;
    // The counters in the options survive from one bar to the next, while the counting has to
    // begin at the top staff again for each bar.
    uses.fill(0);
    std::array<std::int32_t, 256> ossiaUses{};
    // 1. The bar pasted into.
    CSystem* bar = options && options->insertNewBars ? nullptr : target.GetSystem(barIndex);
    // True both when new bars are asked for and when the target has no bar at barIndex. Step 4
    // needs to know it, since bar is no longer null by then.
    const bool inserted = !bar;
    if (!bar) {
        bar = target.InsertSystem(transaction, barIndex, options ? options->beforeBarline != 0 : true);
        if (!bar) return nullptr;
        bar->Resize(transaction, nominalWidth_);
    }
    // Moves the caller on to the next bar. After a failed insertion the function has already
    // returned and the index is unchanged.
    ++barIndex;
    // The multi-measure rest first: setting it empties the bar, which must not take the pasted
    // measures' music (or the copies the paste map already names) with it.
    bar->SetMultiRest(transaction, multiRestCount_);
    // 2. The measures.
    const bool everyMeasure = !options || options->copyHiddenMeasures || options->barPaste;
    // Walks a copy of the list, because FindTargetMeasure may insert staves, and in a paste within
    // the same grid that can change measures_ under the loop.
    for (CMeasure* measure : std::vector<CMeasure*>(measures_)) {
        if (!measure || (!everyMeasure && !measure->IsShown())) continue;
        CMeasure* into = FindTargetMeasure(*bar, *measure, transaction, options, uses, ossiaUses);
        if (!into) continue;
        // Clears the old content before the copy, which would otherwise be removed with it.
        if (options && options->replaceBars)
            into->DeleteChunksInRange(transaction, 0, 0, CMeasureChunk::kBarEnd, true);
        measure->CopyInto(into, transaction, map, options, 0);
    }
    // 3. The time signature and the line values.
    if (!options || options->barPaste || (options->insertNewBars && options->withBarValues)) {
        // A signature merely in force here is not pasted, as it belongs to an earlier bar.
        auto* own = dynamic_cast<ly::ITimeSignatureChunk*>(timeSignature_);
        if (own && OwnsTimeSignature()) {
            own->PasteInto(*bar, transaction, map);
        } else if (!bar->GetTimeSignatureChunk()) {
            // Nothing in force yet: the first signature after the bar is moved into it.
            for (CSystem* later = bar->GetNext(); later; later = later->GetNext()) {
                // Bars that only carry on a signature are passed over. The first one that owns its
                // signature gives it up: it is pasted into the new bar, then deleted there, and
                // the search ends.
                if (!later->OwnsTimeSignature()) continue;
                CChunk* found = later->GetTimeSignatureChunk();
                if (auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(found))
                    time->PasteInto(*bar, transaction, map);
                found->Delete(transaction);
                break;
            }
        }
        // These two values come from the source bar in each case that reaches this step; the
        // others depend on the kind of paste.
        bar->SetFavSysParam(transaction, 0, params_[0]);
        bar->SetFavSysParam(transaction, 3, params_[3]);
        if (!options || options->barPaste) {
            bar->SetFavSysParam(transaction, 1, params_[1]);
            bar->SetFavSysParam(transaction, 2, params_[2]);
            bar->SetFavSysParam(transaction, 4, params_[4]);
            if (bar->GetParamValue(kParamMidiFlag) != GetParamValue(kParamMidiFlag))
                bar->SetFavSysParam(transaction, kParamMidiFlag, GetParamValue(kParamMidiFlag));
        } else if (CSystem* from = bar->GetNext() ? bar->GetNext() : bar->GetPrev()) {
            // For inserted bars outside a bar paste these two values come from a neighbour in the
            // target, the following bar or, at the end, the one before.
            bar->SetFavSysParam(transaction, 1, from->GetParamValue(1));
            bar->SetFavSysParam(transaction, 2, from->GetParamValue(2));
        }
    }
    // 4. The barline on the paste's side. A bar paste gives its own barlines only to the new
    // barlines between the bars it inserts: the barlines at the ends of the pasted range are
    // the target's.
    if (options && !options->barPaste) {
        // The side the paste was aimed at decides: start barline to start barline, or end to end.
        CBarlineChunk* from = options->beforeBarline ? startBarline_ : endBarline_;
        CBarlineChunk* to = options->beforeBarline ? bar->GetStartBarline() : bar->GetEndBarline();
        if (from && to) from->CopyPropertiesTo(*to, transaction);
    } else if (options && inserted) {
        // The barline that came into being with the inserted bar is its end barline when it was
        // put behind another bar, and its start barline at index 0 or with beforeBarline.
        const bool newEnd = bar->GetIndex() > 0 && !options->beforeBarline;
        // The source's last bar offers no end barline and its first bar no start barline, as those
        // do not stand between two bars.
        CBarlineChunk* from =
            newEnd ? (GetNext() ? endBarline_ : nullptr) : (GetPrev() ? startBarline_ : nullptr);
        CBarlineChunk* to = newEnd ? bar->GetEndBarline() : bar->GetStartBarline();
        if (from && to) from->CopyPropertiesTo(*to, transaction);
    }
    return bar;
}

// ---------------------------------------------------------------- joining lines

bool CSystem::JoinInto(CSystem& other, CEditTransaction& transaction) {
    // Both bars must belong to one grid, since the measures are exchanged between its staves.
    if (&other == this || !grid_ || other.GetGrid() != grid_) return false;
    // Ends as the index of the last shown measure, or -1 if none is shown; then no measure is
    // moved.
    int lastShown = -1;
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (HasVisibleFrom(i)) lastShown = i;
    // Every measure must find its staff before anything is recorded.
    int needed = 0;
    // Hidden measures above the last shown one are counted too, because the loop below moves them
    // as well.
    for (int i = 0; i <= lastShown; ++i)
        if (measures_[std::size_t(i)]) ++needed;
    int otherLastShown = -1;
    for (int i = 0; i < other.GetMeasureCount(); ++i)
        if (other.GetMeasure(i) && other.GetMeasure(i)->IsShown()) otherLastShown = i;
    // Room consists of the staves that may still be created and the hidden measures below the
    // other bar's last shown one. With two staves still allowed and three such measures, five fit.
    int free = std::max(0, kMaxJoinStaves - grid_->GetStaffCount());
    for (int i = otherLastShown + 1; i < other.GetMeasureCount(); ++i)
        if (other.GetMeasure(i) && !other.GetMeasure(i)->IsShown()) ++free;
    if (needed > free) return false;
    for (int i = 0; i <= lastShown; ++i) {
        if (!measures_[std::size_t(i)]) continue;
        // The index stays right during the loop, since new staves are added at the bottom.
        CStaff* own = grid_->GetStaff(i);
        bool created = false;
        CStaff* target = FindJoinTargetStaff(other, transaction, true, &created);
        if (!target || !own) return false;
        transaction.Add(std::make_unique<COpSwapMeasures>(target, &other, own, this));
        // Only a new staff takes over bracketing and template. A reused one keeps its own, which
        // also apply to its other bars.
        if (created) {
            target->SetBracketing(transaction, std::int32_t(own->GetBracketing()));
            target->SetTemplate(transaction, own->GetTemplateIndex());
        }
    }
    // The MIDI events must move while this bar and its peer still exist, so this comes before the
    // deletion.
    if (CMidiSyncObject* column = GetPeer(); column && other.GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->MoveFirstTrackEvents(column, other.GetPeer());
    // Comes last, when the music has already changed places with the other bar's measures.
    Delete(transaction);
    return true;
}

// ---------------------------------------------------------------- clefs of empty bars

void CSystem::LinkClefChains(std::uint32_t* idCounter) {
    // The counter is required because each carried clef needs an id of its own; a bar with content
    // is left alone.
    if (!idCounter || !IsEmpty()) return;
    for (CMeasure* measure : measures_) {
        CMeasureChunk* clef = measure ? measure->GetEndClef() : nullptr;
        CMeasure* next = measure ? measure->GetNextInStaff() : nullptr;
        if (!clef || !next) continue;
        CMeasure* prev = measure->GetPrevInStaff();
        // Gives -1 for null and for a chunk that is no clef, so a previous measure without an end
        // clef does not compare equal to one that has a clef.
        auto kind = [](CMeasureChunk* c) {
            auto* k = dynamic_cast<ly::IClefChunk*>(c);
            return k ? k->GetClefKind() : -1;
        };
        // The clef was already in force before this measure, so the next one needs nothing carried
        // over.
        if (prev && kind(prev->GetEndClef()) == kind(clef)) continue;
        // A measure that begins with a clef of its own needs none carried.
        if (next->FindStartClef()) continue;
        // Incremented before use: the counter holds the last id given out, so 41 on entry gives
        // this clef 42.
        next->AddCarriedClef(clef, ++*idCounter);
    }
}
