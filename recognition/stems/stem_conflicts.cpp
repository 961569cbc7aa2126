// Neighbouring stems of a stave that claim the same ink: an accidental of one crossing the other,
// a flag read as heads of a stem beside it, two stems sharing heads, side symbols found twice.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/stems/stem_geometry.h"
#include "recognition/symbols/loc_exc.h"

namespace {

void ClearSideSymbol(CLocNote& n) {
    n.sideRect = RECT{};
    n.sideKind = -1;
    n.sideValue = 0;
}

// Both the kind and the rectangle must be set, so a cleared symbol or one with an empty rectangle
// counts as none.
bool HasSideSymbol(const CLocNote& n) { return n.sideKind != -1 && !IsEmptyLocRect(n.sideRect); }

// The flagged stem F against O: 1 when O must go.
int FlagTakenForHeads(CLocStem& f, CLocStem& o, int H) {
    // F must carry a flag and its stem must meet O's heads. A near O on the right, of the same
    // direction and with no heads on its right, goes whole; with H = 80 near means a gap of 0 to
    // 25. Otherwise O loses just the hollow heads that meet the flag, and goes when no head is
    // left.
    if (f.flagCount <= 0 || !LocRectsMeet(f.stem, o.headsRect)) return 0;
    const int gap = o.stem.left - f.stem.right;
    // the flag's own curl read as a stem with heads on its left
    if (f.direction == o.direction && gap >= 0 && gap < H / 3 && o.rightCount == 0) return 1;
    bool removed = false;
    // Slots are visited from the last down, so that a removal does not disturb those still to be
    // looked at.
    for (int k = o.noteCount - 1; k >= 0; --k)
        if (!o.notes[k].filled && LocRectsMeet(o.notes[k].head, f.flagRect)) {
            o.RemoveNote(k);
            removed = true;
        }
    if (o.noteCount == 0) return 1;
    if (removed) {
        o.UpdateBounds(true);
        o.SortNotes();
    }
    return 0;
}

// The heads two stems share, marked per slot.
struct HeadMarks {
    // Marks are 0 for a head not shared, 1 for one with a partner on the same step, and 2 for one
    // that overlaps a head on another step. They belong to slots, so they go stale as soon as a
    // head is removed.
    int mine[CLocStem::kNotes] = {};
    int theirs[CLocStem::kNotes] = {};
    int matched = 0;
    int overlapping = 0;
    int minStep = 0;
    int maxStep = 0;
};

bool Match(CLocStem& a, CLocStem& b, HeadMarks& m) {
    const RECT area{std::max(a.headsRect.left, b.headsRect.left), std::max(a.headsRect.top, b.headsRect.top),
                    std::min(a.headsRect.right, b.headsRect.right),
                    std::min(a.headsRect.bottom, b.headsRect.bottom)};
    // The area is the part common to both heads rectangles. The call rewrites all marks and
    // counts, and may also copy an accidental from one stem's head to the other's.
    return a.MatchHeads(b, area, m.mine, m.theirs, &m.matched, &m.overlapping, &m.minStep, &m.maxStep) != 0;
}

// Stray heads of both stems dropped until neither drops one: 1 when a stem lost every head
// (*OUT names it), -1 when the stems no longer share a head, 0 otherwise.
int DropUntilSettled(CLocStem& a, CLocStem& b, HeadMarks& m, int* out) {
    for (;;) {
        const int droppedA = a.DropStrayHeads(m.mine);
        if (a.noteCount == 0) {
            *out = 1;
            return 1;
        }
        // Dropping heads of A does not move B's slots, so B's marks still hold here without a new
        // match.
        const int droppedB = b.DropStrayHeads(m.theirs);
        if (b.noteCount == 0) {
            *out = 0;
            return 1;
        }
        // When neither stem dropped a head the marks are current, which the later RemoveMarked
        // calls rely on. Otherwise at least one head has gone, so the loop must come to an end.
        if (!droppedA && !droppedB) return 0;
        if (!Match(a, b, m)) return -1;
    }
}

// Two one-head stems of opposite directions and equal evidence: both stay when their heads are
// the same note, else the shorter goes.
int DecideOneHeadPair(const CLocStem& a, const CLocStem& b, const HeadMarks& m, int* out) {
    // One match means the single head of each is the same note, shared by an up and a down stem.
    // Otherwise the heads merely overlap; at equal heights B goes.
    if (m.matched == 1) return 0;
    *out = a.Height() < b.Height() ? 1 : 0;
    return 1;
}

void RemoveMarked(CLocStem& s, const int* marks, bool (*drop)(const CLocNote&, int mark, int o), int o) {
    bool removed = false;
    // Going down keeps the marks in line with the slots still to be tested, since they are not
    // moved along with the heads.
    for (int k = s.noteCount - 1; k >= 0; --k)
        if (drop(s.notes[k], marks[k], o)) {
            s.RemoveNote(k);
            removed = true;
        }
    if (removed && s.noteCount > 0) s.UpdateBounds(true);
    s.SortNotes();
}

// The number of trimming rounds a merge may take (each moves a stem end inwards).
constexpr int kTrimRounds = 32;

// Settles two stems whose heads meet, from the clearest case to the least clear: stray heads go
// first, then evidence decides, then opposite stems of equal evidence are trimmed, and last the
// shared heads are divided. It returns 1 when a stem must go, with *OUT 1 for A and 0 for B. A
// result of 0 keeps both, though heads, stem ends and accidentals may have changed.
int Merge(CLocStem& a, CLocStem& b, int* out, const CStaveParams& params) {
    if (!LocRectsMeet(a.headsRect, b.headsRect)) return 0;
    HeadMarks m;
    if (!Match(a, b, m)) return 0;
    int settled = DropUntilSettled(a, b, m, out);
    if (settled != 0) return settled > 0 ? 1 : 0;

    // Evidence is taken after the strays are gone, because it reads the heads rectangle and the
    // counts on each side.
    const int ea = a.StemEvidence(params, b), eb = b.StemEvidence(params, a);
    if (a.direction == b.direction) {
        bool aLoses;
        // At equal evidence the left stem of two up stems loses, and the right one of two down
        // stems: up stems at 100 and 108 lose the one at 100. With the same left side A goes.
        if (ea != eb)
            aLoses = ea < eb;
        else if (a.stem.left == b.stem.left)
            aLoses = true;
        else
            aLoses = a.direction == 0 ? a.stem.left < b.stem.left : a.stem.left > b.stem.left;
        CLocStem& loser = aLoses ? a : b;
        int expected = 0;
        for (int i = 0; i < loser.noteCount; ++i) expected += OnExpectedSide(loser, loser.notes[i]) ? 1 : 0;
        // A loser with its heads all on the expected side, or all off it, goes whole. A mixture
        // means it has heads of both kinds, so it gives up one side and stays.
        if (expected == loser.noteCount || expected == 0) {
            *out = aLoses ? 1 : 0;
            return 1;
        }
        loser.RemoveSide(loser.direction == 0 ? 1 : 0);
        loser.SortNotes();
        return 0;
    }

    if (ea != eb) {
        const bool aLoses = ea < eb;
        CLocStem& loser = aLoses ? a : b;
        // The loser gives up its shared heads, same step or mere overlap alike, and survives if it
        // has others of its own.
        RemoveMarked(
            loser, aLoses ? m.mine : m.theirs, [](const CLocNote&, int mark, int) { return mark != 0; }, 0);
        if (loser.noteCount == 0) {
            *out = aLoses ? 1 : 0;
            return 1;
        }
        return 0;
    }

    if (a.noteCount == 1 && b.noteCount == 1) return DecideOneHeadPair(a, b, m, out);
    CLocStem& up = a.direction == 0 ? a : b;
    CLocStem& down = a.direction == 0 ? b : a;
    // About one line spacing, 20 for a height of 80, by which the search for crossing ink goes
    // beyond the other stem's end.
    const int l = (params.Height() + 2) / 4;
    for (int round = 0; round < kTrimRounds; ++round) {
        bool trimmed = false;
        int start = 0, end = 0;
        // the up stem's lower end and the down stem's upper end go back to the ink crossing them
        if (up.stem.bottom > down.stem.top &&
            up.FindSolidStretch(0, up.stem.bottom - 1, down.stem.top - l, up.stem.left - 1, up.stem.right,
                                &start, &end) &&
            end + 1 < up.stem.bottom) {
            // The condition requires the new end to lie above the old one, so a trim really
            // shortens the stem and the rounds make progress. The down stem is then tested against
            // this new lower end.
            up.TrimStem(up.stem.top, end + 1);
            up.UpdateBounds(true);
            trimmed = true;
            if (up.noteCount == 0) {
                *out = &up == &a ? 1 : 0;
                return 1;
            }
        }
        if (up.stem.bottom > down.stem.top &&
            down.FindSolidStretch(0, down.stem.top, up.stem.bottom + l, down.stem.left - 1, down.stem.right,
                                  &start, &end) &&
            end > down.stem.top) {
            down.TrimStem(end, down.stem.bottom);
            down.UpdateBounds(true);
            trimmed = true;
            if (down.noteCount == 0) {
                *out = &down == &a ? 1 : 0;
                return 1;
            }
        }
        if (!trimmed) break;
        // Trimming can change the heads, so marks, strays and the one-head case are all worked out
        // again before the next round.
        if (!Match(a, b, m)) return 0;
        settled = DropUntilSettled(a, b, m, out);
        if (settled != 0) return settled > 0 ? 1 : 0;
        if (a.noteCount == 1 && b.noteCount == 1) return DecideOneHeadPair(a, b, m, out);
    }

    // the shared heads divided: the loser keeps the matched head at its far end, the winner
    // gives that one up
    const bool bLoses = (b.direction == 1 && a.noteCount > 1) || b.noteCount == 1;
    CLocStem& loser = bLoses ? b : a;
    CLocStem& winner = bLoses ? a : b;
    const int* loserMarks = bLoses ? m.theirs : m.mine;
    const int* winnerMarks = bLoses ? m.mine : m.theirs;
    // With shared steps 2, 4 and 6 and a down stem losing, the step is 6: the winner drops 6, the
    // loser keeps it and drops 2 and 4. If heads overlap without a match, the step is still
    // INT_MAX or INT_MIN, so the winner drops none and the loser drops all its marked heads.
    const int o = loser.direction == 1 ? m.maxStep : m.minStep;
    RemoveMarked(
        winner, winnerMarks,
        [](const CLocNote& n, int mark, int step) { return mark == 1 && n.step == step; }, o);
    RemoveMarked(
        loser, loserMarks,
        [](const CLocNote& n, int mark, int step) { return mark != 0 && !(mark == 1 && n.step == step); }, o);
    return 0;
}

}  // namespace

