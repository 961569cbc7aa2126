// Stems, note heads, rests and what is attached to them (accidentals, dots, articulations,
// ornaments, tremolos, grace notes, ties, beams, tuplets, glissandi, arpeggios), and the
// spanning symbols of a staff (slurs, trills, hairpins, octave lines). Every chunk goes into the
// current staff list in the order written; a reader attaches it to the note, stem or time slice
// written before it.
#include <cstdlib>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "interchange/niff/emf_fin.h"
#include "interchange/niff/finscore.h"
#include "interchange/niff/niff_types.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/dynamics_lines.h"
#include "symbols/glissando.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/octave_line.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/spans.h"
#include "symbols/stem.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"

using namespace niff;

namespace {

// Writes each chord as a stem followed by its heads and attachments, and each spanning symbol as
// chunks joined by a common id. BuildStem sets currentStem_ and the stem's end point, which heads,
// beams and slurs read, so it must run before them. It also writes the slurs and trills that were
// waiting for a stem. The start of a span stores a new id in a map under the object's key, and the
// end takes it out again. Grace groups need OpenGraceGroup first, since its scale and offset
// replace the clock for their stems.
constexpr int kAbove = 1;
constexpr int kBelow = 2;
constexpr std::uint32_t kAnchorAccidental = MakeTypeTag("acdl");
constexpr std::uint32_t kAnchorParenthesis = MakeTypeTag("pren");
constexpr std::uint32_t kAnchorDot = MakeTypeTag("augd");
constexpr std::uint32_t kAnchorGlissando = MakeTypeTag("glis");
constexpr std::uint32_t kAnchorOrnament = MakeTypeTag("ornm");
constexpr std::uint32_t kTrillMark = 7;
constexpr std::uint32_t kTrillLine = 10;
// Tuplets are put above only when strictly higher than this step, and trills below only when
// strictly lower. At step 6 itself a tuplet therefore goes below and a trill above.
constexpr std::int32_t kMiddleStep = 6;

// The signed staff step (0 the bottom line) of a position word.
std::int32_t StepOfPosition(std::int32_t word) { return ((word >> 8) & 0xFFFF) - 0x8000; }

// NIFF accidental shape of an accidental code: sharp 4, flat 2, double flat 1, double sharp 5,
// natural (and anything else) 3; the parenthesis bit and the bits below it do not count.
int AccidentalShape(int code) {
    // Clearing the low three bits first makes 131 read as 128, a sharp.
    const int a = code & ~7;
    if (a < 32 || a > 195) return 3;
    switch (a) {
        case 32:
            return 2;
        case 48:
            return 1;
        case 128:
            return 4;
        case 192:
            return 5;
        default:
            return 3;
    }
}

// The shape of an ornament's accidental: sharp 4, flat 2, any other natural.
int OrnamentAccidentalShape(int code) { return code == 128 ? 4 : code == 32 ? 2 : 3; }

// Whether HEAD is the highest head under the first mark of its arpeggio chain or the lowest
// under its last mark; CHAIN gets the chain's first mark.
bool IsArpeggioEnd(const CNoteChunk& head, CArpeggioChunk*& chain) {
    // CHAIN is left untouched when the head has no arpeggio and is set in every other case, even
    // if the answer is false.
    CVerticalEventChunk* slice = head.GetSlice();
    CArpeggioChunk* mark = slice ? slice->GetArpeggio() : nullptr;
    if (!mark || !head.IsUnderArpeggio()) return false;
    chain = mark->GetFirst();
    CArpeggioChunk* last = mark->GetLast();
    // The comparison is strict, so of two heads on the same step in different voices the one in
    // the lower-numbered voice wins, and only one head represents that end.
    auto extreme = [](CArpeggioChunk* m, bool highest) -> const CNoteChunk* {
        const CNoteChunk* best = nullptr;
        CVerticalEventChunk* s = m ? m->GetSlice() : nullptr;
        if (!s) return nullptr;
        for (int v = 0; v < 4; ++v) {
            const auto* stem = dynamic_cast<const CStemChunk*>(s->GetVoiceChunk(v));
            if (!stem) continue;
            for (const CNoteChunk* h : stem->GetNotes()) {
                if (!h->IsUnderArpeggio()) continue;
                const std::int32_t step = ly::PlainStep(h->GetStep());
                if (!best ||
                    (highest ? step > ly::PlainStep(best->GetStep()) : step < ly::PlainStep(best->GetStep())))
                    best = h;
            }
        }
        return best;
    };
    // If the chain has a single mark, both ends are looked for in the same slice; a lone head
    // there is both, and BuildNote still writes one chunk for it.
    return extreme(chain, true) == &head || extreme(last, false) == &head;
}

}  // namespace

