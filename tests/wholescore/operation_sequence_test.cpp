// Seeded runs of random edits on the whole score, with undos and redos between them: after
// every step the native file holds the bytes it held the last time the history stood at the same
// place, and undoing everything gives back the file the run began with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_pools.h"
#include "score/paste_map.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/glissando.h"
#include "symbols/long_chunk.h"
#include "symbols/long_ops.h"
#include "symbols/ossia.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"
#include "tests/wholescore/edited_score.h"

namespace operation_sequence_test {

using namespace edited;
using Bytes = std::vector<std::uint8_t>;

// What the random edits can reach in the score as it stands.
struct Objects {
    // These lists hold borrowed pointers and describe the score at one moment. An edit may delete
    // what they point to, so RunSequence builds a new set for each edit. The order of the lists is
    // part of a seed's meaning, because Dice picks by index; walking the score in another order
    // gives the same seed other edits.
    std::vector<CSystemManager*> grids;
    std::vector<CSystem*> bars;
    std::vector<CStaff*> staves;
    std::vector<CMeasure*> measures;
    std::vector<CMeasureChunk*> chunks;
    std::vector<CVerticalEventChunk*> slices;
    std::vector<CDurationChunk*> durations;
    std::vector<CStemChunk*> chords;
    std::vector<CRestChunk*> rests;
    std::vector<CNoteChunk*> heads;
    std::vector<CClefChunk*> clefs;
    std::vector<CKeySignatureChunk*> keys;
    std::vector<CTimeSignatureChunk*> times;
    std::vector<CMeasureSimplePosChunk*> marks;
    std::vector<CMidiChunk*> midi;
    std::vector<CBarlineChunk*> barlines;
    std::vector<CJumpChunk*> jumps;
    std::vector<CLongChunkData*> longs;
    std::vector<CLongChunkEnd*> markers;

    explicit Objects(CScore& score) {
        for (int p = 0; p < score.GetPartCount(); ++p) {
            CSystemManager* grid = score.GetPart(p)->GetGrid();
            grids.push_back(grid);
            for (CStaff* staff : grid->GetStaves()) {
                staves.push_back(staff);
                for (CScoreObject* object : staff->GetLongChunks())
                    if (auto* data = dynamic_cast<CLongChunkData*>(object)) longs.push_back(data);
            }
            // A bar adds its end barline, and only the first bar adds its start barline as well,
            // so a part with four bars gives five barlines and none twice. This needs at least one
            // bar in the part, which holds because the edit that deletes bars leaves bar 0 alone.
            barlines.push_back(grid->GetFirstSystem()->GetStartBarline());
            for (CSystem* bar : grid->GetSystems()) {
                bars.push_back(bar);
                barlines.push_back(bar->GetEndBarline());
                // Bars that share an earlier signature are passed over, so each signature enters
                // the list once, from the bar where it begins. The same holds for the key
                // signatures in Take.
                if (bar->OwnsTimeSignature())
                    times.push_back(dynamic_cast<CTimeSignatureChunk*>(bar->GetTimeSignatureChunk()));
                for (CMeasure* m : bar->GetMeasures()) Take(m);
            }
        }
        for (CBarlineChunk* b : barlines)
            for (CJumpChunk* j : b->GetJumps()) jumps.push_back(j);
    }

    void Take(CMeasure* m) {
        if (!m) return;
        measures.push_back(m);
        if (m->OwnsKeySignature())
            if (auto* key = dynamic_cast<CKeySignatureChunk*>(m->GetKeySignatureChunk())) keys.push_back(key);
        // A chunk is put in each list that fits it: a text, for instance, is in chunks and, as a
        // placed mark, in marks too. One object can thus be reached by several edits, both general
        // ones such as delete or move and those made for its kind.
        for (CMeasureChunk* c : m->GetChunks()) {
            chunks.push_back(c);
            if (auto* clef = dynamic_cast<CClefChunk*>(c)) clefs.push_back(clef);
            if (auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(c)) marks.push_back(mark);
            if (auto* event = dynamic_cast<CMidiChunk*>(c)) midi.push_back(event);
            // A marker without a symbol behind it is left out of this list, though it still counts
            // among the chunks.
            if (auto* marker = dynamic_cast<CLongChunkEnd*>(c); marker && marker->GetData())
                markers.push_back(marker);
            auto* slice = dynamic_cast<CVerticalEventChunk*>(c);
            if (!slice) continue;
            slices.push_back(slice);
            // Empty slots are skipped. Rests and chords are both in durations, and each is also in
            // its own list, so edits meant for one kind need no cast.
            for (int v = 0; v < CVerticalEventChunk::kSlots; ++v) {
                CDurationChunk* d = slice->GetVoiceChunk(v);
                if (!d) continue;
                durations.push_back(d);
                if (auto* rest = dynamic_cast<CRestChunk*>(d)) rests.push_back(rest);
                if (auto* chord = dynamic_cast<CStemChunk*>(d)) {
                    chords.push_back(chord);
                    for (CNoteChunk* head : chord->GetNotes()) heads.push_back(head);
                }
            }
        }
    }
};

// A seeded source of choices.
struct Dice {
    // The numbers std::mt19937 gives for a seed are fixed by the C++ standard, so a seed named in
    // a failure message can be run again.
    explicit Dice(std::uint32_t seed) : engine(seed) {}
    // A range that is empty gives 0 without drawing a number, so Pick on an empty list leaves the
    // sequence where it was. Below(1) also gives 0 but does use up a draw.
    int Below(int n) { return n <= 0 ? 0 : int(engine() % std::uint32_t(n)); }
    // Both ends are included: Between(-3, 3) is -3 plus one of 0 to 6.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Coin() { return Below(2) == 0; }
    template <class T>
    T* Pick(const std::vector<T*>& list) {
        // Null is the answer for an empty list, and the edits treat it as nothing to do. After
        // deletions a list such as rests or jumps may well be empty.
        return list.empty() ? nullptr : list[std::size_t(Below(int(list.size())))];
    }
    std::mt19937 engine;
};

// The staves whose voices have output settings of their own: deleting them could not be undone
// (no operation keeps a voice's output settings), so the run leaves them.
bool HasOwnVoiceSettings(CStaff* staff) {
    for (int v = 0; v < CStaff::kVoices; ++v) {
        // A slot without an instrument has no settings to lose. For the others, one value that
        // differs from those tested here is enough to keep the staff: after a delete and undo that
        // value would be missing, and the byte comparison would stop the run.
        CMidiInstrument* in = staff->GetVoiceSlot(v);
        if (in && (in->GetChannel() != 0 || in->GetPort() != 0 || in->IsLocked() || in->IsVolumeChanged() ||
                   in->IsPanChanged() || in->GetMuteFlag() || in->GetStoredTransposition() != 0))
            return true;
    }
    return false;
}

// The chords of voice slot SLOT in M's normal slices, in order.
std::vector<CStemChunk*> VoiceChords(CMeasure* m, int slot) {
    // Rests and empty slots are passed over, so two chords with a rest between them come out as
    // neighbours, and a beam made from this list may reach across the rest.
    std::vector<CStemChunk*> chords;
    for (CMeasureChunk* c : m->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(c); slice && !slice->IsGrace())
            if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(slot))) chords.push_back(chord);
    return chords;
}

