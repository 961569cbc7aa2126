/*
 * Unrolls a score's repeats, endings and jump marks into a flat list of bars in playing order,
 * then answers time and position questions on that list. PlayOrder::Build hands a bar source to a
 * short-lived PlayOrderBuilder, which first notes which jump marks occur and then walks the bars,
 * appending one entry per bar played. Walk handles plain bars and passes each repeated section to
 * PlayRepeatSection; both follow jumps by calling Walk again. These nested walks share the play
 * counters, the record of jumps already taken and the stop flags, so the order in which these are
 * set matters. BuildPartPlayOrder supplies a score part's grid as the bar source.
 */
#include "midi/model/playorder.h"

#include <algorithm>
#include <array>
#include <climits>

#include "midi/model/midipart.h"
#include "score/barline.h"
#include "score/part.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The mask of a bar under no ending: it plays on every pass of its section.
constexpr std::uint32_t kAllPasses = 0xFFFFFFFFu;
// One pass per bit of a 32-bit mask, so a pass index below this is a valid shift.
constexpr int kMaxPasses = 32;

bool StartsRepeat(int kind) { return kind == 4 || kind == 6 || kind == 7 || kind == 8; }
// Kind 6 counts here and in StartsRepeat, so one barline can close a section and open the next.
bool EndsRepeat(int kind) { return kind == 5 || kind == 6; }
bool Has(const PlayOrderBarline& b, int kind) { return (b.jumps >> kind) & 1u; }

// Index of the highest set bit + 1; 0 for no bit.
int PassCount(std::uint32_t mask) {
    int n = 0;
    while (mask) {
        ++n;
        mask >>= 1;
    }
    return n;
}

// A count of 0 or less still plays the section once; one above 32 would not fit the pass masks.
int ClampCount(int count) { return std::clamp(count, 1, kMaxPasses); }

class PlayOrderBuilder {
public:
    PlayOrderBuilder(const IPlayOrderBars& bars, PlayOrder& order)
        : bars_(bars),
          order_(order),
          counters_(static_cast<std::size_t>(std::max(bars.GetBarCount(), 0)), 0) {}

    void Build() {
        const int n = bars_.GetBarCount();
        // Must come before the walk: ToCodaAllowed reads what this scan finds.
        ScanJumps();
        if (n > 0) Walk(0, n - 1);
    }

private:
    PlayOrderBarline Start(int bar) const { return bars_.GetBarline(bar, true); }
    PlayOrderBarline End(int bar) const { return bars_.GetBarline(bar, false); }
    int LastBar() const { return bars_.GetBarCount() - 1; }

    // Start barlines plus the last bar's end barline cover the whole score, since bar i ends where
    // bar i + 1 starts.
    void ScanJumps() {
        const int n = bars_.GetBarCount();
        for (int i = 0; i < n; ++i) {
            const PlayOrderBarline s = Start(i);
            for (int k = 0; k < 13; ++k)
                if (Has(s, k)) present_[static_cast<std::size_t>(k)] = true;
            if (i == n - 1) {
                const PlayOrderBarline e = End(i);
                for (int k = 0; k < 13; ++k)
                    if (Has(e, k)) present_[static_cast<std::size_t>(k)] = true;
            }
        }
    }

    void Record(int bar) {
        PlayOrderEntry entry;
        entry.barIndex = bar;
        entry.bar = bars_.GetBar(bar);
        // The count is read before it is raised, so a bar's first entry gets pass 0 and its second
        // pass 1. Nested walks share the counters, so plays caused by jumps are counted too.
        entry.pass = counters_[static_cast<std::size_t>(bar)]++;
        order_.Append(entry);
    }

    bool Taken(int k) const { return taken_[static_cast<std::size_t>(k)]; }
    bool Present(int k) const { return present_[static_cast<std::size_t>(k)]; }
    // Marks a jump kind taken; false when it already was.
    bool Take(int k) {
        if (Taken(k)) return false;
        taken_[static_cast<std::size_t>(k)] = true;
        return true;
    }
    // A To Coda mark is passed over until each "al Coda" jump found in the score has been taken.
    // With D.C. al Coda in bar 7 and To Coda in bar 3, bar 3 is played through the first time and
    // jumps only on the replay. With no such jump in the score, To Coda applies at once.
    bool ToCodaAllowed() const {
        return (!Present(kJumpDaCapoAlCoda) || Taken(kJumpDaCapoAlCoda)) &&
               (!Present(kJumpDalSegnoAlCoda) || Taken(kJumpDalSegnoAlCoda));
    }

