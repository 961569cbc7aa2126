// Beam records: the stems' beam lines joined into beams, stems a beam reaches added, secondary
// and nested lines folded in, one beam thickness for the page, the stems' ends moved onto their
// beams; at the page's end the beams with their stems into the score.
#include "recognition/locate/loc_mgr_beam.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/builder/score_builder.h"
#include "recognition/driver/rle_image.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/stems/stem_table.h"
#include "recognition/symbols/loc_exc.h"
#include "recognition/symbols/recognized_mask.h"

// ---------------------------------------------------------------- one record

CLocBeamPage::Slot CLocBeamPage::GetStem(int n) const {
    // The limit is stemCount, not the capacity, so unused slots cannot be read. The exception is a
    // heap pointer that the catcher deletes.
    if (n < 0 || n >= stemCount) throw new CLocExc_BadNumStem(n);
    return slots[n];
}

// Overwrites a slot already in use and never raises stemCount; AddStem is the way to grow the
// record.
void CLocBeamPage::SetStem(int n, int stave, int stem, int end) {
    if (n < 0 || n >= stemCount) throw new CLocExc_BadNumStem(n);
    slots[n] = Slot{stave, stem, end};
}

void CLocBeamPage::RemoveStem(int n) {
    if (n < 0 || n >= stemCount) throw new CLocExc_BadNumStem(n);
    // The later slots move down and keep their order. A loop that removes while walking must
    // therefore go backwards or stay on the same index.
    for (int k = n; k + 1 < stemCount; ++k) slots[k] = slots[k + 1];
    --stemCount;
    slots[stemCount] = Slot{};
}

// Returns 0 and changes nothing when the record is full. Duplicates are not checked here, so
// callers ask HoldsStem first where that matters.
int CLocBeamPage::AddStem(int stave, int stem, int end) {
    if (stemCount >= kStems) return 0;
    slots[stemCount++] = Slot{stave, stem, end};
    return 1;
}

bool CLocBeamPage::HasStem(int stave, int stem, int end) const {
    for (int k = 0; k < stemCount; ++k)
        if (slots[k].stave == stave && slots[k].stem == stem && slots[k].end == end) return true;
    return false;
}

// Ignores the end, so a stem held by its top also counts when its bottom is being considered.
// HasStem is the stricter test that compares the end too.
bool CLocBeamPage::HoldsStem(int stave, int stem) const {
    for (int k = 0; k < stemCount; ++k)
        if (slots[k].stave == stave && slots[k].stem == stem) return true;
    return false;
}

// A stem already held keeps the end stored here, even if OTHER has it with the other end.
void CLocBeamPage::AddStemsFrom(const CLocBeamPage& other) {
    for (int k = 0; k < other.stemCount; ++k)
        if (!HoldsStem(other.slots[k].stave, other.slots[k].stem))
            AddStem(other.slots[k].stave, other.slots[k].stem, other.slots[k].end);
}

// Orders by stave ascending and, within a stave, by stem index descending. MarkItems later
// reorders the same slots by left edge, so code must not count on this order after it has run.
void CLocBeamPage::SortStems() {
    auto before = [](const Slot& a, const Slot& b) {
        return a.stave < b.stave || (a.stave == b.stave && a.stem > b.stem);
    };
    for (int i = 0; i + 1 < stemCount; ++i) {
        int best = i;
        for (int j = i + 1; j < stemCount; ++j)
            if (before(slots[j], slots[best])) best = j;
        if (best != i) std::swap(slots[i], slots[best]);
    }
}

// Picks the stave with the most slots and the end used by at least half of them. On a tie the
// stave met first in slot order wins, and end 1 wins: ends 1, 0, 1, 0 give 2 * 2 >= 4, so 1, while
// 1, 0, 0 give 2 >= 3, so 0. An empty record throws.
int CLocBeamPage::GetMainStave(int* stave, int* end) const {
    if (stemCount <= 0) throw new CLocExc_NoStemsInBeam;
    int best = slots[0].stave, bestCount = 0, ones = 0;
    for (int k = 0; k < stemCount; ++k) {
        int n = 0;
        for (int j = 0; j < stemCount; ++j) n += slots[j].stave == slots[k].stave;
        if (n > bestCount) best = slots[k].stave, bestCount = n;
        ones += slots[k].end == 1;
    }
    *stave = best;
    *end = 2 * ones >= stemCount ? 1 : 0;
    return *end;
}