template <class T>
std::vector<T*> LongsOf(const std::vector<CLongChunkData*>& longs) {
    // An empty result is normal when the score has no symbol of the wanted class; Pick then gives
    // null and the edit does nothing.
    std::vector<T*> out;
    for (CLongChunkData* data : longs)
        if (auto* t = dynamic_cast<T*>(data)) out.push_back(t);
    return out;
}

using Edit = std::function<void(Edited&, Objects&, Dice&)>;

// RunSequence chooses an edit by its index in this list, and the number in its messages is that
// index. Adding, removing or moving an entry changes what every seed does. An edit must make its
// changes to the score through e.txn: a stored change that is not recorded shows up as a byte
// difference. Doing nothing is allowed.
std::vector<Edit> Edits() {
    // The first edit draws with Below(8), so the list must keep at least eight entries. It is
    // captured by copy, because the edit lives on after this function has returned. The last two
    // values are combinations, 132 and 36.
    const std::vector<std::int32_t> accidentals{0, 8, 32, 48, 128, 192, 128 | 4, 32 | 4};
    return {
        // note heads
        [=](Edited& e, Objects& o, Dice& d) {
            if (CNoteChunk* head = d.Pick(o.heads)) head->ChangeAccidental(e.txn, accidentals[d.Below(8)]);
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CNoteChunk* head = d.Pick(o.heads)) head->ChangeVelocity(e.txn, d.Between(1, 127));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CNoteChunk* head = d.Pick(o.heads)) head->ChangeHeadShape(e.txn, d.Between(0, 3));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CNoteChunk* head = d.Pick(o.heads))
                head->ChangeStep(e.txn, head->GetStep() + d.Between(-3, 3));
        },
        [](Edited& e, Objects& o, Dice& d) {
            // The step is one of 17 values from 0x87FFC to 0x8800C, a narrow range, so a head can
            // land on a step the chord already uses, and the order of equal heads is put to the
            // test.
            if (CStemChunk* chord = d.Pick(o.chords))
                InsertNoteChunk(e.txn, chord, 0x88000 + d.Between(-4, 12));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CNoteChunk* head = d.Pick(o.heads)) head->Delete(e.txn);
        },
        [](Edited& e, Objects& o, Dice& d) {
            CNoteChunk* head = d.Pick(o.heads);
            CStemChunk* chord = d.Pick(o.chords);
            // A head already in the chosen chord is passed over, so the operation gets a real
            // change of chord.
            if (head && chord && head->GetStem() != chord)
                e.txn.Add(std::make_unique<COpNoteHeadChgStem>(head, chord));
        },
        // durations
        [](Edited& e, Objects& o, Dice& d) {
            if (CDurationChunk* c = d.Pick(o.durations)) c->ChangeDots(e.txn, d.Between(0, 3), false);
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CDurationChunk* c = d.Pick(o.durations)) c->ChangeType(e.txn, d.Between(2, 7));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CDurationChunk* c = d.Pick(o.durations)) c->ChangeFermata(e.txn, d.Between(-1, 1));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CDurationChunk* c = d.Pick(o.durations)) c->ChangeVisibility(e.txn, !c->IsFlagged());
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CVerticalEventChunk* s = d.Pick(o.slices)) s->SetPermanentVoice(e.txn, d.Below(4));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CRestChunk* r = d.Pick(o.rests)) r->ChangeBasePitch(e.txn, 0x88000 + d.Between(-2, 10));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CStemChunk* c = d.Pick(o.chords)) c->ChangeStemHeight(e.txn, d.Between(-3000, 3000));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CStemChunk* c = d.Pick(o.chords);
            if (!c) return;
            // The block is a copy. One byte of it is changed and the whole block is handed back,
            // so the operation replaces all the articulations at once and the other bytes keep
            // their values.
            StemArticulations block = c->GetArticulations();
            block.bytes[std::size_t(d.Below(int(block.bytes.size())))] = std::uint8_t(d.Below(3));
            c->ChangeArticulations(e.txn, block);
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CDurationChunk* c = d.Pick(o.durations)) c->Delete(e.txn);
        },
        [](Edited& e, Objects& o, Dice& d) {
            CVerticalEventChunk* s = d.Pick(o.slices);
            // A negative answer means that the slice is full. The chord is given the free slot by
            // number, while the rest passes -1 and leaves the choice to the slice, so both ways of
            // finding a slot are run.
            if (!s || s->FirstFreeVoiceSlot() < 0) return;
            if (d.Coin())
                InsertStemChunk(e.txn, s, s->FirstFreeVoiceSlot(), d.Between(2, 7));
            else
                InsertRestChunk(e.txn, s, -1, d.Between(2, 7));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CDurationChunk* c = d.Pick(o.durations);
            CVerticalEventChunk* s = d.Pick(o.slices);
            // Nothing here asks whether the slice has room or already holds this chunk. Whatever
            // the call does with such a target must be a change that can be undone, or no change.
            if (c && s) c->MoveToSlice(e.txn, s);
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CDurationChunk* c = d.Pick(o.durations))
                e.txn.Add(std::make_unique<COpDurationChunkVoice>(c, d.Below(4)));
        },
        // slices
        [](Edited& e, Objects& o, Dice& d) {
            CVerticalEventChunk* s = d.Pick(o.slices);
            if (!s) return;
            // A shuffle of 0 to 3 uses each slot once, so no voice is lost or doubled and the
            // reordering has an inverse. The unchanged order can come up too.
            std::array<int, 4> map{0, 1, 2, 3};
            std::shuffle(map.begin(), map.end(), d.engine);
            e.txn.Add(std::make_unique<COpVeReorderVoices>(s, map));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CVerticalEventChunk* s = d.Pick(o.slices)) s->ChangeGrace(e.txn, !s->IsGrace());
        },
        [](Edited& e, Objects& o, Dice& d) {
            // The verse is drawn once and used twice, for the place in the slice and inside the
            // syllable, so that the two agree. An empty text with a blank is one of the four
            // combinations.
            const int verse = d.Below(3);
            if (CVerticalEventChunk* s = d.Pick(o.slices))
                s->ChangeLyric(e.txn, verse,
                               LyricSyllable(d.Coin() ? "la" : "", d.Coin() ? '-' : ' ', verse));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CMeasureChunk* c = d.Pick(o.chunks);
            // Up to three moves of one chunk in a single step give the merging of moves something
            // to do, with random positions that can coincide with those of other chunks.
            for (int n = d.Between(1, 3); c && n > 0; --n)
                e.txn.Add(std::make_unique<COpMeasureChunkMove>(c, d.Between(0, 0x8000)));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CMeasure* m = d.Pick(o.measures)) InsertVerticalEventChunk(e.txn, m, d.Between(0, 0x8000));
        },
        [](Edited& e, Objects& o, Dice& d) {
            // The list holds chunks of many kinds, so this can take away a whole slice, a clef, a
            // mark or a marker of a spanning symbol, and undo must bring back what went with it.
            if (CMeasureChunk* c = d.Pick(o.chunks)) c->Delete(e.txn);
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CMeasureChunk* c = d.Pick(o.chunks)) c->SetHidden(e.txn, !c->IsFlagged());
        },
        [](Edited& e, Objects& o, Dice& d) {
            CMeasureChunk* c = d.Pick(o.chunks);
            CMeasure* m = d.Pick(o.measures);
            const TypeTag tag = c ? c->GetTypeTag() : 0;
            // Slices, clefs and marks go with their measure; texts, tempo and MIDI chunks move.
            if (m && m != c->GetMeasure() &&
                (tag == tags::kText || tag == tags::kTempoMark || tag == tags::kTempoSymbol ||
                 dynamic_cast<CMidiChunk*>(c)))
                c->ChangeMeasure(e.txn, m);
        },
        // measures, bars, staves
        [](Edited& e, Objects& o, Dice& d) {
            if (CMeasure* m = d.Pick(o.measures)) m->SetParam(e.txn, d.Below(4), d.Between(-500, 3000));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CMeasure* m = d.Pick(o.measures)) m->SetVisible(e.txn, !m->IsShown());
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CMeasure* m = d.Pick(o.measures))
                e.txn.Add(std::make_unique<COpMeasureMakeRepeatLast>(m, !m->IsRepeatLast()));
        },
        [](Edited& e, Objects& o, Dice& d) {
            ImageRegion region;
            region.Set(d.Between(-1, 3), d.Below(500), d.Below(500), d.Below(900), d.Below(900));
            if (CMeasure* m = d.Pick(o.measures)) m->SetImageRegion(e.txn, region);
        },
        [](Edited& e, Objects& o, Dice& d) {
            CSystem* bar = d.Pick(o.bars);
            // Several resizes of one bar fall in one step, so they can merge, and the undo must
            // still return the width from before the first.
            for (int n = d.Between(1, 3); bar && n > 0; --n) bar->Resize(e.txn, d.Between(1, 40000));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CSystem* bar = d.Pick(o.bars)) bar->SetFavSysParam(e.txn, d.Below(6), d.Between(-100, 9000));
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CSystem* bar = d.Pick(o.bars)) bar->SetMultiRest(e.txn, d.Between(0, 4));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CSystemManager* grid = d.Pick(o.grids);
            // The limit of eight bars keeps the score from growing through a long run. The index
            // may equal the number of bars: with four bars it is 0 to 4, and 4 appends.
            if (grid && grid->GetSystemCount() < 8)
                grid->InsertSystem(e.txn, d.Below(grid->GetSystemCount() + 1), d.Coin());
        },
        [](Edited& e, Objects& o, Dice& d) {
            CSystem* bar = d.Pick(o.bars);
            // The first bar stays, so a part never runs out of bars, and a bar where a time
            // signature begins stays as well.
            if (bar && bar->GetIndex() > 0 && !bar->OwnsTimeSignature()) DeleteBar(e.txn, bar);
        },
        [](Edited& e, Objects& o, Dice& d) {
            CSystemManager* grid = d.Pick(o.grids);
            if (grid && grid->GetStaffCount() < 5)
                grid->InsertStaffAt(e.txn, d.Below(3), d.Below(grid->GetStaffCount() + 1));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CStaff* staff = d.Pick(o.staves);
            // A part keeps at least one staff, which the draws from GetStaffCount in the
            // neighbouring edits rely on.
            if (staff && staff->GetGrid()->GetStaffCount() > 1 && !HasOwnVoiceSettings(staff))
                DeleteStaff(e.txn, staff);
        },
        [](Edited& e, Objects& o, Dice& d) {
            // Two staves exchange their measures of one bar.
            CSystemManager* grid = d.Pick(o.grids);
            if (!grid) return;
            CStaff* a = grid->GetStaff(d.Below(grid->GetStaffCount()));
            CStaff* b = grid->GetStaff(d.Below(grid->GetStaffCount()));
            CSystem* bar = grid->GetSystem(d.Below(grid->GetSystemCount()));
            // The two draws can give the same staff, and a measure is not swapped with itself. The
            // bar is the same on both sides, so each measure stays in its own bar.
            if (a != b) e.txn.Add(std::make_unique<COpSwapMeasures>(a, bar, b, bar));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CStaff* staff = d.Pick(o.staves);
            if (!staff) return;
            switch (d.Below(4)) {
                case 0:
                    staff->SetNameAndAbbreviation(e.txn, d.Coin() ? "Oboe" : "", d.Coin() ? "Ob." : "");
                    break;
                case 1:
                    staff->SetTemplate(e.txn, d.Below(4));
                    break;
                case 2:
                    staff->SetBracketing(e.txn, d.Below(0x800));
                    break;
                default:
                    staff->SetVoiceInstrument(e.txn, d.Below(4), d.Coin() ? 255 : d.Below(128));
            }
        },
        // barlines and jumps
        [](Edited& e, Objects& o, Dice& d) {
            CBarlineChunk* b = d.Pick(o.barlines);
            if (!b) return;
            switch (d.Below(4)) {
                case 0:
                    b->ChangeParam(e.txn, d.Below(4), d.Between(0, 8));
                    break;
                case 1:
                    b->SetEndingNumbers(e.txn, std::uint32_t(d.Below(8)));
                    break;
                case 2:
                    b->SetEndingEnd(e.txn, d.Coin());
                    break;
                default:
                    // When the barline has no jump marks this may record nothing; RunSequence then
                    // expects the file and the history to be as they were.
                    b->DeleteJumps(e.txn);
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CBarlineChunk* b = d.Pick(o.barlines))
                e.txn.Add(std::make_unique<COpJumpSymbolIns>(b, e.txn.NextObjectId(), d.Below(13)));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CJumpChunk* j = d.Pick(o.jumps);
            if (!j) return;
            switch (d.Below(4)) {
                case 0:
                    j->Delete(e.txn);
                    break;
                case 1:
                    j->SetHidden(e.txn, !j->IsFlagged());
                    break;
                case 2:
                    j->SetPosition(e.txn, 0x8800000 + d.Below(0x2000), d.Between(-500, 500));
                    break;
                default:
                    // A jump was found through a barline in the list, so the list is not empty
                    // here. The barline picked may be the jump's own, which then gets a second
                    // mark.
                    j->CopyTo(d.Pick(o.barlines), e.txn);
            }
        },
        // clefs, keys, time signatures
        [](Edited& e, Objects& o, Dice& d) {
            if (CMeasure* m = d.Pick(o.measures))
                if (CClefChunk* clef = InsertClefChunk(e.txn, m, d.Between(0, 0x8000), e.txn.NextObjectId()))
                    clef->ChangeKind(e.txn, d.Between(1, 10));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CClefChunk* clef = d.Pick(o.clefs);
            if (clef && d.Coin())
                clef->ChangeKind(e.txn, d.Between(1, 10));
            else if (clef)
                clef->Delete(e.txn);
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CMeasure* m = d.Pick(o.measures))
                if (CKeySignatureChunk* key = InsertKeySignatureChunk(e.txn, e.txn.NextObjectId(), m))
                    key->Change(e.txn, d.Between(0, 7), d.Coin() ? 128 : 32, d.Coin());
        },
        [](Edited& e, Objects& o, Dice& d) {
            CKeySignatureChunk* key = d.Pick(o.keys);
            if (!key) return;
            switch (d.Below(3)) {
                case 0:
                    key->Delete(e.txn);
                    break;
                case 1:
                    key->ChangeVisibility(e.txn, !key->IsFlagged());
                    break;
                default:
                    key->Change(e.txn, d.Between(0, 7), d.Coin() ? 128 : 32, d.Coin());
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (CSystem* bar = d.Pick(o.bars))
                if (CTimeSignatureChunk* time = InsertTimeSignatureChunk(e.txn, bar, e.txn.NextObjectId()))
                    time->Change(e.txn, d.Between(1, 12), 1 << d.Between(1, 4), d.Coin());
        },
        [](Edited& e, Objects& o, Dice& d) {
            CTimeSignatureChunk* time = d.Pick(o.times);
            if (!time) return;
            switch (d.Below(3)) {
                case 0:
                    time->Delete(e.txn);
                    break;
                case 1:
                    time->ChangeVisibility(e.txn, !time->IsFlagged());
                    break;
                default:
                    time->Change(e.txn, d.Between(1, 12), d.Coin() ? 0 : 1 << d.Between(1, 4), d.Coin());
            }
        },
        // placed marks and MIDI chunks
        [](Edited& e, Objects& o, Dice& d) {
            const TypeTag kinds[] = {tags::kBreath,    tags::kDynamics, tags::kExpression,
                                     tags::kRehearsal, tags::kPedal,    tags::kTempoSymbol};
            if (CMeasure* m = d.Pick(o.measures))
                e.txn.Add(std::make_unique<COpSimpleMeasureChunkIns>(
                    m, kinds[d.Below(6)], d.Below(2), e.txn.NextObjectId(), d.Between(0, 0x8000)));
        },
        [](Edited& e, Objects& o, Dice& d) {
            CMeasure* m = d.Pick(o.measures);
            if (!m) return;
            switch (d.Below(3)) {
                case 0:
                    InsertTextChunk(e.txn, *m, d.Between(0, 0x8000));
                    break;
                case 1:
                    InsertTempoMarkChunk(e.txn, *m, d.Between(0, 0x8000), e.txn.NextObjectId());
                    break;
                default: {
                    const std::uint32_t id = e.txn.NextObjectId();
                    e.txn.Add(std::make_unique<COpGuitarChordChunkIns>(m, id, d.Between(0, 0x8000)));
                }
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            CMeasureSimplePosChunk* mark = d.Pick(o.marks);
            if (!mark) return;
            // Each kind of mark takes the new pitch, and then the casts below add what suits its
            // class. They are tried one after another and do not exclude each other, so a single
            // step can hold several different operations on one mark.
            mark->SetPitch(e.txn, std::uint32_t(0x8800000 + d.Between(-0x1000, 0x1000)));
            if (auto* text = dynamic_cast<CTextChunk*>(mark)) {
                TextBlock block;
                // The first line is sometimes empty, so a text block with a blank line before its
                // words is stored and restored as well.
                block.lines = {d.Coin() ? "dolce" : "", "rit."};
                block.styleIndex = d.Below(3);
                text->SetText(&e.txn, block);
            }
            if (auto* tempo = dynamic_cast<CTempoMarkChunk*>(mark))
                tempo->ChangeTempo(e.txn, d.Between(1, 8), d.Below(2), d.Between(30, 200));
            if (auto* word = dynamic_cast<CTempoSymbolChunk*>(mark))
                word->ChangeTempo(e.txn, d.Between(30, 200));
            if (auto* dynamic = dynamic_cast<CDynaSymbolChunk*>(mark))
                dynamic->SetVolume(e.txn, d.Below(128));
            if (auto* simple = dynamic_cast<CSimpleMeasureChunk*>(mark))
                simple->SetUncommonName(e.txn, d.Coin() ? "sub." : "");
            if (auto* chord = dynamic_cast<CGuitarChordChunk*>(mark)) {
                // The record is a copy with one field changed. The operation receives the full set
                // of values, so fields not touched here keep what they had.
                CGuitarChunkData record = chord->GetRecord();
                record.baseFret = std::uint8_t(d.Below(12));
                e.txn.Add(std::make_unique<COpGuitarChordChunkChange>(chord,
                                                                      GuitarChordValues{record, d.Below(3)}));
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            CMeasure* m = d.Pick(o.measures);
            if (m && d.Coin())
                InsertControlEvChunk(e.txn, m, e.txn.NextObjectId(), d.Below(0x2A000), d.Below(4),
                                     d.Below(128), d.Below(128));
            else if (CMidiChunk* c = d.Pick(o.midi))
                c->SetVoice(e.txn, d.Below(4));
        },
        // spanning symbols
        [](Edited& e, Objects& o, Dice& d) {
            // An ossia over some bars of an ossia staff.
            CStaff* staff = d.Pick(o.staves);
            if (!staff || staff->GetOssiaKind() == 0 || staff->GetMeasureCount() == 0) return;
            const int first = d.Below(staff->GetMeasureCount());
            // The last bar is at most two bars after the first and never past the end: of four
            // measures, first 2 with a draw of 2 gives 3, not 4. The start lies in 0 to 0x4000 and
            // the end in 0x4000 to 0x8000, so within one measure the end cannot come before the
            // start.
            const int last = std::min(staff->GetMeasureCount() - 1, first + d.Below(3));
            CMeasure* from = staff->GetMeasureAt(first);
            CMeasure* to = staff->GetMeasureAt(last);
            if (!from || !to) return;
            if (COssiaChunkData* ossia =
                    CreateOssia(e.txn, from, d.Between(0, 0x4000), to, d.Between(0x4000, 0x8000)))
                ossia->RebuildPieces();
        },
        [](Edited& e, Objects& o, Dice& d) {
            // A marker dragged along a row of some bars of its staff, or moved to a position.
            CLongChunkEnd* marker = d.Pick(o.markers);
            CMeasure* m = marker ? marker->GetMeasure() : nullptr;
            auto* staff = m ? dynamic_cast<CStaff*>(m->GetStaff()) : nullptr;
            if (!staff) return;
            const int at = m->GetIndexInStaff();
            const int first = std::max(0, at - d.Below(3));
            const int last = std::min(staff->GetMeasureCount() - 1, at + d.Below(3));
            // The pools are declared before the row that uses them, so they are destroyed after
            // it. The row runs from up to two measures before the marker's own to up to two after
            // it, and always includes the marker's own measure.
            ScorePools pools;
            LineStaff row(nullptr, nullptr, pools);
            for (int i = first; i <= last; ++i)
                if (CMeasure* measure = staff->GetMeasureAt(i)) row.AddMeasure(measure);
            if (d.Coin())
                marker->MoveToPosition(row, d.Between(-0x9000, 0x11000), e.txn);
            else
                marker->MoveToRowX(d.Between(-20000, 80000), row, e.txn);
        },
        [](Edited& e, Objects& o, Dice& d) {
            if (d.Coin()) {
                if (CLongChunkEnd* marker = d.Pick(o.markers)) marker->Delete(e.txn);
            } else if (CLongChunkData* data = d.Pick(o.longs)) {
                data->Delete(e.txn);
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            // One or both markers go to the same bars of another staff of the part; the symbol
            // follows them.
            CLongChunkData* data = d.Pick(o.longs);
            CStaff* other = d.Pick(o.staves);
            // Only staves of the same part qualify, because the measure is found by its index in
            // the staff and the two staves must count the same bars.
            if (!data || !other || !data->GetStaff() || data->GetStaff()->GetGrid() != other->GetGrid())
                return;
            for (CMeasureChunk* anchor : {data->GetStartAnchor(), data->GetEndAnchor()}) {
                CMeasure* into = anchor && anchor->GetMeasure()
                                     ? other->GetMeasureAt(anchor->GetMeasure()->GetIndexInStaff())
                                     : nullptr;
                // Each marker moves with a chance of three in four, if its measure changes at all.
                // Both go in 9 of 16 cases, one alone in 6 and neither in 1, so the symbol is also
                // seen with its markers in two staves. The call after the loop comes last because
                // it goes by where the markers now stand.
                if (into && into != anchor->GetMeasure() && d.Below(4) != 0)
                    e.txn.Add(std::make_unique<COpMeasureChunkChangeMeasure>(anchor, into));
            }
            data->MoveToAnchorStaff(e.txn);
        },
        [](Edited& e, Objects& o, Dice& d) {
            // A symbol pasted into another staff whose bars took its bars' chunks at an offset.
            CLongChunkData* data = d.Pick(o.longs);
            CStaff* other = d.Pick(o.staves);
            auto* own = data ? data->GetStaff() : nullptr;
            if (!data || !other || !own || own->GetGrid() != other->GetGrid()) return;
            // Half of the pastes keep the positions as they are. The others shift them by less
            // than a full measure of 0x8000, so what leaves a measure reaches the next one at
            // most.
            const std::int32_t offset = d.Coin() ? 0 : d.Between(1, 0x7FFF);
            CPasteAssociationsMap map;
            for (int i = 0; i < own->GetMeasureCount(); ++i) {
                CMeasure* source = own->GetMeasureAt(i);
                CMeasure* target = other->GetMeasureAt(i);
                if (!source || !target) continue;
                // The entry at 0 covers the source measure from its start. With an offset of
                // 0x1000 a second entry at 0x7000 names the next measure, since a position of
                // 0x7000 plus the offset is 0x8000, the start of that measure. The last measure of
                // the staff has no next one and gets the first entry only.
                map.RegisterMeasure(source->GetObjectId(), 0, target);
                if (CMeasure* next = target->GetNextInStaff(); next && offset > 0)
                    map.RegisterMeasure(source->GetObjectId(), 0x8000 - offset, next);
            }
            data->PasteInto(*other, e.txn, map, 0, offset);
        },
        // beams, slurs and ties
        [](Edited& e, Objects& o, Dice& d) {
            // A run of two to four chords of one voice in a measure joins a new beam.
            CMeasure* m = d.Pick(o.measures);
            auto* staff = m ? dynamic_cast<CStaff*>(m->GetStaff()) : nullptr;
            if (!staff) return;
            const std::vector<CStemChunk*> chords = VoiceChords(m, d.Below(4));
            if (chords.size() < 2) return;
            // The first chord is never the last of the list, so a second one always follows. With
            // five chords, first is 0 to 3; first 3 gives last 4 whatever the draw.
            const int first = d.Below(int(chords.size()) - 1);
            const int last = std::min(int(chords.size()) - 1, first + d.Between(1, 3));
            for (int i = first; i <= last; ++i)
                if (chords[std::size_t(i)]->GetBeam()) return;
            CBeamChunkData* beam = CreateBeamData(e.txn, staff);
            if (!beam) return;
            for (int i = first; i <= last; ++i) AssociateWithLongChunk(e.txn, beam, chords[std::size_t(i)]);
            // The position is worked out last, when all the chords have joined the beam.
            beam->AutoPosition(e.txn);
        },
        [](Edited& e, Objects& o, Dice& d) {
            CBeamChunkData* beam = d.Pick(LongsOf<CBeamChunkData>(o.longs));
            // The draw below needs at least one stem: for an empty list Below gives 0, which would
            // not be a valid index.
            if (!beam || beam->GetStems().empty()) return;
            CStemChunk* stem = beam->GetStems()[std::size_t(d.Below(int(beam->GetStems().size())))];
            switch (d.Below(6)) {
                case 0:
                    beam->ChangeStartHeight(e.txn, beam->GetStartHeight() + d.Between(-1000, 1000));
                    break;
                case 1:
                    beam->ChangeEndHeight(e.txn, beam->GetEndHeight() + d.Between(-1000, 1000));
                    break;
                case 2:
                    beam->Flip(e.txn);
                    break;
                case 3:
                    if (d.Coin())
                        beam->SplitAfter(e.txn, stem);
                    else
                        beam->SplitBefore(e.txn, stem);
                    break;
                case 4:
                    // The other beam must lie in the same staff, but it may be the very beam it is
                    // to be merged into, as the pick does not exclude it.
                    if (CBeamChunkData* other = d.Pick(LongsOf<CBeamChunkData>(o.longs));
                        other && other->GetStaff() == beam->GetStaff())
                        beam->MergeFrom(e.txn, other);
                    break;
                default:
                    e.txn.Add(std::make_unique<COpLongChunkDeassociate>(beam, stem));
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            // A slur from a measure to the same or the next measure of its staff, above or below.
            CMeasure* from = d.Pick(o.measures);
            if (!from) return;
            CMeasure* to = d.Coin() ? from : from->GetNextInStaff();
            if (!to) return;
            const std::int32_t start = d.Between(0, 0x7000);
            // Within one measure the end is drawn from start upward, so the slur never runs
            // backwards. Into the next measure any end will do, because the measure already puts
            // it later. With start at most 0x7000, at least 0x1000 is left for the end.
            const std::int32_t end = to == from ? d.Between(start, 0x8000) : d.Between(0, 0x8000);
            if (CSlurChunkData* slur = CreateSlur(e.txn, from, start, to, end))
                slur->SetPlacement(e.txn, d.Coin());
        },
        [](Edited& e, Objects& o, Dice& d) {
            CSlurChunkData* slur = d.Pick(LongsOf<CSlurChunkData>(o.longs));
            if (!slur) return;
            switch (d.Below(5)) {
                case 0:
                    slur->ChangeExtendDuration(e.txn, std::uint8_t(d.Below(100)), d.Coin());
                    break;
                case 1:
                    slur->SetCurveDirection(e.txn, d.Coin());
                    break;
                case 2:
                    slur->ChangeEndHeight(e.txn, d.Coin(), 0x8800000 + d.Between(-0x1000, 0x1400));
                    break;
                case 3:
                    slur->SetPlacement(e.txn, d.Coin());
                    break;
                default:
                    slur->ChangeVoice(e.txn, d.Between(-1, 3));
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            // A head tied to the next head of its pitch, or to another head of its pitch in its
            // staff (the editor ties heads of one step only).
            CNoteChunk* head = d.Pick(o.heads);
            if (!head || !head->GetStem() || !head->GetStem()->GetMeasure()) return;
            // The second head is drawn even when the coin then chooses the tie to the next head. A
            // picked pair must be two different heads with the same step and the same staff, each
            // in a chord that stands in a measure; two random heads often fail this and nothing
            // happens.
            CNoteChunk* target = d.Pick(o.heads);
            if (d.Coin())
                head->CreateTieToNext(e.txn, false);
            else if (target && target != head && target->GetStep() == head->GetStep() && target->GetStem() &&
                     target->GetStem()->GetMeasure() &&
                     target->GetStem()->GetMeasure()->GetStaff() == head->GetStem()->GetMeasure()->GetStaff())
                head->CreateTie(e.txn, target, d.Coin());
        },
        [](Edited& e, Objects& o, Dice& d) {
            CTieChunkData* tie = d.Pick(LongsOf<CTieChunkData>(o.longs));
            if (!tie) return;
            if (d.Coin())
                tie->ChangeProperty(e.txn, 1, tie->IsBelow() ? 0 : 1);
            else if (CNoteChunk* head = d.Coin() ? tie->GetFirstNote() : tie->GetSecondNote())
                e.txn.Add(std::make_unique<COpLongChunkDeassociate>(tie, head));
        },
        [](Edited& e, Objects& o, Dice& d) {
            // A trill over a stretch of one measure or into the next, with an accidental.
            CMeasure* from = d.Pick(o.measures);
            if (!from) return;
            CMeasure* to = d.Coin() ? from : from->GetNextInStaff();
            if (!to) return;
            const std::int32_t start = d.Between(0, 0x7000);
            const std::int32_t end = to == from ? d.Between(start, 0x8000) : d.Between(0, 0x8000);
            if (CTrillChunkData* trill = CreateTrill(e.txn, from, start, to, end))
                trill->ChangeAccidental(e.txn, std::vector<int>{0, 8, 32, 128}[std::size_t(d.Below(4))]);
        },
        [](Edited& e, Objects& o, Dice& d) {
            CTrillChunkData* trill = d.Pick(LongsOf<CTrillChunkData>(o.longs));
            if (!trill) return;
            switch (d.Below(5)) {
                case 0:
                    trill->ChangeAccidental(e.txn, std::vector<int>{0, 8, 32, 128}[std::size_t(d.Below(4))]);
                    break;
                case 1:
                    trill->ChangeValue(e.txn, d.Below(64));
                    break;
                case 2:
                    trill->ChangeVoice(e.txn, d.Between(-1, 3));
                    break;
                case 3:
                    trill->ChangeBasePitch(e.txn, 0x8800000 + d.Between(-0x1000, 0x1400));
                    break;
                default:
                    trill->Delete(e.txn);
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            // A glissando from a head to the same head of its voice's next chord, or one taken away.
            if (d.Coin()) {
                if (CNoteChunk* head = d.Pick(o.heads)) head->CreateGlissando(e.txn);
            } else if (CGlissChunkData* glissando = d.Pick(LongsOf<CGlissChunkData>(o.longs))) {
                glissando->Delete(e.txn);
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            // A measured tremolo between a chord and the next one of its voice, its strokes changed,
            // or taken away.
            if (d.Coin()) {
                CStemChunk* chord = d.Pick(o.chords);
                // A chord already in a tremolo is not given a second one. Without a partner, or if
                // the tremolo is not made, nothing is changed; otherwise the stroke count of 1 to
                // 4 is set in the same step.
                if (!chord || chord->IsInTremolo()) return;
                if (CStemChunk* next = chord->FindTremoloPartnerCandidate())
                    if (CLongTremoloChunkData* tremolo = CreateTremolo(e.txn, chord, next))
                        tremolo->ChangeProperty(e.txn, CLongTremoloChunkData::kStrokesProperty,
                                                d.Between(1, 4));
            } else if (CLongTremoloChunkData* tremolo = d.Pick(LongsOf<CLongTremoloChunkData>(o.longs))) {
                if (d.Coin())
                    tremolo->ChangeProperty(e.txn, CLongTremoloChunkData::kStrokesProperty, d.Between(1, 4));
                else
                    tremolo->Delete(e.txn);
            }
        },
        [](Edited& e, Objects& o, Dice& d) {
            // An arpeggio on a slice, or one given a range or a style, linked to a mark of another
            // staff of its bar, unlinked, or deleted with its chain.
            std::vector<CArpeggioChunk*> marks;
            // Objects has no list of arpeggios, so the marks are gathered here from the slices of
            // the same snapshot. Mark is null when there are none, and the cases that need one
            // test for it.
            for (CVerticalEventChunk* slice : o.slices)
                if (auto* mark = dynamic_cast<CArpeggioChunk*>(slice->GetArpeggio())) marks.push_back(mark);
            CArpeggioChunk* mark = d.Pick(marks);
            switch (d.Below(6)) {
                case 0:
                    // Only a slice without an arpeggio gets a new one, so a slice does not come to
                    // hold two through this edit.
                    if (CVerticalEventChunk* slice = d.Pick(o.slices); slice && !slice->GetArpeggio())
                        CArpeggioChunk::Insert(e.txn, slice, d.Below(2));
                    break;
                case 1:
                    if (mark) mark->ChangeStyle(e.txn, 32 * d.Below(5));
                    break;
                case 2:
                    if (mark) {
                        // The upper pitch is the lower one plus 0 to 7, so the range is never
                        // upside down; with a draw of 0 it is a single step.
                        const std::int32_t bottom = 0x88000 + d.Between(-6, 10);
                        mark->ChangePitches(e.txn, bottom + d.Below(8), bottom);
                    }
                    break;
                case 3:
                    // The other mark is picked from the whole score, and only the mark itself is
                    // excluded. Whether the two may be linked is left to Connect, so a refused
                    // link is among the cases run.
                    if (CArpeggioChunk* other = d.Pick(marks); mark && other && other != mark)
                        mark->Connect(e.txn, other);
                    break;
                case 4:
                    if (mark) mark->Disconnect(e.txn, d.Coin() ? mark->GetNext() : mark->GetPrevious());
                    break;
                default:
                    if (mark) mark->Delete(e.txn);
            }
        },
    };
}

// The score's file once its spanning symbols are laid out again, as the program lays them out
// after every edit, undo and redo (the curves and lengths they keep in the file follow their
// notes).
Bytes LaidOut(CScore& score) {
    // The layout changes stored values outside the history, so each file in a comparison must be
    // taken through this function. A file saved without it could differ only because its curves
    // had not been brought up to date. For each staff the symbols are refreshed first and their
    // geometry second.
    for (int p = 0; p < score.GetPartCount(); ++p)
        for (CStaff* staff : score.GetPart(p)->GetGrid()->GetStaves()) {
            staff->RefreshLongChunks();
            staff->RefreshLongChunksGeometry();
        }
    return lytest::SaveScore(score);
}

// Runs SEED's sequence of STEPS random edits, undos and redos.
void RunSequence(std::uint32_t seed, int steps) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Edited e;
    // The spanning symbols are added before the first file is saved and outside the history, so
    // undoing everything leads back to the score with them in it.
    wholescore::BuildSpans(e.grid);
    Dice d(seed);
    const std::vector<Edit> edits = Edits();
    // The file at each place of the history: files[i] with i groups in effect.
    std::vector<Bytes> files{LaidOut(e.Score())};
    int recorded = 0;
    for (int step = 0; step < steps; ++step) {
        // The number of groups in effect is also the index of the current file in files.
        const std::size_t before = e.undo.UndoCount();
        // The group an undo takes back or a redo runs, for the messages.
        const CMultiOperation* group = before > 0 ? e.undo.GetGroup(before - 1) : nullptr;
        // With 3 of 5 groups in effect, GetGroup(2) is the one an undo takes back and GetGroup(3)
        // the one a redo runs. The redo group is assumed here, and the undo branch below sets its
        // own. It has to be fetched before the call, which moves the cursor.
        if (e.undo.CanRedo()) group = e.undo.GetGroup(before);
        const int roll = d.Below(10);
        std::string what;
        // Rolls 0 and 1 undo and roll 2 redoes, when the history allows it. A roll of 0 or 1 at
        // the start of the history falls through to a redo if there is one, and otherwise to an
        // edit. The other seven rolls are edits, so at least seven steps in ten are edits on
        // average.
        if (roll < 2 && e.undo.CanUndo()) {
            what = "undo";
            group = e.undo.GetGroup(before - 1);
            ASSERT_TRUE(e.undo.Undo());
        } else if (roll < 3 && e.undo.CanRedo()) {
            what = "redo";
            ASSERT_TRUE(e.undo.Redo());
        } else {
            const int which = d.Below(int(edits.size()));
            what = "edit " + std::to_string(which);
            // The score is walked again for each edit, since the edit, undo or redo before it may
            // have removed or replaced objects.
            Objects o(e.Score());
            e.txn.Begin(1);
            edits[std::size_t(which)](e, o, d);
            e.txn.End();
        }
        const Bytes now = LaidOut(e.Score());
        const std::size_t at = e.undo.UndoCount();
        if (what != "undo" && what != "redo" && at == before + 1) {
            // A new step: it replaces the history after the cursor.
            files.resize(before + 1);
            files.push_back(now);
            ++recorded;
            continue;
        }
        // An edit that recorded nothing changed nothing; an undo or redo gives back the file of
        // its place.
        ASSERT_EQ(files.size(), e.undo.GetGroupCount() + 1) << "step " << step << " " << what;
        ASSERT_EQ(Differences(files[at], now), "")
            << "step " << step << " " << what << " of "
            << Members(what == "undo" || what == "redo" ? group : nullptr);
    }
    // Back to the start one group at a time, each place giving back its file.
    while (e.undo.CanUndo()) {
        // The group is fetched before the undo so that a failure can list the members that were
        // just taken back.
        const CMultiOperation* group = e.undo.GetGroup(e.undo.UndoCount() - 1);
        ASSERT_TRUE(e.undo.Undo());
        const std::size_t at = e.undo.UndoCount();
        ASSERT_EQ(Differences(files[at], LaidOut(e.Score())), "")
            << "undoing everything, back to place " << at << ", undo of " << Members(group);
    }
    EXPECT_EQ(Differences(files.front(), LaidOut(e.Score())), "") << "everything undone";
    while (e.undo.CanRedo()) ASSERT_TRUE(e.undo.Redo());
    // The last file belongs to the whole history in effect, so running every redo from the very
    // start must arrive at it, including groups the random part had undone and not redone.
    EXPECT_EQ(Differences(files.back(), LaidOut(e.Score())), "") << "everything redone";
    // A run in which the edits hardly ever found something to change would pass every comparison
    // and prove little. With 400 steps, more than 200 must have added a group to the history.
    EXPECT_GT(recorded, steps / 2);
}

TEST(OperationSequence, RandomEditsUndoAndRedoToTheSameBytes) {
    // Each seed builds its own score and history. A fatal failure ends only that seed's run, and
    // the others still go on, with the seed named in the trace.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 7u, 14u, 24u, 28u, 33u}) RunSequence(seed, 400);
}

}  // namespace operation_sequence_test
