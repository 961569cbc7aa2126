// The marks of a chord: augmentation dots right of its heads (counted per head, then voted for
// the chord) and the articulations above and below it, each found by the page recogniser's mark
// tests and kept as a bit with its rectangle.
#include <algorithm>
#include <cmath>

#include "operations/properties.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/symbols/loc_exc.h"

namespace {

Rect16 ToRect16(const RECT& r) {
    Rect16 out;
    MakeRect16(&out, r.left, r.top, r.right, r.bottom);
    return out;
}

RECT ToRect(const Rect16& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

bool Meets(const RECT& a, const RECT& b) {
    return !IsEmptyLocRect(a) && !IsEmptyLocRect(b) && a.left < b.right && b.left < a.right &&
           a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// Walks the heads in sorted order and sets only their own dotCount and dotsRect. The chord's
// dotCount and dotsRight are left alone; RecountDots derives them and has to run afterwards.
void CLocStem::FindDots(CStaveParams& params, const RECT* pass) {
    if (noteCount <= 0 || !owner) return;
    const CPageRecognizer& page = owner->Page();
    const int d = filled ? params.FilledWidth() : params.HollowWidth();
    const int small = d / 5;
    const int big = 3 * d / 5 + 1;
    const int spacing = params.stave ? params.stave->spacing : 0;
    // No search window reaches above this row. It starts one space over the heads and moves down
    // to the bottom of the last dots found, so one dot is not counted for two heads.
    int limit = headsRect.top - spacing;
    try {
        for (int k = 0; k < noteCount && order[k]; ++k) {
            CLocNote& note = *order[k];
            note.dotCount = 0;
            note.dotsRect = RECT{};
            const RECT& head = note.head;
            const int half = (head.bottom - head.top) / 2;
            int top = head.top, bottom = head.bottom;
            if (note.step % 2 == 0) {
                // on a line the dot sits in a space beside it
                top -= half;
                bottom += half;
            } else {
                // Inside the stave the rows of a head in a space are enough. From the top space
                // (135) up, and from 127 down, the window also opens by half a head away from the
                // stave.
                if (note.step > 134) top -= half;
                if (note.step < 128) bottom += half;
            }
            top = std::max(top, limit);
            bottom = std::max(bottom, limit);
            if (top >= bottom) continue;
            // Starts right of the whole chord, not of this head, so a head displaced to the right
            // is not searched as a dot.
            int x = headsRect.right + d / 5;
            std::int16_t* rows = params.GetTrackBuffer(4);
            std::int16_t* columns = params.GetTrackBuffer(5);
            for (int n = 0; n < 3; ++n) {
                Rect16 window, dot;
                MakeRect16(&window, x, top, x + 3 * d / 2, bottom);
                int found = page.FindDot(window, rows, columns, small, big, small, &dot);
                // A dot that meets PASS is stepped over: the window is cut to the rows below it
                // and searched again.
                while (found && pass && Meets(ToRect(dot), *pass) && dot.bottom < window.bottom) {
                    window.top = dot.bottom;
                    found = page.FindDot(window, rows, columns, small, big, small, &dot);
                }
                if (!found) break;
                ++note.dotCount;
                UniteLocRect(&note.dotsRect, ToRect(dot));
                x = dot.right + 1;
            }
            if (note.dotCount > 0) limit = note.dotsRect.bottom;
        }
    } catch (CLocExc* e) {
        delete e;  // what was found stays
    }
}

// Counts 1, 1, 0 give the chord one dot; 1, 0 is a tie and gives none. dotsRight is 0 for a chord
// without dots.
void CLocStem::RecountDots() {
    int tally[4] = {};
    for (int i = 0; i < noteCount; ++i) ++tally[std::clamp<int>(notes[i].dotCount, 0, 3)];
    // the most frequent count; on a tie the smaller one
    int best = 0;
    for (int c = 1; c < 4; ++c)
        if (tally[c] > tally[best]) best = c;
    dotCount = best;
    dotsRight = 0;
    if (best == 0) return;
    dotsRight = headsRect.right;
    // Heads that disagree with the vote do not push dotsRight out.
    for (int i = 0; i < noteCount; ++i)
        if (notes[i].dotCount == best) dotsRight = std::max<int>(dotsRight, notes[i].dotsRect.right);
    bounds.right = std::max<LONG>(bounds.right, dotsRight);
}

int CLocStem::RemoveDotsUnder(const RECT& rect) {
    bool changed = false;
    for (int i = 0; i < noteCount; ++i) {
        CLocNote& note = notes[i];
        if (note.dotCount <= 0 || !Meets(note.dotsRect, rect)) continue;
        const RECT& dots = note.dotsRect;
        const int overlapLeft = std::max(dots.left, rect.left),
                  overlapRight = std::min(dots.right, rect.right);
        const int width = dots.right - dots.left, height = dots.bottom - dots.top;
        // A single dot goes at any contact. A row of dots goes whole only when more than three
        // quarters of its width is covered: of 32 pixels, 25 remove it, while 24 leave it to be
        // cut below.
        if (note.dotCount == 1 || 4 * (overlapRight - overlapLeft) > 3 * width) {
            note.dotCount = 0;
            note.dotsRect = RECT{};
            changed = true;
            continue;
        }
        // the larger part the rectangle leaves uncovered, its dots counted again from its size
        RECT part = dots;
        if (overlapLeft - dots.left >= dots.right - overlapRight)
            part.right = overlapLeft;
        else
            part.left = overlapRight;
        const int partWidth = std::max<int>(0, part.right - part.left);
        // The unit is half the height: a dot takes two units and the gap after it one, hence the
        // division by three, rounded up. Dots 32 wide and 8 high, covered from 24 on, keep 24: (24
        // + 2) / 4 = 6 units, (6 + 2) / 3 = 2 dots.
        const int count = ((partWidth + height / 4) / std::max(1, (height + 1) / 2) + 2) / 3;
        if (count < note.dotCount) {
            note.dotCount = count;
            note.dotsRect = count > 0 ? part : RECT{};
            changed = true;
        }
    }
    if (changed) RecountDots();
    return changed ? 1 : 0;
}

// A bit's number is also its index in articulations: 0 and 1 bowing, 2 and 3 fermata, 4 and 5
// accent, 6 and 7 strong accent, 8 and 9 tenuto, 10 and 11 staccato. Old results are cleared even
// when nothing can be searched.
int CLocStem::FindArticulations(CStaveParams& params) {
    articulationBits = 0;
    for (RECT& r : articulations) r = RECT{};
    if (!owner || !params.stave || noteCount <= 0) return 0;
    const CPageRecognizer& page = owner->Page();
    RECT chord = headsRect;
    UniteLocRect(&chord, stem);
    const Rect16 area = ToRect16(chord);
    // the stave's outer lines at the chord's centre
    const StaveRecord& record = *params.stave;
    const int centre = (chord.left + chord.right) / 2;
    // Adding a half before the floor rounds to the nearest row on both sides of zero: 2.6 gives 3
    // and -2.6 gives -3, where a plain cast would give -2.
    const int topLine =
        record.columns[0].y[0] + static_cast<int>(std::floor(params.slope * (centre - record.startX) + 0.5));
    const int bottomLine = topLine + params.Height();
    const int b = record.columnThreshold;
    const int w = params.FilledWidth();
    std::int16_t* rows = params.GetTrackBuffer(4);
    std::int16_t* columns = params.GetTrackBuffer(5);

    // each test's bits (the first of a pair above the chord, the second below) with its two
    // rectangles
    auto keep = [&](int bits, int first, const Rect16& above, const Rect16& below) {
        // The bits arrive already in place and are merged unshifted. The rectangles come by
        // reference, so they are read after the test has run.
        articulationBits |= bits;
        if (bits & (1 << first)) articulations[first] = ToRect(above);
        if (bits & (1 << (first + 1))) articulations[first + 1] = ToRect(below);
    };
    Rect16 above{}, below{};
    keep(page.TestFermataMarks(area, b, w, topLine, bottomLine, rows, columns, &above, &below), 2, above,
         below);
    if (ly::ProgramSettingBoolOr(kBowingsSetting, false))
        keep(page.TestBowingMarks(area, b, w, topLine, bottomLine, rows, columns, &above, &below), 0, above,
             below);
    keep(page.TestAccentMarks(area, b, w, topLine, bottomLine, rows, columns, &above, &below), 4, above,
         below);
    keep(page.TestStrongAccentMarks(area, b, w, topLine, bottomLine, rows, columns, &above, &below), 6, above,
         below);
    keep(page.TestTenutoMarks(area, b, w, topLine, bottomLine, rows, columns, &above, &below), 8, above,
         below);
    // a fermata's dot is no staccato
    if (!(articulationBits & 0xC))
        keep(page.TestStaccatoMarks(area, b, rows, columns, &above, &below), 10, above, below);
    return articulationBits != 0 ? 1 : 0;
}

// RECT is stretched up and down by a tenth of the stave's height, rounded (80 gives 8), but not
// sideways. Bit and rectangle are cleared together.
int CLocStem::DropTenutoUnder(const RECT& rect, const CStaveParams& params) {
    const int grow = (params.Height() + 5) / 10;
    const RECT line{rect.left, rect.top - grow, rect.right, rect.bottom + grow};
    int dropped = 0;
    for (int bit : {8, 9})
        if ((articulationBits & (1 << bit)) && Meets(articulations[bit], line)) {
            articulationBits &= ~(1 << bit);
            articulations[bit] = RECT{};
            dropped = 1;
        }
    return dropped;
}