// Decides whether the beam, taken as the band from y to y + thickness at the stem's middle,
// belongs to this stem, and at which end (0 top, 1 bottom). The tests run from cheap to costly:
// horizontal distance, ink in a sideways gap, vertical position, then ink along the stem's missing
// rows. END can be written even when the result is false, so use it only on true.
bool CLocBeamPage::ReachesStem(const RECT& stemRect, int S, int* end, const CStaveParams& params) const {
    const TLocBeamLine& P = line;
    const int l = stemRect.left, t = stemRect.top, r = stemRect.right, b = stemRect.bottom;
    if (P.rightX + S < l || r < P.leftX - S) return false;
    const int y = P.YAt((l + r + 1) / 2);
    const int H = params.Height();
    // A twentieth of the stave height, rounded, but at least 4 pixels: 80 gives 4 and 120 gives 6.
    // Sideways gaps up to this size are accepted without looking for ink.
    const int F = std::max(4, (H + 10) / 20);
    const int th = P.thickness;
    // a gap between the stem and the line's end must be ink
    RECT gap{};
    bool testGap = false;
    if (r < P.leftX - F) {
        gap = RECT{r + 1, std::min(y, P.leftY), P.leftX - 1, std::max(y, P.leftY) + th};
        testGap = true;
    } else if (l > P.rightX + F) {
        gap = RECT{P.rightX + 1, std::min(y, P.rightY), l - 1, std::max(y, P.rightY) + th};
        testGap = true;
    }
    if (testGap) {
        // The corners are put in order before the rectangle is clamped and tested, because both
        // calls take an ordinary rectangle.
        if (gap.left > gap.right) std::swap(gap.left, gap.right);
        if (gap.top > gap.bottom) std::swap(gap.top, gap.bottom);
        params.ClampToStave(&gap);
        if (!P.IsRectInked(gap, params)) return false;
    }
    // which end of the stem the line meets
    const int half = (th + 1) / 2;
    // Stems shorter than the stave height get twice the tolerance on their inner side. A thickness
    // of 9 gives half = 5, and V = 10 for a short stem or 5 for a long one.
    const int V = b - t < H ? 2 * half : half;
    int found;
    // The top is tested first, so a very short stem whose two ends both lie near the beam is taken
    // as a top end.
    if (y - half <= t && t <= y + th + V) {
        found = 0;
    } else if (y - V <= b && b <= y + th + half) {
        found = 1;
    } else if (t < y && t < y + th && y < b && y + th < b) {
        // The beam crosses the stem away from both ends, and the shorter remaining part decides.
        // With t = 30, b = 100, y = 50 and th = 8, the upper part is 24 and the lower 46, so the
        // end is 0.
        found = th / 2 + y - t >= b - th / 2 - y ? 1 : 0;
    } else {
        // Here the stem stops short of the beam. More than one stave height between them rules the
        // pair out; otherwise the rows between them are checked for ink.
        if (y + H < t || b < y - H) return false;
        const int from = y < t ? y : b, to = y < t ? t : y;
        found = y < t ? 0 : 1;
        const int rows = to - from;
        int empty = 0;
        for (int row = from; row < to; ++row) {
            int x = l, e = l;
            bool ink = false;
            for (int c = l; c < r && !ink;) {
                x = e = c;
                if (P.owner->Image().FindRowRun(&x, &e, row) == 0) ink = true;
                // Without progress past the current column the walk would repeat for ever, so such
                // a row ends here as empty.
                if (e <= c) break;
                c = e;
            }
            if (!ink) ++empty;
        }
        // Up to a third of the rows between stem and beam may be blank, or V rows if that is more.
        // For 30 rows and V = 5 the limit is 10.
        if (empty > std::max(V, (rows + 2) / 3)) return false;
    }
    *end = found;
    // Where the beam's band and the stem's rectangle really overlap, the stem is accepted
    // whichever ends the record already uses.
    if (y <= b && t <= y + th && P.leftX <= r && l <= P.rightX) return true;
    int ends[2] = {0, 0};
    for (int k = 0; k < stemCount; ++k) ends[slots[k].end != 0] = 1;
    if (ends[0] && ends[1]) return true;
    // Without an overlap, the stem must meet the beam with an end the record already has. A record
    // whose stems all meet it with their tops refuses a bottom, and an empty record refuses both.
    return ends[found] && !ends[1 - found];
}