    // The first bar whose start barline carries KIND; one past the last bar when only the last
    // bar's end barline carries it; -1 otherwise.
    int FindJumpBar(int kind) const {
        const int n = bars_.GetBarCount();
        for (int i = 0; i < n; ++i)
            if (Has(Start(i), kind)) return i;
        // With n as the target, Walk(n, LastBar()) is an empty walk: the jump plays nothing more.
        if (n > 0 && Has(End(n - 1), kind)) return n;
        return -1;
    }
    // Gives the bar that finishes at the mark, which is the last bar to play. For a mark between
    // bars 3 and 4 this returns 3, while FindJumpBar returns 4, the bar to go on from.
    int FindEndBarlineBar(int kind) const {
        const int n = bars_.GetBarCount();
        for (int i = 0; i < n; ++i)
            if (Has(End(i), kind)) return i;
        return -1;
    }

    // Tells whether the score opens with a section that has no start repeat of its own. Whichever
    // comes first on the end barlines decides: an ending or an end repeat means yes, a start
    // repeat means no. Kind 6 is tested as an end first, so it means yes.
    bool StartsInsideRepeat() const {
        const int n = bars_.GetBarCount();
        for (int i = 0; i < n; ++i) {
            const PlayOrderBarline e = End(i);
            if (e.endingMask != 0 || EndsRepeat(e.kind)) return true;
            if (e.kind == 4 || e.kind == 7 || e.kind == 8) return false;
        }
        return false;
    }

    // Plays bars FROM..TO, following jumps.
    void Walk(int from, int to) {
        while (from <= to) {
            if ((from == 0 && StartsInsideRepeat()) || StartsRepeat(Start(from).kind)) {
                from = PlayRepeatSection(from, to);
            } else {
                Record(from);
                const PlayOrderBarline e = End(from);
                if (Has(e, kJumpDaCapoAlFine) && !Taken(kJumpDaCapoAlFine)) {
                    DoDaCapoAlFine();
                    return;
                }
                if (Has(e, kJumpDalSegnoAlFine) && !Taken(kJumpDalSegnoAlFine)) {
                    DoDalSegnoAlFine();
                    return;
                }
                // The marks are followed on the bar's first play as well, each kind once.
                if (Has(e, kJumpDaCapoAlSegno)) DoDaCapoAlSegno();
                if (Has(e, kJumpDaCapoAlCoda)) DoDaCapoAlCoda();
                if (Has(e, kJumpDalSegnoAlCoda)) DoDalSegnoAlCoda();
                if (Has(e, kJumpDalSegno) && !Taken(kJumpDalSegno)) {
                    // Without a sign the jump does nothing and the walk goes on.
                    if (DoDalSegno()) return;
                } else if (Has(e, kJumpToCoda) && !Taken(kJumpToCoda) && ToCodaAllowed()) {
                    if (DoToCoda()) return;
                } else if (Has(e, kJumpDaCapo) && !Taken(kJumpDaCapo)) {
                    // Restarts in place instead of nesting: with the mark at bar 3 of 0 to 7, bars
                    // 0 to 3 play twice and the walk ends there. Skipping the increment below lets
                    // bar 0 be played.
                    Take(kJumpDaCapo);
                    to = from;
                    from = 0;
                    continue;
                }
            }
            // Tested before the increment, because PlayRepeatSection returns INT_MAX to end the
            // walk and adding 1 to that would overflow.
            if (from > to) return;
            ++from;
        }
    }

    struct PassMask {
        std::uint32_t mask = kAllPasses;
        std::uint32_t nested = 0;
    };