// Scales the duration just counted by normal / actual: in a triplet of 3 against 2, 1/4 becomes
// 1/6. Callers run it directly after AddEvent. A chunk without a ratio, or with a part that is not
// positive, leaves the duration as it is.
void CEMF_FIN::CountTuplets(const CDurationChunk& chunk) {
    std::int32_t actual = 0, normal = 0;
    if (!chunk.GetTupletRatio(actual, normal) || actual <= 0 || normal <= 0) return;
    state_->previousDuration.Multiply({normal, actual});
    state_->previousDuration.Reduce();
}

int CEMF_FIN::BuildStem(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    auto* stem = dynamic_cast<CStemChunk*>(e->object);
    if (!stem) return 1;
    // Grace stems take no time from the measure, so they neither enter the clock nor touch the
    // tuplet count.
    if (graceColumns_ == 0) {
        state_->AddEvent(*stem);
        CountTuplets(*stem);
    }
    chunk* c = form_->New<chk_Stem>();
    if (!c) return 0;
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    const std::int32_t length = stem->GetStemLength();
    const int v = stem->GetDurationType();
    // A positive length is an upward stem, whose free end is the top of the box.
    const std::int32_t endY = length > 0 ? r.top : r.bottom;
    // An upward stem stands at the right edge of its heads. With a flag, the flag widens the box
    // to the right, so the middle is taken. Downward stems and types 1 and 2, which have no drawn
    // stem, use the left edge.
    const std::int32_t endX = length <= 0 || v == 1 || v == 2 ? r.left
                              : v < 5 || stem->IsBeamed()     ? r.right
                                                              : (r.left + r.right) / 2;
    if (!AddAbsPlace(c, endX - sliceX_, endY - rowHeight_)) return 0;
    if (!AddWord(c, 17, v >= 3 ? r.bottom - r.top : 0)) return 0;
    if (!AddLogPlace(c, 0, length > 0 ? kAbove : kBelow, 0)) return 0;
    // Type 5 gives one flag, type 6 two. Beamed stems get none, as BuildBeam writes their beam
    // parts.
    if (v > 4 && !stem->IsBeamed() && !AddWord(c, 27, v - 4)) return 0;
    if (!AddWord(c, 47, stem->GetVoice())) return 0;
    if (!AddInvisible(c, stem->IsFlagged())) return 0;
    if (!BuildArticulations(*stem)) return 0;
    if (const int strokes = stem->GetArticulations().bytes[StemArticulations::kTremolo]) {
        chunk* tremolo = form_->New<chk_Tremolo>();
        if (!tremolo) return 0;
        tremolo->SetU8(0, std::uint32_t(strokes));
    }
    // The offset is tagged before it is advanced, so the first grace stem has 0 and the next one
    // the scaled value of the first. With a value of 1/8 and a scale of 1/4 the second stem starts
    // at 1/32.
    if (graceColumns_ > 0) {
        if (!AddFlag(c, 37) || !AddFlag(c, 38)) return 0;
        Rational offset = graceOffset_;
        offset.Reduce();
        if (!AddPair(c, 14, offset.num, offset.den)) return 0;
        Rational step = ValueDuration(v, 0);
        step.Multiply(graceScale_);
        graceOffset_.Add(step);
    }
    // These must be set before the queues are emptied: waiting slurs are measured from this stem's
    // end, and waiting trills look up this stem's column.
    currentStem_ = stem;
    currentStemEntry_ = entry;
    stemEndX_ = endX;
    stemEndY_ = endY;
    if (!WritePendingSlurs()) return 0;
    return WritePendingTrills();
}