// ---------------------------------------------------------------- the manager

CLocStem& CLocMgrBeam::StemOf(const CLocBeamPage::Slot& slot) const {
    return container_->GetStem(slot.stave, slot.stem);
}

// A stave without a stem table throws, which is why the passes below wrap this call in handlers
// that skip one record or stem.
CStaveParams& CLocMgrBeam::ParamsOf(int stave) const {
    CLocStemTable* table = container_->StemTableAt(stave);
    if (!table) throw new CLocExc_BadNumStave(stave);
    return table->Params();
}

int CLocMgrBeam::PageWidth() const { return container_->Rle()->Page().width; }

// Moves one record to its place by left edge, assuming the others are in order, and returns its
// new index. The scans over beams_ break off early on this order. Records are swapped by value, so
// references into beams_ do not follow a record.
int CLocMgrBeam::Reposition(int n) {
    while (n > 0 && beams_[n - 1].line.leftX > beams_[n].line.leftX) {
        std::swap(beams_[n - 1], beams_[n]);
        --n;
    }
    while (n + 1 < static_cast<int>(beams_.size()) && beams_[n + 1].line.leftX < beams_[n].line.leftX) {
        std::swap(beams_[n + 1], beams_[n]);
        ++n;
    }
    return n;
}

// The order of the passes matters. Crossing stems must be added after the snapshot of initialCount
// that RemoveShortAndNested reads, and lines are merged before they are trimmed to their stems.
// The thickness is unified before the stems are corrected and attached, because those two passes
// work from the stave parameters it sets.
void CLocMgrBeam::CollectBeams() {
    beams_.clear();
    AddStemBeamLines();
    if (beams_.empty()) return;
    AddCrossingStems();
    MergeLines();
    TrimToStems();
    RemoveShortAndNested();
    UnifyBeamThickness();
    NotifyStems();
    AttachStems();
}

void CLocMgrBeam::AddStemBeamLines() {
    const int width = PageWidth();
    for (int s = 0; s < CLocContainer::kMaxStaves; ++s) {
        CLocStemTable* table = container_->StemTableAt(s);
        if (!table) continue;
        CStaveParams& params = table->Params();
        for (int i = 0; i < table->Count(); ++i) {
            // The handlers sit inside the stem loop, so an exception costs only the rest of this
            // stem and the page's other stems are still collected.
            try {
                CLocStem& stem = table->GetStem(i);
                for (int end = 0; end < 2; ++end) {
                    const TLocBeamLine& L = stem.lines[end];
                    if (!L.present) continue;
                    const int T = params.Height() / 6;
                    // The furthest left edge worth trying, kept on the page. With a height of 60,
                    // a line ending at 200 and a stem ending at 204, it is 204 + 10 = 214. Since
                    // beams_ is ordered by left edge, the loop can stop at the first record beyond
                    // it.
                    const int limit = std::min(std::max<int>(L.rightX, stem.stem.right) + T, width - 1);
                    bool joined = false;
                    for (int k = 0; k < static_cast<int>(beams_.size()) && beams_[k].line.leftX <= limit;
                         ++k) {
                        // The stem is already here through its other end. The search stops and the
                        // line gets a record of its own, so the two ends of a stem are not put
                        // into one record.
                        if (beams_[k].HoldsStem(s, i)) break;
                        if (beams_[k].line.TryMerge(L, T, params) && beams_[k].AddStem(s, i, end)) {
                            // The merged line may have a new left edge, so the record is moved at
                            // once to keep the order the next search depends on.
                            Reposition(k);
                            joined = true;
                            break;
                        }
                    }
                    if (!joined) {
                        CLocBeamPage record;
                        record.line = L;
                        record.AddStem(s, i, end);
                        beams_.push_back(record);
                        Reposition(static_cast<int>(beams_.size()) - 1);
                    }
                }
            } catch (CLocExc* e) {
                delete e;
            } catch (CLocExc_BadNum* e) {
                delete e;
            }
        }
    }
}