    // Plays one repeated section, all passes included, and returns its last bar, or INT_MAX when a
    // jump or stop mark ended the walk inside it. It works out one pass mask per bar, then runs
    // over the section once per pass and skips bars whose bit is clear. With endings 1 and 2 on
    // bars 2 and 3 after a body of bars 0 and 1, the masks for two passes are 3, 3, 1, 2, giving 0
    // 1 2, 0 1 3.
    int PlayRepeatSection(int from, int to) {
        // 1. The section's end.
        int end = to;
        for (int b = from; b <= to; ++b) {
            const PlayOrderBarline e = End(b);
            // Another ending begins right after this bar, so the section goes on even if an end
            // repeat stands here.
            if (e.endingMask != 0) continue;
            if (e.endOfEnding || EndsRepeat(e.kind)) {
                end = b;
                break;
            }
        }
        // 2. Pass masks. The nested mask belongs to an ending that starts a repeat of its own;
        // a new ending that does not start one clears it. Each nested pass bit keeps the
        // repeat count of the ending that owns it.
        std::vector<PassMask> masks(static_cast<std::size_t>(end - from + 1));
        std::array<int, kMaxPasses> factor{};
        PassMask carried;
        std::uint32_t nestedUnion = 0;
        int passes = ClampCount(Start(from).repeatCount);
        for (int j = from; j <= end; ++j) {
            const PlayOrderBarline s = Start(j);
            // Cleared before the new ending is read, as one barline can close an ending and open
            // the next.
            if (s.endOfEnding) carried = PassMask{};
            if (s.endingMask != 0) {
                carried.mask = s.endingMask;
                carried.nested = 0;
                // The section's own first bar is left out: its start repeat is the outer one, not
                // a nested one.
                if (StartsRepeat(s.kind) && j != from) {
                    carried.nested = s.endingMask;
                    for (int d = 0; d < kMaxPasses; ++d)
                        if (((s.endingMask >> d) & 1u) && factor[static_cast<std::size_t>(d)] == 0)
                            factor[static_cast<std::size_t>(d)] = ClampCount(s.repeatCount);
                }
                passes = std::max(passes, PassCount(s.endingMask));
            }
            masks[static_cast<std::size_t>(j - from)] = carried;
            nestedUnion |= carried.nested;
        }
        passes = std::min(passes, kMaxPasses);
        // 3./4. Expand the masks for nested repeats.
        for (PassMask& m : masks) m.mask = ExpandPassMask(m, nestedUnion, factor, passes);
        // 5.
        for (const PassMask& m : masks) passes = std::max(passes, PassCount(m.mask));
        // 6. The passes.
        for (int p = 0; p < passes; ++p) {
            for (int j = from; j <= end; ++j) {
                const std::uint32_t mask = masks[static_cast<std::size_t>(j - from)].mask;
                if (!((mask >> p) & 1u)) continue;
                Record(j);
                const PlayOrderBarline e = End(j);
                // Stops on the first play of the marked bar. The bound given to Walk is not
                // enough, since a section cut off at that bar would still run through its
                // remaining passes.
                if ((stopAtFine_ && Has(e, kJumpFine)) || (insideDaCapo_ && Has(e, kJumpDaCapo)) ||
                    (stopAtCoda_ && Has(e, kJumpCoda)))
                    return INT_MAX;
                if (Has(e, kJumpToCoda) && !Taken(kJumpToCoda) && ToCodaAllowed()) {
                    const int k = FindJumpBar(kJumpCoda);
                    Take(kJumpToCoda);
                    // A coda inside this section is reached within the same pass; the loop's
                    // increment turns k - 1 into k.
                    if (from <= k && k < end) {
                        j = k - 1;
                        continue;
                    }
                    // During an "al Coda" replay the coda is not played from here: the walk just
                    // ends, and the caller that started the replay carries on.
                    if (!stopAtCoda_ && k != -1) Walk(k, LastBar());
                    return INT_MAX;
                }
                // The highest bit of a bar's mask is its last pass, so these jumps wait until the
                // bar's repeats are used up. A bar of ending 1 alone has mask 1 and reacts on pass
                // 0.
                if (PassCount(mask) - 1 == p) {
                    if (Has(e, kJumpDaCapoAlSegno)) DoDaCapoAlSegno();
                    if (Has(e, kJumpDaCapoAlCoda)) {
                        const int r = DoDaCapoAlCoda();
                        // Goes on after the bar that finishes at the coda mark; a result of -1
                        // leaves the position alone.
                        if (r >= 0) j = r;
                    }
                    if (Has(e, kJumpDalSegnoAlCoda)) {
                        const int r = DoDalSegnoAlCoda();
                        if (r >= 0) j = r;
                    }
                    if (Has(e, kJumpDaCapoAlFine) && !Taken(kJumpDaCapoAlFine)) {
                        DoDaCapoAlFine();
                        return INT_MAX;
                    }
                    if (Has(e, kJumpDalSegnoAlFine) && !Taken(kJumpDalSegnoAlFine)) {
                        DoDalSegnoAlFine();
                        return INT_MAX;
                    }
                    if (Has(e, kJumpDalSegno) && !Taken(kJumpDalSegno)) {
                        const int k = FindJumpBar(kJumpSegno);
                        Take(kJumpDalSegno);
                        if (from <= k && k < end) {
                            j = k - 1;
                            continue;
                        }
                        if (k != -1) Walk(k, LastBar());
                        return INT_MAX;
                    }
                    if (Has(e, kJumpDaCapo) && !Taken(kJumpDaCapo)) {
                        // Lets a section replayed by this walk stop when it reaches the Da Capo
                        // mark again.
                        insideDaCapo_ = true;
                        Take(kJumpDaCapo);
                        Walk(0, j);
                        insideDaCapo_ = false;
                    }
                }
                if (j == to) break;
            }
        }
        return end;
    }

