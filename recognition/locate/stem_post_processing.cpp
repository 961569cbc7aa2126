// The stems of a page cleaned up once their heads are known: empty stems go, two-voice stems are
// split, the flag style is made one, neighbouring stems settle their conflicts, a stem held by
// two staves is given to one of them, the beams are settled and every stem is finished.
#include <algorithm>

#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/stave_neighbours.h"
#include "recognition/stems/stem_geometry.h"
#include "recognition/symbols/loc_exc.h"

namespace {

// Runs STEP; a failure of the one stem or pair it handles skips that unit.
template <class Step>
void Guarded(Step step) {
    // A throw leaves whatever STEP had already changed, as nothing is rolled back. Callers
    // therefore set their removed or split flag as the last act of the step.
    try {
        step();
    } catch (CLocExc* e) {
        // The exceptions come as pointers made with new, so the handler owns and frees them.
        // Exceptions of other types pass through to the caller.
        delete e;
    } catch (CLocExc_BadNum* e) {
        delete e;
    }
}

// Either of bits 8 and 9 is enough.
bool HasTenuto(const CLocStem& s) { return (s.articulationBits & 0x300) != 0; }

// Tenuto marks of each stem that the other's ledger lines explain go.
void DropTenutoUnderLines(CLocStem& a, const CStaveParams& pa, CLocStem& b, const CStaveParams& pb) {
    // Each stem is trimmed with the parameters of its own stave and the ledger rectangle of the
    // other. That rectangle is used only when the other stem has ledger lines.
    if (HasTenuto(a) && b.ledgerCount > 0) a.DropTenutoUnder(b.ledgerRect, pa);
    if (HasTenuto(b) && a.ledgerCount > 0) b.DropTenutoUnder(a.ledgerRect, pb);
}

// Whether the lower stave J keeps the stem Q holds, of which the stave N above holds the copy P.
bool LowerStaveKeeps(const CLocStem& Q, const CLocStem& P, const CStaveParams& pJ, const CStaveParams& pN) {
    const int xc = (Q.bounds.left + Q.bounds.right) / 2;
    // A is how far Q reaches up past the bottom line of N, B how far it reaches down past the top
    // line of J. With those lines at 140 and 200, a Q spanning 150 to 230 gives a = -10 and b =
    // 30, so J keeps it; a tie goes to N.
    const int a = pN.TopLineAt(xc) + pN.Height() - Q.bounds.top;
    const int b = Q.bounds.bottom - pJ.TopLineAt(xc);
    if (a > 0 || b > 0) return a < b;

    const int x = Q.stem.left;
    // From here Q lies wholly in the gap between the staves: X is the bottom line of N, W the top
    // line of J and G the distance between them.
    const int X = pN.TopLineAt(x) + pN.Height(), W = pJ.TopLineAt(x), G = W - X;
    const int t = pJ.Height();
    const int y = (Q.headsRect.top + Q.headsRect.bottom) / 2;
    const int middle = (W + X + 1) / 2;
    // Heads in the outer quarters of the gap belong to the nearer stave. With X = 140 and W = 220,
    // a head centre above 160 goes to N and one at 200 or lower to J.
    if (y < X + G / 4) return false;
    if (y >= W - G / 4) return true;
    // Ledger lines read from one side only decide for that side. Without any on either side the
    // middle of the gap decides.
    if (Q.ledgerCount < 1) return P.ledgerCount < 1 && y > middle;
    if (P.ledgerCount < 1) return true;

    RECT lines = Q.ledgerRect;
    UniteLocRect(&lines, P.ledgerRect);
    // Lines that all end more than half a stave height short of J speak for N; the next test is
    // its mirror image.
    if (lines.bottom < W - t / 2) return false;
    if (lines.top > X + t / 2) return true;
    const int m = P.ledgerRect.top, l = Q.ledgerRect.bottom;
    // The stave whose own lines start nearer to it wins, with a quarter stave height held against
    // J. For X = 140, W = 220, t = 40, m = 170 and l = 205 this compares 20 with 15, and J keeps
    // the stem.
    if (m - t / 4 - X >= W - l) return true;

    const int h = (G + 1) / 2;
    // The quarter height now counts in favour of J, so J needs further support: a stem reaching
    // the lower half of the gap, and either its top there too or both deeper lines and a head
    // centre below the middle.
    if (W - t / 4 - l < m - X && Q.stem.bottom >= X + h &&
        (W - h < Q.stem.top || (P.ledgerRect.bottom + t / 8 < l && middle < y)))
        return true;
    const int f = Q.ledgerRect.top;
    if (m >= f - t / 8 || y >= middle) {
        // With one line on each side, the distance from the heads to each stave decides, and a tie
        // goes to J.
        if (Q.ledgerCount == 1 && P.ledgerCount == 1) return Q.headsRect.top - X >= W - Q.headsRect.bottom;
        // Both divisors are at least 1 here, because a count of 1 on either side is handled before
        // them. Otherwise J wins when its lines stand closer together than those of N.
        if (Q.ledgerCount != 1)
            return P.ledgerCount == 1 ||
                   (l - f) / (Q.ledgerCount - 1) < (P.ledgerRect.bottom - m) / (P.ledgerCount - 1);
    }
    return false;
}

}  // namespace