void CLocMgrBeam::AddCrossingStems() {
    // Remembers how many stems brought a line of their own, before stems that merely touch the
    // beam are added. RemoveShortAndNested asks for less length when this is 2 or more.
    for (CLocBeamPage& record : beams_) record.initialCount = record.stemCount;
    for (int s = 0; s < CLocContainer::kMaxStaves; ++s) {
        CLocStemTable* table = container_->StemTableAt(s);
        if (!table) continue;
        CStaveParams& params = table->Params();
        const int S = params.Height() / 4;
        for (int i = 0; i < table->Count(); ++i) {
            try {
                const RECT r = table->GetStem(i).stem;
                for (CLocBeamPage& record : beams_) {
                    // Adding stems does not move a line, so beams_ stays ordered and every later
                    // record starts even further right.
                    if (record.line.leftX > r.right + S) break;
                    if (record.HoldsStem(s, i)) continue;
                    int end = 0;
                    if (record.ReachesStem(r, S, &end, params)) record.AddStem(s, i, end);
                }
            } catch (CLocExc* e) {
                delete e;
            } catch (CLocExc_BadNum* e) {
                delete e;
            }
        }
    }
}

// True when R is a further line of the same beam: inside P horizontally, both ends within the two
// thicknesses added together of P's line, and at least one of P's stems beside or across it. For
// two lines of thickness 8 the distance allowed is 16.
bool CLocMgrBeam::IsSecondaryLine(const CLocBeamPage& p, const CLocBeamPage& r) const {
    const TLocBeamLine &P = p.line, &R = r.line;
    if (R.leftX < P.leftX || R.rightX > P.rightX || r.stemCount < 1) return false;
    const int Z = P.thickness + R.thickness;
    // A cheap comparison of the vertical ranges that throws out distant lines before the distances
    // are computed.
    if (!(std::max(R.leftY, R.rightY) + Z >= std::min(P.leftY, P.rightY) &&
          std::max(P.leftY, P.rightY) + Z >= std::min(R.leftY, R.rightY)))
        return false;
    const POINT a{P.leftX, P.leftY};
    if (LineDistance(POINT{R.leftX, R.leftY}, a, P.slope) > Z ||
        LineDistance(POINT{R.rightX, R.rightY}, a, P.slope) > Z)
        return false;
    // R has at least one stem by the first test, so slot 0 is valid. ParamsOf and StemOf can
    // throw; MergeLines catches that and treats the pair as separate.
    const int G = (ParamsOf(r.slots[0].stave).Height() + 2) / 4;
    for (int k = 0; k < p.stemCount; ++k) {
        const RECT& stem = StemOf(p.slots[k]).stem;
        if (stem.left < R.rightX + G && stem.right > R.leftX - G) return true;
    }
    return false;
}

void CLocMgrBeam::MergeLines() {
    for (int i = 0; i < static_cast<int>(beams_.size()); ++i) {
        bool again = true;
        // After each merge the scan starts again from i + 1, because the line may now reach
        // records that were too far away before. It ends when a whole scan merges nothing.
        while (again) {
            again = false;
            // One and a half thicknesses, rounded: 8 gives 12. It is worked out again on each scan
            // since a merge may change the line.
            const int U = (3 * beams_[i].line.thickness + 1) / 2;
            for (int j = i + 1;
                 j < static_cast<int>(beams_.size()) && beams_[j].line.leftX < beams_[i].line.rightX + U;
                 ++j) {
                bool merge = false;
                try {
                    CLocBeamPage& P = beams_[i];
                    const CStaveParams& params = ParamsOf(P.stemCount > 0 ? P.slots[0].stave : 0);
                    merge = P.line.TryMerge(beams_[j].line, U, params) || IsSecondaryLine(P, beams_[j]);
                } catch (CLocExc* e) {
                    delete e;
                } catch (CLocExc_BadNum* e) {
                    delete e;
                }
                if (!merge) continue;
                // The stems are copied before the erase, which destroys record j. Because j is
                // greater than i, index i still names the same record afterwards.
                beams_[i].AddStemsFrom(beams_[j]);
                Erase(j);
                again = true;
                break;
            }
        }
    }
}