// Tests the accidentals of the right stem's heads against the left stem: its flag, its line and
// its heads, in that order. A result of 1 means the left stem must go, with *OUT 1 when that is
// this one and 0 when it is OTHER.
int CLocStem::CutByNeighbourAccidental(CLocStem& other, int* out, const CStaveParams& params) {
    *out = 0;
    try {
        // Stems whose columns overlap have no clear left and right, so nothing is decided for
        // them.
        if (stem.left < other.stem.right && other.stem.left < stem.right) return 0;
        const bool thisLeft = stem.left < other.stem.left;
        CLocStem& left = thisLeft ? *this : other;
        CLocStem& right = thisLeft ? other : *this;
        const int H = params.Height();
        // For H = 80 a head must overlap the symbol by 10 pixels both ways before it is taken for
        // part of it.
        const int overlap = (H + 4) / 8;
        int result = 0;
        for (int i = 0; i < right.noteCount && result == 0; ++i) {
            CLocNote& head = right.notes[i];
            if (!HasSideSymbol(head)) continue;
            const RECT symbol = head.sideRect;
            // the left stem's flag read as the head's accidental is none: the stem stays whole
            if (left.flagCount > 0 &&
                4 * OverlapWidth(symbol, left.flagRect) >= 3 * (symbol.right - symbol.left) &&
                4 * OverlapHeight(symbol, left.flagRect) >= 3 * (symbol.bottom - symbol.top) &&
                LocRectsMeet(symbol, left.flagRect)) {
                ClearSideSymbol(head);
                right.UpdateBounds(right.noteCount > 0);
                continue;
            }
            if (LocRectsMeet(symbol, left.stem)) {
                // the left stem ends above the symbol or starts below it
                if (left.stem.top < symbol.top)
                    left.TrimStem(left.stem.top, symbol.top);
                else
                    left.TrimStem(symbol.bottom, left.stem.bottom);
                left.UpdateBounds(left.noteCount > 0);
                // A stem cut to less than about three quarters of the stave height, 60 for H = 80,
                // is no longer believed.
                if (left.Height() < (3 * H + 2) / 4) result = 1;
            }
            bool removed = false;
            for (int k = left.noteCount - 1; k >= 0 && result == 0; --k)
                if (OverlapWidth(left.notes[k].head, symbol) >= overlap &&
                    OverlapHeight(left.notes[k].head, symbol) >= overlap &&
                    LocRectsMeet(left.notes[k].head, symbol)) {
                    left.RemoveNote(k);
                    removed = true;
                }
            if (removed && left.noteCount > 0) left.UpdateBounds(true);
            // A left stem without heads goes as well, whether the symbol took the last one or it
            // had none before.
            if (left.noteCount == 0) result = 1;
        }
        left.SortNotes();
        if (result) *out = thisLeft ? 1 : 0;
        return result;
    } catch (CLocExc* e) {
        // The exceptions are thrown as pointers, so the handler must delete them. The pair then
        // counts as free of conflict, but changes made before the throw remain.
        delete e;
    } catch (CLocExc_BadNum* e) {
        delete e;
    }
    *out = 0;
    return 0;
}