    // Rebuilds the pass bits PASSES - 1 .. 0 of M: a nested bit d becomes FACTOR[d] passes (the
    // nested ending's bars play in all of them, the other bars in the first), other bits one.
    static std::uint32_t ExpandPassMask(const PassMask& m, std::uint32_t nestedUnion,
                                        const std::array<int, kMaxPasses>& factor, int passes) {
        // 64 bits wide because r can be 32, and shifting a 32-bit value that far is undefined.
        std::uint64_t c = 0;
        for (int d = passes - 1; d >= 0; --d) {
            const bool has = (m.mask >> d) & 1u;
            if ((nestedUnion >> d) & 1u) {
                const int r = std::max(factor[static_cast<std::size_t>(d)], 1);
                c = (c << r) & kAllPasses;
                if (has) c |= 1u;
                if ((m.nested >> d) & 1u) c |= ((std::uint64_t(1) << r) - 2) & kAllPasses;
            } else {
                c = (c << 1) & kAllPasses;
                if (has) c |= 1u;
            }
        }
        return static_cast<std::uint32_t>(c);
    }

    // Replays from the first bar up to the sign, after which the calling walk goes on behind its
    // own mark.
    void DoDaCapoAlSegno() {
        if (!Take(kJumpDaCapoAlSegno)) return;
        const int i = FindEndBarlineBar(kJumpSegno);
        if (i >= 0) Walk(0, i);
    }
    // Returns the bar that finishes at the coda mark, or -1 when nothing was replayed. The flag
    // holds just for the replay, so that To Coda ends that replay instead of jumping.
    int DoDaCapoAlCoda() {
        if (!Take(kJumpDaCapoAlCoda)) return -1;
        const int i = FindEndBarlineBar(kJumpCoda);
        if (i < 0) return -1;
        stopAtCoda_ = true;
        Walk(0, i);
        stopAtCoda_ = false;
        return i;
    }
    // Needs both a coda on an end barline and a sign to start from; the jump counts as taken even
    // if one is lacking.
    int DoDalSegnoAlCoda() {
        if (!Take(kJumpDalSegnoAlCoda)) return -1;
        const int i = FindEndBarlineBar(kJumpCoda);
        if (i < 0) return -1;
        const int k = FindJumpBar(kJumpSegno);
        if (k < 0) return -1;
        stopAtCoda_ = true;
        Walk(k, i);
        stopAtCoda_ = false;
        return i;
    }
    void DoDaCapoAlFine() {
        if (!Take(kJumpDaCapoAlFine)) return;
        const int i = FindEndBarlineBar(kJumpFine);
        if (i < 0) return;
        // Stays set after the replay, unlike stopAtCoda_: both callers end their own walk once
        // this returns, even when no Fine was found.
        stopAtFine_ = true;
        Walk(0, i);
    }
    void DoDalSegnoAlFine() {
        if (!Take(kJumpDalSegnoAlFine)) return;
        const int k = FindJumpBar(kJumpSegno);
        if (k < 0) return;
        const int i = FindEndBarlineBar(kJumpFine);
        if (i < 0) return;
        stopAtFine_ = true;
        Walk(k, i);
    }
    // True when the walk that met the mark ends here.
    bool DoDalSegno() {
        if (!Take(kJumpDalSegno)) return false;
        const int k = FindJumpBar(kJumpSegno);
        if (k < 0) return false;
        Walk(k, LastBar());
        return true;
    }
    bool DoToCoda() {
        if (!ToCodaAllowed() || !Take(kJumpToCoda)) return false;
        // Ends the "al Coda" replay here; the walk that started it continues.
        if (stopAtCoda_) return true;
        const int k = FindJumpBar(kJumpCoda);
        if (k < 0) return false;
        Walk(k, LastBar());
        return true;
    }

    const IPlayOrderBars& bars_;
    PlayOrder& order_;
    std::vector<std::int32_t> counters_;
    std::array<bool, 13> taken_{};
    std::array<bool, 13> present_{};
    bool stopAtCoda_ = false;
    bool stopAtFine_ = false;
    bool insideDaCapo_ = false;
};

}  // namespace