void CLocContainer::RemoveStem(int stave, int stem) {
    CLocStemTable* table = StemTableAt(stave);
    // Thrown before anything is changed, so the beams and the table still agree.
    if (!table) throw new CLocExc_BadNumStave(stave);
    // The beams know stems by stave and number, so every removal has to go through here rather
    // than straight to the table.
    beams_.RemoveStem(stave, stem);
    table->RemoveStem(stem);
}

void CLocContainer::PostProcessStems() {
    // Counting stops at the first empty slot, so the steps below can use each table up to COUNT
    // without a null check.
    int count = 0;
    while (count < kMaxStaves && stemTables_[count]) ++count;

    // 1. stems without heads
    for (int k = 0; k < count; ++k) {
        CLocStemTable& table = *stemTables_[k];
        for (int i = 0; i < table.Count();) {
            bool removed = false;
            Guarded([&] {
                if (table.stems[i].noteCount <= 0) {
                    RemoveStem(k, i);
                    removed = true;
                }
            });
            if (!removed) ++i;
        }
    }
    SplitSharedStems(count);
    VoteOnFlags(count);
    SettleNeighbours(count);
    if (count > 1) SettleCopies(count);
    beams_.PostProcess();

    // 7. every stem finished or dropped
    for (int k = 0; k < count; ++k) {
        // This comes last because the earlier steps still change heads, flags and bounds. A
        // nonzero result from FinishStem means that the stem is to be dropped.
        CLocStemTable& table = *stemTables_[k];
        for (int i = 0; i < table.Count();) {
            bool removed = false;
            Guarded([&] {
                if (table.stems[i].FinishStem(table.Params())) {
                    RemoveStem(k, i);
                    removed = true;
                }
            });
            if (!removed) ++i;
        }
    }
}

void CLocContainer::SplitSharedStems(int count) {
    for (int k = 0; k < count; ++k) {
        CLocStemTable& table = *stemTables_[k];
        for (int i = 0; i < table.Count();) {
            bool split = false;
            Guarded([&] {
                // a full table keeps the stem whole with both voices
                if (table.Count() >= CLocStemTable::kStems || !table.stems[i].IsSharedStem(table.Params()))
                    return;
                // The split works on copies, so a failure inside it leaves the whole stem in the
                // table.
                CLocStem upper = table.stems[i];
                CLocStem lower;
                lower.Reset(this);
                upper.SplitSharedStem(lower);
                table.InsertStem(i + 1, lower);
                table.stems[i] = upper;
                beams_.ShiftStems(k, i, 1);
                split = true;
            });
            // Steps over the new lower stem as well, so that neither half is tested for another
            // split.
            i += split ? 2 : 1;
        }
    }
}

void CLocContainer::VoteOnFlags(int count) {
    int set = 0, clear = 0;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < stemTables_[k]->Count(); ++i) {
            const CLocStem& s = stemTables_[k]->stems[i];
            // Each flagged stem has one vote, however many flags it carries.
            if (s.flagCount > 0) (s.flagMarker ? set : clear) += 1;
        }
    if (set < 1 || clear < 1) return;
    // the smaller group loses its flags; on a tie the stems with the marker clear
    const bool setLoses = set < clear;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < stemTables_[k]->Count(); ++i) {
            CLocStem& s = stemTables_[k]->stems[i];
            // With 3 stems set and 7 clear, the 3 set ones lose their flags; stems without flags
            // are left alone.
            if (s.flagCount <= 0 || (s.flagMarker != 0) != setLoses) continue;
            s.flagCount = 0;
            s.flagRect = RECT{};
            // SettleNeighbours compares bounds next, so they must no longer be those of the
            // flagged stem.
            s.UpdateBounds(s.noteCount > 0);
        }
}