// Two encodings of the side occur. Placement and fermata values are negative for above and
// positive for below; raw bytes use 255 for above and any other non-zero value for below. Zero
// means that the mark is absent in both.
int CEMF_FIN::BuildArticulations(const CStemChunk& stem) {
    const StemArticulations& marks = stem.GetArticulations();
    auto signedSide = [](int value) { return value < 0 ? kAbove : kBelow; };
    auto byteSide = [](std::uint8_t value) { return value == 255 ? kAbove : kBelow; };
    auto write = [&](bool ornament, std::uint32_t code, int side) -> chunk* {
        chunk* c = ornament ? static_cast<chunk*>(form_->New<chk_Ornament>())
                            : static_cast<chunk*>(form_->New<chk_Articln>());
        if (!c) return nullptr;
        c->SetU16(0, code);
        return AddLogPlace(c, 0, side, 0) ? c : nullptr;
    };
    // Must be called right after its ornament is written, because the anchor refers to the
    // ornament before it. Code 0 means no accidental and succeeds without a chunk.
    auto ornamentAccidental = [&](int code, int side) {
        if (code == 0) return true;
        chunk* a = form_->New<chk_Accidental>();
        if (!a) return false;
        a->SetU8(0, std::uint32_t(OrnamentAccidentalShape(code)));
        return AddFlag(a, 38) && AddAnchor(a, kAnchorOrnament) && AddLogPlace(a, 0, side, 0);
    };
    using A = StemArticulations;
    if (const int fermata = stem.GetFermata(); fermata != 0 && !write(false, 8, signedSide(fermata)))
        return 0;
    if (const int accent = marks.Placement(A::kAccent); accent != 0 && !write(false, 2, signedSide(accent)))
        return 0;
    if (const int strong = marks.Placement(A::kSoftAccent);
        strong != 0 && !write(false, 1, signedSide(strong)))
        return 0;
    if (const std::uint8_t staccato = marks.bytes[A::kStaccato];
        staccato != 0 && !write(false, 4, byteSide(staccato)))
        return 0;
    if (const std::uint8_t tenuto = marks.bytes[A::kTenuto];
        tenuto != 0 && !write(false, 3, byteSide(tenuto)))
        return 0;
    if (const int turn = marks.Placement(A::kTurn); turn != 0 && !write(true, 5, signedSide(turn))) return 0;
    if (const int inverted = marks.Placement(A::kInvertedMordent); inverted != 0) {
        if (!write(true, 1, signedSide(inverted))) return 0;
        if (!ornamentAccidental(marks.bytes[A::kOrnamentAccidental2], signedSide(inverted))) return 0;
    }
    if (const int mordent = marks.Placement(A::kMordent); mordent != 0) {
        if (!write(true, 2, signedSide(mordent))) return 0;
        if (!ornamentAccidental(marks.bytes[A::kOrnamentAccidental1], signedSide(mordent))) return 0;
    }
    return 1;
}