void CLocMgrBeam::TrimToStems() {
    for (CLocBeamPage& record : beams_) {
        if (record.stemCount <= 0) continue;
        try {
            // Starts from the opposite ends so that the stems alone set the range, then clamps it
            // to the old line, so the line can only shrink. A line from 100 to 300 with stems
            // spanning 120 to 310 becomes 120 to 300.
            int left = record.line.rightX, right = record.line.leftX;
            for (int k = 0; k < record.stemCount; ++k) {
                const RECT& r = StemOf(record.slots[k]).stem;
                left = std::min<int>(left, r.left);
                right = std::max<int>(right, r.right);
            }
            left = std::max(left, record.line.leftX);
            right = std::min(right, record.line.rightX);
            if (left != record.line.leftX || right != record.line.rightX) record.line.SetExtent(left, right);
        } catch (CLocExc* e) {
            delete e;
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
    }
    // Trimming moves left edges, and the next pass again breaks off early by left edge, so the
    // order is restored here.
    std::stable_sort(beams_.begin(), beams_.end(), [](const CLocBeamPage& a, const CLocBeamPage& b) {
        return a.line.leftX < b.line.leftX;
    });
}

// The counterpart of TrimToStems: the extent only grows, until it covers every stem's rectangle.
// Stem lookups can throw, so the caller must catch.
void CLocMgrBeam::ExtendToStems(CLocBeamPage& record) const {
    if (record.stemCount < 2) return;
    int left = record.line.leftX, right = record.line.rightX;
    for (int k = 0; k < record.stemCount; ++k) {
        const RECT& r = StemOf(record.slots[k]).stem;
        left = std::min<int>(left, r.left);
        right = std::max<int>(right, r.right);
    }
    if (left != record.line.leftX || right != record.line.rightX) record.line.SetExtent(left, right);
}

void CLocMgrBeam::RemoveShortAndNested() {
    // Runs backwards so that erasing record i does not shift the ones still to be examined.
    for (int i = static_cast<int>(beams_.size()) - 1; i >= 0; --i) {
        const CLocBeamPage& record = beams_[i];
        // If the stave has no table the height stays 0, and then only the stem count or a length
        // of 0 or less removes the record.
        int H = 0;
        try {
            H = ParamsOf(record.stemCount > 0 ? record.slots[0].stave : 0).Height();
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
        const int length = record.line.rightX - record.line.leftX;
        // A beam with fewer than two stems of its own needs half a stave height, others a third:
        // for 60 that is 30 or 20 pixels. Merging does not raise initialCount, so it still counts
        // only the stems this record had at the snapshot.
        const int need = record.initialCount < 2 ? (H + 1) / 2 : (H + 2) / 3;
        if (record.stemCount <= 1 || length <= need) Erase(i);
    }
    for (int i = 0; i < static_cast<int>(beams_.size()); ++i) {
        for (int j = i + 1; j < static_cast<int>(beams_.size());) {
            CLocBeamPage& P = beams_[i];
            CLocBeamPage& Q = beams_[j];
            // Records are ordered by left edge, so once Q starts two thicknesses or more beyond
            // P's right end the search for P is over.
            if (!(Q.line.leftX - 2 * Q.line.thickness < P.line.rightX)) break;
            // Two records are nested only if some stem meets both with the same end; a stem
            // joining one beam at its top and another at its bottom does not link them.
            bool shared = false;
            for (int k = 0; k < P.stemCount && !shared; ++k)
                shared = Q.HasStem(P.slots[k].stave, P.slots[k].stem, P.slots[k].end);
            if (!shared) {
                ++j;
                continue;
            }
            bool anyBottom = false;
            for (int k = 0; k < P.stemCount; ++k) anyBottom |= P.slots[k].end == 1;
            for (int k = 0; k < Q.stemCount; ++k) anyBottom |= Q.slots[k].end == 1;
            // Q's line is carried to P's left edge so that both heights are compared at one x.
            // With Q starting at (120, 50), slope 0.5 and P starting at x = 100, y is 40.
            const int y = Q.line.leftY + RoundHalfUp((P.line.leftX - Q.line.leftX) * Q.line.slope);
            // The inner line lies nearer the middle of the stems. When any slot uses a bottom end
            // that is the higher line, with the smaller y; otherwise it is the lower one.
            const bool pInner = anyBottom ? P.line.leftY < y : P.line.leftY > y;
            CLocBeamPage& inner = pInner ? P : Q;
            CLocBeamPage& outer = pInner ? Q : P;
            bool allShared = true;
            for (int k = 0; k < inner.stemCount && allShared; ++k)
                allShared = outer.HoldsStem(inner.slots[k].stave, inner.slots[k].stem);
            // If the outer beam already holds all the inner one's stems, the inner record is
            // simply dropped. If not, the outer takes over the missing stems, blends in the slope
            // and is stretched to cover them.
            if (!allShared) {
                outer.line.BlendSlope(inner.line);
                outer.AddStemsFrom(inner);
                try {
                    ExtendToStems(outer);
                } catch (CLocExc_BadNum* e) {
                    delete e;
                } catch (CLocExc* e) {
                    delete e;
                }
            }
            if (pInner) {
                // P and Q are references into beams_ and must not be used after this erase.
                Erase(i);
                j = i + 1;  // the record now at P's place is examined from its first follower
                if (i >= static_cast<int>(beams_.size())) break;
            } else {
                Erase(j);
            }
        }
    }
}

void CLocMgrBeam::UnifyBeamThickness() {
    std::vector<CStaveParams*> staves;
    for (int s = 0; s < CLocContainer::kMaxStaves; ++s)
        if (CLocStemTable* table = container_->StemTableAt(s)) staves.push_back(&table->Params());
    if (staves.empty()) return;
    // Every stave is compared with the first, in both directions, and one misfit leaves all
    // thicknesses as they are. For a first height of 60, heights from 52 to 69 pass.
    const int a = staves[0]->Height();
    for (const CStaveParams* p : staves) {
        const int h = p->Height();
        if (!((5 * a + 3) / 6 < h && h < (7 * a + 3) / 6 && (5 * h + 3) / 6 < a && a < (7 * h + 3) / 6))
            return;
    }
    int n = 0, sum = 0;
    for (const CStaveParams* p : staves)
        if (p->beam.count >= 2) ++n, sum += p->BeamThickness();
    if (n == 0) return;
    // Adding n / 2 first rounds to the nearest whole: two staves with a sum of 15 give (1 + 15) /
    // 2 = 8.
    const int mean = (n / 2 + sum) / n;
    for (CStaveParams* p : staves) p->SetTrackValue(mean);
}

void CLocMgrBeam::NotifyStems() {
    for (CLocBeamPage& record : beams_)
        for (int k = 0; k < record.stemCount; ++k) {
            try {
                StemOf(record.slots[k])
                    .CorrectBeamLines(ParamsOf(record.slots[k].stave), record.slots[k].end);
            } catch (CLocExc* e) {
                delete e;
            } catch (CLocExc_BadNum* e) {
                delete e;
            }
        }
}

// Gives each stem its beam's height, extent and slope, and drops the stems that refuse. Slots are
// sorted and the slope is taken from the line's ends first, because YAt is asked for each stem
// after that.
void CLocMgrBeam::AttachStems() {
    for (int i = 0; i < static_cast<int>(beams_.size());) {
        CLocBeamPage& record = beams_[i];
        record.SortStems();
        record.line.SlopeFromEnds();
        for (int k = 0; k < record.stemCount;) {
            bool attached = false;
            try {
                CLocStem& stem = StemOf(record.slots[k]);
                const int y = record.line.YAt((stem.stem.left + stem.stem.right) / 2);
                // The line's own thickness weighs one third and the stave's common value two
                // thirds: 10 and 7 give (10 + 14 + 1) / 3 = 8.
                const int d =
                    (record.line.thickness + 2 * ParamsOf(record.slots[k].stave).BeamThickness() + 1) / 3;
                attached = stem.AttachBeam(y, record.line.leftX, record.line.rightX, d, record.line.slope,
                                           record.slots[k].end) != 0;
            } catch (CLocExc* e) {
                delete e;
            } catch (CLocExc_BadNum* e) {
                delete e;
            }
            // A refusal and an exception both leave the flag false. RemoveStem moves the next slot
            // into place k, so k advances only when the stem stays.
            if (attached)
                ++k;
            else
                record.RemoveStem(k);
        }
        if (record.stemCount == 0)
            Erase(i);
        else
            ++i;
    }
}

// Has the stems that meet the beam with the minority end measure their beam lines again for the
// main end. The slots themselves keep their own end. GetMainStave throws for an empty record,
// which is then skipped.
void CLocMgrBeam::PostProcess() {
    for (CLocBeamPage& record : beams_) {
        try {
            int stave, end;
            record.GetMainStave(&stave, &end);
            for (int k = 0; k < record.stemCount; ++k)
                if (record.slots[k].end != end)
                    StemOf(record.slots[k]).RemeasureBeamLines(end, ParamsOf(record.slots[k].stave));
        } catch (CLocExc* e) {
            delete e;
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
    }
}

// Follows the removal of a stem from a stave's table, where later indices drop by one. After
// removing stem 3, slots for 3 go, 5 becomes 4 and 2 stays. A record left with one stem is kept
// here; EmitAll is what discards it.
void CLocMgrBeam::RemoveStem(int stave, int stem) {
    for (int i = static_cast<int>(beams_.size()) - 1; i >= 0; --i) {
        CLocBeamPage& record = beams_[i];
        // Walks the slots backwards because RemoveStem shifts the later ones down.
        for (int k = record.stemCount - 1; k >= 0; --k) {
            if (record.slots[k].stave != stave) continue;
            if (record.slots[k].stem == stem)
                record.RemoveStem(k);
            else if (record.slots[k].stem > stem)
                --record.slots[k].stem;
        }
        if (record.stemCount == 0) Erase(i);
    }
}

// Follows an index being inserted in the stave's table at STEM. With SPLIT 0, every slot from STEM
// on moves up. Otherwise a slot for STEM itself moves only if it uses end 1: for stem 4, its end 0
// stays at 4, its end 1 goes to 5, and 6 becomes 7.
void CLocMgrBeam::ShiftStems(int stave, int stem, int split) {
    for (CLocBeamPage& record : beams_)
        for (int k = 0; k < record.stemCount; ++k) {
            CLocBeamPage::Slot& s = record.slots[k];
            if (s.stave != stave) continue;
            if (s.stem > stem || (s.stem == stem && (split == 0 || s.end == 1))) ++s.stem;
        }
}

void CLocMgrBeam::EmitAll(CScoreBuilder& builder, int slot) {
    for (int i = 0; i < static_cast<int>(beams_.size());) {
        CLocBeamPage& record = beams_[i];
        bool keep = true;
        try {
            int main, end;
            record.GetMainStave(&main, &end);
            // a bar that cannot be found skips this beam only
            if (!builder.SeekMeasure(slot, main)) {
                ++i;
                continue;
            }
            // Stems with nothing in either of their counts are dropped before the size test, so
            // they cannot keep a beam alive. The backward walk suits the shifting in RemoveStem.
            for (int k = record.stemCount - 1; k >= 0; --k) {
                const CLocStem& stem = StemOf(record.slots[k]);
                if (!stem.counts[0].Any() && !stem.counts[1].Any()) record.RemoveStem(k);
            }
            if (record.stemCount >= 2) {
                CBeamChunkData* data = builder.AddBeam(slot, record.line.leftY, record.line.rightY);
                // Set before the stems are emitted, since each EmitStem call receives this line
                // and so can reach the score's beam through it.
                record.line.beamData = data;
                for (int k = 0; k < record.stemCount; ++k) {
                    const CLocBeamPage::Slot& s = record.slots[k];
                    // The stave is passed relative to the main stave that the cursor was moved to.
                    // Index i stays right for this record after the pass, because later erasures
                    // only touch greater indices.
                    StemOf(s).EmitStem(builder, slot, 0, s.stave - main, i, end, s.end, &record.line);
                }
            } else {
                // A beam with fewer than two stems is not emitted. The remaining stem's beam lines
                // are cleared first, then the record is erased below.
                for (int k = 0; k < record.stemCount; ++k)
                    StemOf(record.slots[k]).ClearBeamLines(record.slots[k].end);
                keep = false;
            }
        } catch (CLocExc* e) {
            delete e;
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
        // An exception leaves keep true, so a beam that failed midway stays in the list and the
        // loop moves on.
        if (keep)
            ++i;
        else
            Erase(i);
    }
}

void CLocMgrBeam::MarkItems(CRecognizedMask& mask) {
    for (CLocBeamPage& record : beams_) {
        if (record.stemCount <= 0) continue;
        try {
            // by the stems' left edges
            for (int i = 0; i + 1 < record.stemCount; ++i) {
                int best = i;
                for (int j = i + 1; j < record.stemCount; ++j)
                    if (StemOf(record.slots[j]).stem.left < StemOf(record.slots[best]).stem.left) best = j;
                if (best != i) std::swap(record.slots[i], record.slots[best]);
            }
            // The second to last stem supplies the stave parameters: slot 1 of three stems, slot 0
            // of one or two.
            const int named = std::max(0, record.stemCount - 2);
            // A third of the beam thickness is added above and below the marked band, so a
            // thickness of 8 gives 2 extra pixels on each side.
            const int d = ParamsOf(record.slots[named].stave).BeamThickness() / 3;
            // The page is marked piece by piece between neighbouring stems, which needs the
            // left-to-right order made above. If either stem has no extent to give, only that
            // piece is left out, and a single stem marks nothing.
            for (int k = 0; k + 1 < record.stemCount; ++k) {
                const CLocBeamPage::Slot &a = record.slots[k], &b = record.slots[k + 1];
                int x0, t0, b0, x1, t1, b1;
                if (!StemOf(a).GetBeamLineExtent(a.end, 1, &x0, &t0, &b0)) continue;
                if (!StemOf(b).GetBeamLineExtent(b.end, 0, &x1, &t1, &b1)) continue;
                mask.MarkBetween(x0, t0 - d, b0 + d, x1, t1 - d, b1 + d);
            }
        } catch (CLocExc* e) {
            delete e;
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
    }
}

int CLocMgrBeam::GetBeamStemCount(int n) const {
    return n < 0 || n >= GetBeamCount() ? -1 : beams_[n].stemCount;
}

// Returns -1 for a bad index and leaves END untouched. A record without stems makes GetMainStave
// throw instead.
int CLocMgrBeam::GetBeamMainStave(int n, int* end) const {
    if (n < 0 || n >= GetBeamCount()) return -1;
    int stave;
    beams_[n].GetMainStave(&stave, end);
    return stave;
}

// Returns 0 on success. A bad index gives -1 and leaves POINT as it was; GetBeamEnd follows the
// same rule.
int CLocMgrBeam::GetBeamStart(int n, POINT* point) const {
    if (n < 0 || n >= GetBeamCount()) return -1;
    *point = POINT{beams_[n].line.leftX, beams_[n].line.leftY};
    return 0;
}

int CLocMgrBeam::GetBeamEnd(int n, POINT* point) const {
    if (n < 0 || n >= GetBeamCount()) return -1;
    *point = POINT{beams_[n].line.rightX, beams_[n].line.rightY};
    return 0;
}

CStaveParams& CLocMgrBeam::GetBeamStaveParams(int n) {
    // Unlike the getters above, a bad index throws std::out_of_range here, because a reference
    // cannot signal failure. A record without stems falls back to stave 0.
    const CLocBeamPage& record = beams_.at(static_cast<std::size_t>(n));
    return ParamsOf(record.stemCount > 0 ? record.slots[0].stave : 0);
}

bool CLocMgrBeam::FindBeamAt(RECT* rect) const {
    for (const CLocBeamPage& record : beams_) {
        const TLocBeamLine& l = record.line;
        // The depth covers all stacked lines, counting at least one line of one pixel. For ends at
        // y = 40 and 46, thickness 5 and two lines, the box runs from 40 to 56.
        const int depth = std::max(1, l.thickness) * std::max(1, l.lineCount);
        const RECT box{l.leftX, std::min(l.leftY, l.rightY), l.rightX, std::max(l.leftY, l.rightY) + depth};
        // Touching edges count as a hit. The first hit in list order wins, and RECT is overwritten
        // only then.
        if (rect->left <= box.right && box.left <= rect->right && rect->top <= box.bottom &&
            box.top <= rect->bottom) {
            *rect = box;
            return true;
        }
    }
    return false;
}