void CLocContainer::SettleNeighbours(int count) {
    for (int k = 0; k < count; ++k) {
        CLocStemTable& table = *stemTables_[k];
        const CStaveParams& params = table.Params();
        const int H = params.Height();
        for (int q = 0; q < table.Count();) {
            bool qRemoved = false;
            for (int r = q + 1; r < table.Count() && !qRemoved;) {
                bool rRemoved = false;
                Guarded([&] {
                    CLocStem& Q = table.stems[q];
                    CLocStem& R = table.stems[r];
                    // Skips this pair only, not the rest of the row. With H = 40 and Q starting at
                    // 300, an R ending before 260 is too far left to matter.
                    if (R.bounds.right < Q.bounds.left - H) return;
                    // Done before the overlap test, since ledger lines can explain a mark on a
                    // stem whose bounds do not touch.
                    DropTenutoUnderLines(Q, params, R, params);
                    if (!LocRectsMeet(Q.bounds, R.bounds)) return;
                    int out = 0;
                    // The three remedies are tried in turn and the first nonzero result ends the
                    // search. OUT then names the loser: nonzero for Q, zero for R.
                    int result = Q.CutByNeighbourAccidental(R, &out, params);
                    if (!result) result = Q.ResolveFlagOverlap(R, &out, params);
                    if (!result) result = Q.MergeWith(R, &out, params);
                    if (!result) {
                        // No remedy applied, so both stems stay and only their overlapping symbols
                        // are settled.
                        SuppressOverlappingSymbols(Q, R, params);
                        return;
                    }
                    RemoveStem(k, out ? q : r);
                    (out ? qRemoved : rRemoved) = true;
                });
                if (!rRemoved && !qRemoved) ++r;
            }
            if (!qRemoved) ++q;
        }
    }
}

void CLocContainer::SettleCopies(int count) {
    std::vector<const StaveRecord*> records(static_cast<std::size_t>(count), nullptr);
    // A stave that is not set up keeps a null entry, so that positions in RECORDS still match
    // table numbers.
    for (int s = 0; s < count; ++s)
        if (stemTables_[s]->Params().IsSetUp()) records[s] = stemTables_[s]->Params().stave;
    const StaveNeighbours links(records.data(), count);

    for (int J = 1; J < count; ++J) {
        CLocStemTable& lower = *stemTables_[J];
        const CStaveParams& pJ = lower.Params();
        for (int n : links.Partners(J)) {
            CLocStemTable& upper = *stemTables_[n];
            const CStaveParams& pN = upper.Params();
            if (!pJ.IsSetUp() || !pN.IsSetUp()) continue;

            // a stem both staves hold goes to one of them
            for (int qi = 0; qi < lower.Count();) {
                bool qRemoved = false;
                Guarded([&] {
                    CLocStem& Q = lower.stems[qi];
                    for (int pi = 0; pi < upper.Count(); ++pi) {
                        CLocStem& P = upper.stems[pi];
                        // Only a stem of the upper table marked as copied can be the double of Q,
                        // and the two stem rectangles must meet.
                        if (!P.copied || !LocRectsMeet(P.stem, Q.stem)) continue;
                        DropTenutoUnderLines(Q, pJ, P, pN);
                        if (LowerStaveKeeps(Q, P, pJ, pN)) {
                            // The heads are assigned while both stems still exist; the removal
                            // after it makes the reference to the loser unusable.
                            Q.AssignHeadStaves(P, pN, 1);
                            RemoveStem(n, pi);
                        } else {
                            P.AssignHeadStaves(Q, pJ, 0);
                            RemoveStem(J, qi);
                            qRemoved = true;
                        }
                        // One copy is settled for each Q. Going on would use a reference or an
                        // index that the removal has just made stale.
                        return;
                    }
                });
                if (!qRemoved) ++qi;
            }

            // what is left of the two staves must not overlap
            for (int qi = 0; qi < lower.Count();) {
                bool qRemoved = false;
                for (int pi = 0; pi < upper.Count() && !qRemoved;) {
                    bool pRemoved = false;
                    Guarded([&] {
                        CLocStem& Q = lower.stems[qi];
                        CLocStem& P = upper.stems[pi];
                        int out = 0;
                        // OUT nonzero drops Q from the lower stave, zero drops P from the upper
                        // one.
                        if (Q.CutByNeighbourAccidental(P, &out, pJ)) {
                            RemoveStem(out ? J : n, out ? qi : pi);
                            (out ? qRemoved : pRemoved) = true;
                        } else if (LocRectsMeet(Q.headsRect, P.headsRect) ||
                                   LocRectsMeet(Q.stem, P.headsRect) || LocRectsMeet(Q.headsRect, P.stem)) {
                            // When heads meet heads or the other's stem, the lower stave gives
                            // way. Two stems that merely touch each other are both kept.
                            RemoveStem(J, qi);
                            qRemoved = true;
                        }
                    });
                    if (!pRemoved && !qRemoved) ++pi;
                }
                if (!qRemoved) ++qi;
            }
        }
    }
}