int CEMF_FIN::BuildNote(int entry) {
    auto* head = dynamic_cast<CNoteChunk*>(cursor_.GetEntry(entry)->object);
    // A head whose chord has no entry on the row has no stem to belong to: it is left out.
    if (!head || !currentStem_ || head->GetStem() != currentStem_) return 1;
    const int v = currentStem_->GetDurationType();
    chunk* note = form_->New<chk_Notehead>();
    if (!note) return 0;
    // The clock's duration is that of the stem just counted. Grace heads cannot use it, as
    // BuildStem kept them out of the clock, so they take their own value times graceScale_.
    Rational duration = state_->currentDuration;
    if (graceColumns_ > 0) {
        duration = ValueDuration(v, 0);
        duration.Multiply(graceScale_);
        duration.Reduce();
    }
    note->SetU8(0, std::uint32_t(v == 1 ? 1 : v == 2 ? 2 : v == 3 ? 3 : 4));
    // The shift puts the step where StepOfPosition expects it in a position word. A stored 0x8004
    // yields 4, and 0x7FFF yields -1, which goes out as byte 255.
    note->SetU8(1, std::uint32_t(std::uint8_t(std::int8_t(StepOfPosition(head->GetStep() << 8)))));
    note->SetU16(2, std::uint32_t(duration.num));
    note->SetU16(4, std::uint32_t(duration.den));
    const bool up = currentStem_->GetStemLength() > 0;
    // Heads normally lie left of an upward stem and right of a downward one; a head on the other
    // side, as in a second, is written as 2.
    const bool flipped = up ? !head->IsLeftOfStem() : head->IsLeftOfStem();
    if (!AddLogPlace(note, flipped ? 2 : 1, 0, 0)) return 0;

    // Keeps the kind of the last chunk written since the head, so that a glissando or arpeggio can
    // name it as its anchor. Zero means nothing came between and no anchor is needed.
    std::uint32_t anchor = 0;
    if (const int a = head->GetAccidental(); a != 0) {
        chunk* accidental = form_->New<chk_Accidental>();
        if (!accidental) return 0;
        accidental->SetU8(0, std::uint32_t(AccidentalShape(a)));
        anchor = kAnchorAccidental;
        if (a & ly::kParenthesised) {
            chunk* parenthesis = form_->New<chk_Parenthesis>();
            if (!parenthesis) return 0;
            parenthesis->SetU8(0, 7);
            anchor = kAnchorParenthesis;
        }
    }
    for (int d = 0; d < currentStem_->GetDots(); ++d) {
        if (!form_->New<chk_AugmnDot>()) return 0;
        anchor = kAnchorDot;
    }
    auto glissando = [&](std::int16_t id) {
        chunk* g = form_->New<chk_Glissando>();
        if (!g || !AddWord(g, 18, id) || (anchor && !AddAnchor(g, anchor))) return false;
        anchor = kAnchorGlissando;
        return true;
    };
    // The arriving glissando closes with the id its start stored; only then does a departing one
    // draw a new id. A head in the middle of a chain thus ends one line and begins the next.
    if (auto* in = dynamic_cast<CScoreObject*>(head->GetGlissandoIn()))
        if (!glissando(Take(glissandi_, in))) return 0;
    if (auto* out = dynamic_cast<CScoreObject*>(head->GetGlissandoOut())) {
        const std::int16_t id = NewId();
        glissandi_[KeyOf(out)] = id;
        if (!glissando(id)) return 0;
    }
    CArpeggioChunk* chain = nullptr;
    if (IsArpeggioEnd(*head, chain)) {
        std::int16_t id = Find(arpeggios_, chain);
        // Whichever end of the chain is met first creates the id. It stays in the map, so the
        // other end finds the same one.
        if (id == -1) {
            id = NewId();
            arpeggios_[KeyOf(chain)] = id;
        }
        chunk* a = form_->New<chk_Arpeggio>();
        if (!a || !AddWord(a, 18, id) || (anchor && !AddAnchor(a, anchor))) return 0;
    }
    if (head->GetTieIn() && !BuildTie(*head, true)) return 0;
    if (head->GetTieOut() && !BuildTie(*head, false)) return 0;
    return 1;
}

// A tie within a line is two chunks with one id, one at each note. If its notes lie on different
// lines it becomes four: each note also writes a piece 60 units away, a fifth of an inch, where
// the line breaks. Only the first chunk carries the node count, the side and the visibility.
int CEMF_FIN::BuildTie(const CNoteChunk& head, bool arriving) {
    ly::INoteLink* link = arriving ? head.GetTieIn() : head.GetTieOut();
    auto* tie = dynamic_cast<CTieChunkData*>(link);
    if (!tie) return 1;
    const HitRect* a = LayoutCursor::GetFirstHitRect(tie->GetStartNote());
    const HitRect* b = LayoutCursor::GetFirstHitRect(tie->GetEndNote());
    // If either note lacks a drawn rectangle or a row, the tie counts as unbroken.
    const bool broken = a && b && a->row && b->row && a->row->GetLine() != b->row->GetLine();
    auto piece = [&](std::int32_t x, std::int16_t id) -> chunk* {
        chunk* c = form_->New<chk_Tie>();
        if (!c || !AddAbsPlace(c, x, 0) || !AddWord(c, 18, id)) return nullptr;
        return c;
    };
    if (!arriving) {
        const std::int16_t id = NewId();
        ties_[KeyOf(tie)] = id;
        chunk* c = piece(0, id);
        if (!c || !AddWord(c, 28, broken ? 4 : 2) || !AddWord(c, 44, tie->IsBelow() ? 2 : 1) ||
            !AddInvisible(c, tie->IsFlagged()))
            return 0;
        if (broken) {
            chunk* end = piece(60, id);
            if (!end || !AddFlag(end, 25)) return 0;
        }
        return 1;
    }
    // Taking the id removes it from the map, so it serves one arriving note.
    const std::int16_t id = Take(ties_, tie);
    if (broken) {
        chunk* start = piece(-60, id);
        if (!start || !AddFlag(start, 26)) return 0;
    }
    return piece(0, id) ? 1 : 0;
}