void PlayOrder::Build(const IPlayOrderBars& bars) {
    entries_.clear();
    entries_.reserve(100);
    // Kept as the upper limit for the search in FindEntryNear.
    barCount_ = std::max(bars.GetBarCount(), 0);
    PlayOrderBuilder(bars, *this).Build();
}

// A linear search, as jumps and repeats leave the entries unsorted by bar.
int PlayOrder::IndexOfBar(std::int32_t barIndex) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].barIndex == barIndex) return static_cast<int>(i);
    return -1;
}

int PlayOrder::FindEntryNear(std::int32_t barIndex, bool forward, bool backward) const {
    int found = IndexOfBar(barIndex);
    if (found >= 0) return found;
    // Widens the distance one bar at a time and gives up once each requested direction has left
    // the score. If bar 3 is not played, bar 4 is tried before bar 2.
    for (std::int32_t d = 1;; ++d) {
        const bool canForward = forward && barIndex + d < barCount_;
        const bool canBackward = backward && barIndex - d >= 0;
        if (!canForward && !canBackward) return -1;
        if (canForward && (found = IndexOfBar(barIndex + d)) >= 0) return found;
        if (canBackward && (found = IndexOfBar(barIndex - d)) >= 0) return found;
    }
}

// Null for an index out of range, an entry without a bar, or a peer that is not a CMidiSystem;
// EntryLength turns that into length 0.
CMidiSystem* PlayOrder::GetMidiSystem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    const CScoreObject* bar = entries_[static_cast<std::size_t>(index)].bar;
    return bar ? dynamic_cast<CMidiSystem*>(bar->GetPeer()) : nullptr;
}

std::int32_t PlayOrder::EntryLength(int index) const {
    const CMidiSystem* column = GetMidiSystem(index);
    return column ? column->GetLength() : 0;
}

// Adds in 64 bits and caps the result at INT32_MAX; a negative N gives 0.
std::int32_t PlayOrder::GetStartTime(int n) const {
    n = std::min(n, GetCount());
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += EntryLength(i);
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

// Finds the first entry that starts after T and returns the one before it. With three entries of
// length 100, both 100 and 150 give entry 1, so a boundary belongs to the later entry. A negative
// time gives 0, a time past the end gives the last entry, and an empty order gives -1.
int PlayOrder::FindEntryAtTime(std::int32_t t) const {
    if (entries_.empty()) return -1;
    std::int64_t s = 0;
    for (int j = 0; j < GetCount(); ++j) {
        if (t < s) return std::max(j - 1, 0);
        s += EntryLength(j);
    }
    return GetCount() - 1;
}

std::int32_t PlayOrder::GetTotalLength() const {
    if (entries_.empty()) return 0;
    const std::int64_t total = std::int64_t(GetStartTime(GetCount() - 1)) + EntryLength(GetCount() - 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
}

namespace {

// A score part's bars and barlines as the builder reads them.
class PartBars : public IPlayOrderBars {
public:
    // Keeps just a pointer to the part's grid, so the grid must outlive this object. A part
    // without a grid has no bars and yields an empty order.
    explicit PartBars(const CPart& part) : grid_(part.GetGrid()) {}
    int GetBarCount() const override { return grid_ ? grid_->GetSystemCount() : 0; }
    PlayOrderBarline GetBarline(int bar, bool start) const override {
        PlayOrderBarline out;
        CSystem* system = grid_ ? grid_->GetSystem(bar) : nullptr;
        const CBarlineChunk* barline =
            system ? (start ? system->GetStartBarline() : system->GetEndBarline()) : nullptr;
        // A missing barline reads as the defaults: kind 1, no ending and no jumps.
        if (!barline) return out;
        out.kind = barline->GetKind();
        out.endingMask = barline->GetEndingNumbers();
        out.repeatCount = barline->GetRepeatCount();
        out.endOfEnding = barline->HasEndingEnd();
        // Kinds outside 0 to 31 are dropped, as they have no bit in the mask.
        for (const CJumpChunk* jump : barline->GetJumps())
            if (jump->GetKind() >= 0 && jump->GetKind() < 32) out.jumps |= 1u << jump->GetKind();
        return out;
    }
    CScoreObject* GetBar(int bar) const override { return grid_ ? grid_->GetSystem(bar) : nullptr; }

private:
    const CSystemManager* grid_;
};

}  // namespace

// The temporary lives until Build returns, which is as long as the builder refers to it. The
// entries keep plain pointers to the part's systems, so ORDER must be rebuilt once those are
// replaced.
void BuildPartPlayOrder(const CPart& part, PlayOrder& order) { order.Build(PartBars(part)); }