int CLocStem::ResolveFlagOverlap(CLocStem& other, int* out, const CStaveParams& params) {
    *out = 0;
    // Both roles are tried, this stem as the flagged one first. That first call may already have
    // taken heads from OTHER even when it returns 0, and the second call sees the result.
    if (FlagTakenForHeads(*this, other, params.Height())) return 1;
    if (FlagTakenForHeads(other, *this, params.Height())) {
        *out = 1;
        return 1;
    }
    return 0;
}

// Clears symbols of STEM alone and leaves OTHER as it is, so the order of the arguments decides
// which stem keeps a symbol found twice. For H = 80 two symbols must overlap by 10 across and 20
// down.
void SuppressOverlappingSymbols(CLocStem& stem, const CLocStem& other, const CStaveParams& params) {
    const int H = params.Height();
    bool removed = false;
    for (int i = 0; i < stem.noteCount; ++i) {
        CLocNote& mine = stem.notes[i];
        if (!HasSideSymbol(mine)) continue;
        for (int j = 0; j < other.noteCount; ++j) {
            const CLocNote& theirs = other.notes[j];
            if (!HasSideSymbol(theirs)) continue;
            if (OverlapWidth(mine.sideRect, theirs.sideRect) >= H / 8 &&
                OverlapHeight(mine.sideRect, theirs.sideRect) >= H / 4 &&
                LocRectsMeet(mine.sideRect, theirs.sideRect)) {
                ClearSideSymbol(mine);
                removed = true;
                break;
            }
        }
    }
    if (removed) stem.UpdateBounds(true);
}