int CEMF_FIN::BuildRest(int entry) {
    auto* rest = dynamic_cast<CRestChunk*>(cursor_.GetEntry(entry)->object);
    if (!rest) return 1;
    // The clock has to advance first, because the duration written below is read back from it.
    state_->AddEvent(*rest);
    CountTuplets(*rest);
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    const int v = rest->GetDurationType();
    const double h = rowHeight_;
    // Type 2 hangs from a line and type 3 sits on one, so their top and bottom edges fix the step;
    // others use the middle. With h 80, a type 2 rest whose top is at 20 gives 65 / 10, cut to
    // step 6, the fourth line.
    const double y = v == 2 ? r.top : v == 3 ? r.bottom : (r.top + r.bottom) / 2;
    const int step = h > 0 ? int((h / 16 + h - y) / (h / 8)) : 0;
    chunk* c = form_->New<chk_Rest>();
    if (!c) return 0;
    c->SetU8(0, std::uint32_t(v));
    c->SetU8(1, std::uint32_t(std::uint8_t(std::int8_t(step))));
    c->SetU16(2, std::uint32_t(state_->currentDuration.num));
    c->SetU16(4, std::uint32_t(state_->currentDuration.den));
    if (!AddAbsPlace(c, (r.left + r.right) / 2 - sliceX_, (r.top + r.bottom) / 2 - rowHeight_)) return 0;
    if (!AddWord(c, 47, rest->GetVoice()) || !AddInvisible(c, rest->IsFlagged())) return 0;
    for (int d = 0; d < rest->GetDots(); ++d)
        if (!form_->New<chk_AugmnDot>()) return 0;
    if (const int fermata = rest->GetFermata()) {
        chunk* mark = form_->New<chk_Articln>();
        if (!mark) return 0;
        mark->SetU16(0, 8);
        if (!AddLogPlace(mark, 0, fermata < 0 ? kAbove : kBelow, 0)) return 0;
    }
    return 1;
}

// Looks ahead from the first grace column to the first stem of a normal column, adding up the
// grace values on the way. From both it derives graceScale_, then writes the time slice of the
// whole group at the main column's x.
int CEMF_FIN::OpenGraceGroup(int entry) {
    Rational graceTotal(0, 1);
    Rational main(0, 1);
    bool haveMain = false;
    bool inGrace = false;
    graceColumns_ = 0;
    for (int j = entry; j >= 0 && j < cursor_.GetEntryCount() && !haveMain; ++j) {
        const LayoutEntry* e = cursor_.GetEntry(j);
        // Stopping here keeps a group at the end of a measure from borrowing its main note from
        // the next one.
        if (e->type == tags::kBarline) break;
        if (e->type == tags::kVertical) {
            const auto* slice = dynamic_cast<const CVerticalEventChunk*>(e->object);
            inGrace = slice && slice->IsGrace();
            if (inGrace)
                ++graceColumns_;
            else
                mainX_ = LayoutCursor::Scale(e->left, kFileUnits);
        } else if (e->type == tags::kStem) {
            const auto* stem = dynamic_cast<const CStemChunk*>(e->object);
            if (!stem) continue;
            if (inGrace) {
                graceTotal.Add(ValueDuration(stem->GetDurationType(), 0));
            } else {
                main = ComputeDuration(*stem, *state_);
                haveMain = true;
            }
        }
    }
    // The scaled group lasts the smaller of a quarter of its written value and half the main note.
    // Before a main note of 1/4, graces worth 1/4 get the scale 1/4 and last 1/16; graces worth 1
    // get 1/8 and last 1/8. An empty total would put zero in the divisor.
    if (haveMain && graceTotal.num > 0) {
        // min(1, (m / 2) / (g / 4)) / 4
        Rational ratio = main;
        ratio.Multiply({1, 2});
        Rational quarter = graceTotal;
        quarter.Multiply({1, 4});
        ratio.Multiply(quarter.Swap());
        ratio.Reduce();
        graceScale_ = Rational(1, 1).Less(ratio) ? Rational(1, 1) : ratio;
        graceScale_.Multiply({1, 4});
        graceScale_.Reduce();
    } else {
        graceScale_ = {1, 4};
    }
    graceOffset_ = {0, 1};
    // BuildStem and BuildNote treat a count above zero as being inside a group, so it must not
    // stay at zero here.
    if (graceColumns_ == 0) graceColumns_ = 1;
    state_->StartColumn(0);
    const std::int32_t x = haveMain ? mainX_ : LayoutCursor::Scale(cursor_.GetEntry(entry)->left, kFileUnits);
    if (!WriteTimeSlice(2, state_->position, x - measureX_, rowHeight_)) return 0;
    sliceX_ = x;
    return 1;
}

// Writes the beam part of the current stem. The first chord opens the id and states the number of
// chords, inner chords look the id up, and the last one removes it. A beam of a single chord needs
// no id.
int CEMF_FIN::BuildBeam(int entry) {
    auto* beam = dynamic_cast<CBeamChunkData*>(cursor_.GetEntry(entry)->object);
    if (!beam || !currentStem_) return 1;
    int left = 0, right = 0;
    currentStem_->GetBeamLinks(left, right, false);
    chunk* c = form_->New<chk_Beam>();
    if (!c) return 0;
    c->SetU8(0, std::uint32_t(left));
    c->SetU8(1, std::uint32_t(right));
    const int n = beam->GetChordCount();
    const bool first = n > 0 && beam->GetChord(0) == currentStem_;
    const bool last = n > 0 && beam->GetChord(n - 1) == currentStem_;
    if (first) {
        if (n == 1) return 1;
        const std::int16_t id = NewId();
        beams_[KeyOf(beam)] = id;
        return AddWord(c, 18, id) && AddWord(c, 28, n) ? 1 : 0;
    }
    const std::int16_t id = last ? Take(beams_, beam) : Find(beams_, beam);
    if (id != -1 && !AddWord(c, 18, id)) return 0;
    return 1;
}

int CEMF_FIN::BuildTuplet(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    auto* tuplet = dynamic_cast<CTupletChunkData*>(e->object);
    if (!tuplet) return 1;
    if (e->type == tags::kTupletStart) {
        // A tuplet with fewer than two members has nothing to span and returns 0; the tag further
        // down gets the full member count again.
        const int count = tuplet->GetMemberCount() - 1;
        if (count <= 0) return 0;
        const std::int16_t id = NewId();
        tuplets_[KeyOf(tuplet)] = id;
        chunk* c = form_->New<chk_Tuplet>();
        if (!c) return 0;
        // The ratio is written as two fractions over 1, so a triplet gives the words 3, 1, 2, 1.
        tag* description = form_->NewTag<tag_TupletDes>(c);
        if (!description) return 0;
        description->SetU16(0, std::uint32_t(tuplet->GetActualCount()));
        description->SetU16(2, 1);
        description->SetU16(4, std::uint32_t(tuplet->GetNormalCount()));
        description->SetU16(6, 1);
        const bool above = StepOfPosition(tuplet->GetParam(0)) > kMiddleStep;
        if (!AddLogPlace(c, 0, above ? kAbove : kBelow, 0)) return 0;
        if (!AddInvisible(c, tuplet->IsFlagged()) || !AddWord(c, 18, id) || !AddWord(c, 28, count + 1))
            return 0;
        return 1;
    }
    chunk* c = form_->New<chk_Tuplet>();
    if (!c) return 0;
    return AddWord(c, 18, Take(tuplets_, tuplet)) ? 1 : 0;
}