// Returns 1 both when a symbol was cleared and when one stood its ground; *OUT tells them apart,
// being 1 when what lies in RECT has to yield.
int CLocStem::RemoveSideSymbolsUnder(const RECT& rect, int* out) {
    *out = 0;
    bool removed = false;
    int result = 0;
    for (int i = 0; i < noteCount; ++i) {
        CLocNote& n = notes[i];
        if (!HasSideSymbol(n) || !LocRectsMeet(n.sideRect, rect)) continue;
        // A symbol less than a head's width from its head is kept: for a head at 100 to 120, one
        // ending at 90 stays, while one ending at 75 is cleared. The first one kept ends the
        // search, but bounds are still updated for those cleared before it.
        if (n.head.left - n.sideRect.right < n.head.right - n.head.left) {
            // the symbol belongs to its head: the foreign one yields
            *out = 1;
            result = 1;
            break;
        }
        ClearSideSymbol(n);
        removed = true;
    }
    if (removed) UpdateBounds(true);
    return result ? 1 : removed ? 1 : 0;
}

// Compares the heads of both stems pair by pair inside AREA. MINE and THEIRS must have room for
// kNotes marks. The two counts are of pairs, so a head that meets two others is counted twice.
// Without a match the step limits stay at INT_MAX and INT_MIN.
int CLocStem::MatchHeads(CLocStem& other, const RECT& area, int* mine, int* theirs, int* matched,
                         int* overlapping, int* minStep, int* maxStep) {
    std::fill(mine, mine + kNotes, 0);
    std::fill(theirs, theirs + kNotes, 0);
    *matched = *overlapping = 0;
    *minStep = INT_MAX;
    *maxStep = INT_MIN;
    bool copiedSymbol = false, otherCopiedSymbol = false;
    for (int i = 0; i < noteCount; ++i) {
        CLocNote& a = notes[i];
        if (!LocRectsMeet(a.head, area)) continue;
        // A touch is not enough: a head 20 wide and 18 high needs an overlap of 4 across and 3
        // down.
        const int w = (a.head.right - a.head.left) / 5, h = (a.head.bottom - a.head.top) / 6;
        for (int j = 0; j < other.noteCount; ++j) {
            CLocNote& b = other.notes[j];
            if (!LocRectsMeet(b.head, area) || !LocRectsMeet(a.head, b.head)) continue;
            if (OverlapWidth(a.head, b.head) < w || OverlapHeight(a.head, b.head) < h) continue;
            if (a.step == b.step) {
                mine[i] = theirs[j] = 1;
                ++*matched;
                *minStep = std::min(*minStep, a.step);
                *maxStep = std::max(*maxStep, a.step);
                // an accidental found beside one of the two belongs to both
                if (HasSideSymbol(a) && !HasSideSymbol(b)) {
                    b.sideRect = a.sideRect, b.sideKind = a.sideKind, b.sideValue = a.sideValue;
                    otherCopiedSymbol = true;
                } else if (HasSideSymbol(b) && !HasSideSymbol(a)) {
                    a.sideRect = b.sideRect, a.sideKind = b.sideKind, a.sideValue = b.sideValue;
                    copiedSymbol = true;
                }
            } else {
                // A mark of 1 is not lowered to 2 by a later overlap, whereas a match overwrites a
                // 2, so the order of the heads does not matter.
                if (mine[i] == 0) mine[i] = 2;
                if (theirs[j] == 0) theirs[j] = 2;
                ++*overlapping;
            }
        }
    }
    if (copiedSymbol) UpdateBounds(true);
    if (otherCopiedSymbol) other.UpdateBounds(true);
    return *matched + *overlapping > 0 ? 1 : 0;
}