// Writes the starting half of slurs that had to wait for a stem, as their place is relative to its
// end. A slur with neither anchor on this row is dropped and gets no id, so BuildSlurEnd later
// finds none.
int CEMF_FIN::WritePendingSlurs() {
    const std::vector<CScoreObject*> pending = std::move(pendingSlurs_);
    pendingSlurs_.clear();
    for (CScoreObject* object : pending) {
        CLongChunkData* slur = LayoutCursor::SpanOf(object);
        if (!slur) continue;
        int at = cursor_.IndexOf(slur->GetStartAnchor());
        if (at < 0) at = cursor_.IndexOf(slur->GetEndAnchor());
        if (at < 0) continue;
        // Points 0 and 3 are the ends of the curve, 1 and 2 its control points. This chunk stores
        // point 1 relative to 0, and BuildSlurEnd stores point 2 relative to 3.
        const CPoint p0 = cursor_.EntryPoint(at, 0, kFileUnits);
        const CPoint p1 = cursor_.EntryPoint(at, 1, kFileUnits);
        const std::int16_t id = NewId();
        slurs_[KeyOf(slur)] = id;
        chunk* c = form_->New<chk_Slur>();
        if (!c) return 0;
        // y grows downwards, so a first control point with a larger y means the curve bows down,
        // code 2, the same code BuildTie uses for a tie below.
        if (!AddAbsPlace(c, p0.x - stemEndX_, p0.y - stemEndY_) || !AddWord(c, 18, id) ||
            !AddWord(c, 28, 2) || !AddWord(c, 44, p0.y < p1.y ? 2 : 1) ||
            !AddPair(c, 6, p1.x - p0.x, p1.y - p0.y) || !AddInvisible(c, slur->IsFlagged()))
            return 0;
    }
    return 1;
}

// Unlike most builders this one returns 0 when there is no slur, stem or known id. The id is
// removed only after the chunk is complete.
int CEMF_FIN::BuildSlurEnd(int entry) {
    CLongChunkData* slur = LayoutCursor::SpanOf(cursor_.GetEntry(entry)->object);
    if (!slur || !currentStem_) return 0;
    const std::int16_t id = Find(slurs_, slur);
    if (id == -1) return 0;
    const CPoint p2 = cursor_.EntryPoint(entry, 2, kFileUnits);
    const CPoint p3 = cursor_.EntryPoint(entry, 3, kFileUnits);
    chunk* c = form_->New<chk_Slur>();
    if (!c || !AddAbsPlace(c, p3.x - stemEndX_, p3.y - stemEndY_) || !AddWord(c, 18, id) ||
        !AddPair(c, 5, p2.x - p3.x, p2.y - p3.y))
        return 0;
    Take(slurs_, slur);
    return 1;
}

// Ties each end of a trill to the nearer of the current and the next stem: the start by its left
// edge, the end by its right edge. With the edge at 500, the current stem at 480 and the next at
// 510, it waits in pendingTrills_ for the next. On a tie the current stem is kept.
int CEMF_FIN::BuildTrill(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    CLongChunkData* trill = LayoutCursor::SpanOf(e->object);
    if (!trill) return 1;
    const int next = cursor_.FindNext(tags::kStem, entry);
    const LayoutEntry* nextStem = cursor_.GetEntry(next);
    const LayoutEntry* current = cursor_.GetEntry(currentStemEntry_);
    const bool start = e->type == tags::kTrillStart;
    const std::int64_t from = start ? e->left : e->right;
    // Only a trill written with a wavy line has an id, so the end of a plain trill mark is skipped
    // here.
    if (!start && Find(trills_, trill) == -1) return 1;
    if (!currentStem_ || !current) {
        if (start) {
            if (nextStem) pendingTrills_.push_back(entry);
            return 1;
        }
        return WriteTrill(entry);
    }
    if (nextStem && std::llabs(from - nextStem->left) < std::llabs(from - current->left)) {
        pendingTrills_.push_back(entry);
        return 1;
    }
    return WriteTrill(entry);
}

int CEMF_FIN::WriteTrill(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    CLongChunkData* trill = LayoutCursor::SpanOf(e->object);
    if (!trill) return 1;
    chunk* c = form_->New<chk_Ornament>();
    if (!c) return 0;
    if (e->type == tags::kTrillEnd) {
        c->SetU16(0, kTrillLine);
        return AddWord(c, 18, Take(trills_, trill)) ? 1 : 0;
    }
    // A wavy line when a chord of a later column starts before the trill's end.
    bool line = false;
    const CVerticalEventChunk* column = currentStem_ ? currentStem_->GetSlice() : nullptr;
    // Further stems of the current column are passed over; the first stem of another column
    // settles the question.
    for (int j = cursor_.FindNext(tags::kStem, entry); j >= 0; j = cursor_.FindNext(tags::kStem, j)) {
        const auto* stem = dynamic_cast<const CStemChunk*>(cursor_.GetEntry(j)->object);
        if (stem && stem->GetSlice() == column) continue;
        line = cursor_.GetEntry(j)->left < e->right;
        break;
    }
    c->SetU16(0, line ? kTrillLine : kTrillMark);
    if (line) {
        const CRect r = cursor_.EntryRect(entry, kFileUnits);
        const std::int16_t id = NewId();
        trills_[KeyOf(trill)] = id;
        if (!AddWord(c, 48, r.right - r.left) || !AddWord(c, 28, 2) || !AddWord(c, 18, id)) return 0;
    }
    if (!AddInvisible(c, trill->IsFlagged())) return 0;
    const bool below = StepOfPosition(trill->GetBasePitch()) < kMiddleStep;
    if (!AddLogPlace(c, 0, below ? kBelow : kAbove, 0)) return 0;
    const int accidental = trill->GetAccidental();
    // The accidental codes 8, 32 and 128 give natural, flat and sharp; any other non-zero code is
    // written as shape 0.
    const int shape = accidental == 8 ? 3 : accidental == 32 ? 2 : accidental == 128 ? 4 : 0;
    if (accidental != 0) {
        chunk* a = form_->New<chk_Accidental>();
        if (!a) return 0;
        a->SetU8(0, std::uint32_t(shape));
        if (!AddFlag(a, 38) || !AddAnchor(a, kAnchorOrnament) || !AddLogPlace(a, 0, kAbove, 0)) return 0;
    }
    return 1;
}

int CEMF_FIN::WritePendingTrills() {
    // The queue is moved into a local and cleared, so it is empty again even if one of the writes
    // fails.
    const std::vector<int> pending = std::move(pendingTrills_);
    pendingTrills_.clear();
    for (int entry : pending)
        if (!WriteTrill(entry)) return 0;
    return 1;
}

int CEMF_FIN::BuildHairpin(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    CLongChunkData* hairpin = LayoutCursor::SpanOf(e->object);
    if (!hairpin) return 1;
    chunk* c = form_->New<chk_Hairpin>();
    if (!c) return 0;
    if (e->type == tags::kHairpinEnd) {
        // An end whose start was never written has no id, and its chunk goes out without the tag.
        const std::int16_t id = Take(hairpins_, hairpin);
        return id == -1 || AddWord(c, 18, id) ? 1 : 0;
    }
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    const std::int16_t id = NewId();
    hairpins_[KeyOf(hairpin)] = id;
    c->SetU8(0, hairpin->GetKind() == CDynamicsChunkData::kCrescendo ? 2 : 1);
    // Only the start carries geometry: tag 48 holds the width and tag 17 the height of the
    // opening.
    if (!AddWord(c, 18, id) || !AddWord(c, 48, r.right - r.left) || !AddWord(c, 17, r.bottom - r.top) ||
        !AddAbsPlace(c, r.left - sliceX_, r.top - rowHeight_) || !AddWord(c, 28, 2) ||
        !AddInvisible(c, hairpin->IsFlagged()))
        return 0;
    return 1;
}

int CEMF_FIN::BuildOctaveLine(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    CLongChunkData* octave = LayoutCursor::SpanOf(e->object);
    if (!octave) return 1;
    chunk* c = longForm_ ? static_cast<chunk*>(form_->New<chk_lOctaveSign>())
                         : static_cast<chunk*>(form_->New<chk_OctaveSign>());
    if (!c) return 0;
    if (e->type == tags::kOctaveEnd) {
        // The closing chunk has no text, so its offset is -1; the id alone links it to the start.
        SetOffset(c, 3, -1);
        return AddWord(c, 18, Take(octaves_, octave)) ? 1 : 0;
    }
    const int direction = octave->GetKind() == CAll8ChunkData::kAlta ? 1 : 2;
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    const std::int16_t id = NewId();
    octaves_[KeyOf(octave)] = id;
    c->SetU8(0, 1);
    c->SetU8(1, std::uint32_t(direction));
    c->SetU8(2, 1);
    SetOffset(c, 3, AddString(direction == 1 ? "8va" : "8vb"));
    if (!AddWord(c, 18, id) || !AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_) ||
        !AddWord(c, 48, r.right - r.left) || !AddWord(c, 28, 2) || !AddInvisible(c, octave->IsFlagged()))
        return 0;
    return 1;
}