// Removes heads that do not fit the stem's direction or the head kept before them, and returns 1
// if some went. Null marks allow all heads to go; otherwise heads marked 0 are protected.
int CLocStem::DropStrayHeads(const int* marks) {
    if (noteCount == 0) return 0;
    auto mayDrop = [&](int i) { return marks == nullptr || marks[i] != 0; };
    std::vector<int> gone;
    if (noteCount == 1) {
        if (!OnExpectedSide(*this, notes[0]) && mayDrop(0)) gone.push_back(0);
    } else {
        SortNotes();
        // from the head farthest from the free end: the lowest of a stem up, the highest of a
        // stem down
        int last = -1;
        for (int k = 0; k < noteCount; ++k) {
            // The order array points into notes, so the difference gives the slot, which is what
            // the marks and the removal list use.
            const int i = static_cast<int>(order[direction == 0 ? noteCount - 1 - k : k] - notes);
            const CLocNote& n = notes[i];
            bool drop;
            if (last < 0) {
                drop = !OnExpectedSide(*this, n);
            } else {
                // After a kept head on step 4, another on step 4 is a duplicate and goes, one on
                // step 5 must be on the other side, and one on step 6 must be on the expected
                // side.
                const int d = std::abs(n.step - notes[last].step);
                // a second is drawn on alternating sides
                drop = d == 0 || (d == 1 ? n.left == notes[last].left : !OnExpectedSide(*this, n));
            }
            if (drop && mayDrop(i)) {
                gone.push_back(i);
                continue;
            }
            // A protected head on the wrong side does not become the first reference, so the heads
            // after it are still judged by the expected side.
            if (last >= 0 || OnExpectedSide(*this, n)) last = i;
        }
    }
    if (gone.empty()) return 0;
    // Removal waits until the walk is over and runs from the highest slot down, so the collected
    // slot numbers stay valid.
    std::sort(gone.begin(), gone.end());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) RemoveNote(*it);
    if (noteCount > 0) UpdateBounds(true);
    DecideDirection();
    SortNotes();
    return 1;
}

// Gives 0 to 2 points. One is for length, more than 46 for H = 80. The other is for a stem that
// stands out by more than a quarter of the height at one end and less at the other, with at least
// as many heads on the matching side: left when it rises above them, right when it hangs below.
int CLocStem::StemEvidence(const CStaveParams& params, const CLocStem& other) const {
    const int H = params.Height();
    const int c = (H + 2) / 4;
    int points = Height() > (4 * H + 6) / 7 ? 1 : 0;
    const int above = headsRect.top - stem.top, below = stem.bottom - headsRect.bottom;
    if ((above > c && below < c && leftCount >= rightCount) ||
        (above < c && below > c && rightCount >= leftCount))
        ++points;
    else if (direction == 0 && other.direction == 1 && other.flagCount > 0 &&
             LocRectsMeet(other.flagRect, stem) && below > c)
        ++points;
    return points;
}

// Runs Merge and keeps its exceptions from the caller. *OUT has a meaning only with a result of 1,
// and is 0 otherwise; after a failure both stems stay, with the changes made up to then.
int CLocStem::MergeWith(CLocStem& other, int* out, const CStaveParams& params) {
    *out = 0;
    try {
        const int result = Merge(*this, other, out, params);
        if (!result) *out = 0;
        return result;
    } catch (CLocExc* e) {
        delete e;
    } catch (CLocExc_BadNum* e) {
        delete e;
    }
    *out = 0;
    return 0;
}
