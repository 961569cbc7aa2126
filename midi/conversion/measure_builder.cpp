// The notation of one score measure from one MIDI measure: key signature, the notes and rests of
// each voice cut into values that can be written, ties and lyrics.
//
// Times inside the measure are counted in 1/512 of a whole note, for positions and lengths alike.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "midi/conversion/midi_conversion.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "score/lyric_syllable.h"
#include "score/measure.h"
#include "score/system.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"

namespace {

// Units of a whole note.
constexpr std::int32_t kWhole = 512;

std::unordered_map<const CMidiNote*, BuiltScoreNotes>& BuiltNotes() {
    static std::unordered_map<const CMidiNote*, BuiltScoreNotes> notes;
    return notes;
}

// One run of 1 bits followed only by 0 bits: a plain or dotted value, from a 128th (4) up to a
// dotted breve; shorter pieces have no note value.
bool IsNotatable(std::int32_t value) {
    if (value < 4 || value >= 2048) return false;
    while (!(value & 1)) value >>= 1;
    return (value & (value + 1)) == 0;
}

// The largest value that can be written in one piece, at most LIMIT and a multiple of GRID.
std::int32_t LargestNotatable(std::int32_t limit, std::int32_t grid) {
    for (std::int32_t v = limit / grid * grid; v >= grid; v -= grid)
        if (IsNotatable(v)) return v;
    return grid;
}

struct LyricAt {
    std::int32_t position;
    std::string text;
};

// The notation of one voice of the measure.
class VoiceWriter {
public:
    VoiceWriter(CMeasure& measure, CEditTransaction& transaction, int voice, std::int32_t length,
                std::vector<std::int32_t> points)
        : measure_(measure),
          transaction_(transaction),
          voice_(voice),
          length_(length),
          points_(std::move(points)) {
        std::sort(points_.begin(), points_.end());
    }

    // Rests over [FROM, TO).
    void Rests(std::int32_t from, std::int32_t to) {
        key_ = -1;
        Split(from, to, kWhole);
    }
    // One note of KEY over [FROM, TO) at grid GRID; answers its first and last score notes.
    BuiltScoreNotes Note(int key, std::int32_t from, std::int32_t to, std::int32_t grid) {
        key_ = key;
        piece_ = {};
        if (IsNotatable(to - from))
            Place(from, to, grid);
        else
            Split(from, to, grid);
        key_ = -1;
        return piece_;
    }
    bool WroteNote() const { return wroteNote_; }

    // The bar fraction of a position, a hair early so that the slice time rounds up onto it.
    double Fraction(std::int32_t position) const {
        const std::int64_t bar = measure_.GetBarLength();
        const std::int64_t time = std::int64_t(position) * bar / length_;
        return position <= 0 || bar <= 0 ? 0.0 : (double(time) - 0.25) / double(bar);
    }

private:
    // Cut at every time point inside; each piece is written or split.
    void Place(std::int32_t from, std::int32_t to, std::int32_t grid) {
        std::int32_t start = from;
        for (std::int32_t p : points_)
            if (p > start && p < to) {
                Piece(start, p, grid);
                start = p;
            }
        Piece(start, to, grid);
    }
    void Piece(std::int32_t from, std::int32_t to, std::int32_t grid) {
        if (to <= from) return;
        if (IsNotatable(to - from))
            Write(from, to - from);
        else
            Split(from, to, grid);
    }
    // A part of a split: placed when it can be written in one value, else split on a finer grid.
    void Part(std::int32_t from, std::int32_t to, std::int32_t grid) {
        if (to <= from) return;
        if (IsNotatable(to - from))
            Place(from, to, grid);
        else
            Split(from, to, grid / 2);
    }
    // Cuts [FROM, TO) on the bar-relative grid lines, coarsest first.
    void Split(std::int32_t from, std::int32_t to, std::int32_t grid) {
        if (grid <= 0 || to <= from) return;
        const std::int32_t a = from / grid * grid;
        const std::int32_t b = to / grid * grid;
        if (a == b) {
            Part(from, to, grid);
            return;
        }
        if (b == a + grid) {
            Part(from, b, grid);
            Part(b, to, grid);
            return;
        }
        const std::int32_t head = (from + grid - 1) / grid * grid;
        Part(from, head, grid);
        // Whole cells: one value when they make one, else the largest values first (five
        // quarters of a 5/4 bar: a whole and a quarter).
        for (std::int32_t at = head; at < b;) {
            const std::int32_t n = IsNotatable(b - at) ? b - at : LargestNotatable(b - at, grid);
            Place(at, at + n, grid);
            at += n;
        }
        Part(b, to, grid);
    }
    void Write(std::int32_t at, std::int32_t value) {
        const double fraction = Fraction(at);
        if (key_ < 0) {
            measure_.InsertRestAtTime(transaction_, fraction, value, voice_);
            return;
        }
        auto* note =
            dynamic_cast<CNoteChunk*>(measure_.InsertNoteAtTime(transaction_, key_, fraction, value, voice_));
        if (!note) return;
        wroteNote_ = true;
        if (piece_.last) piece_.last->CreateTie(transaction_, note, false);
        if (!piece_.first) piece_.first = note;
        piece_.last = note;
    }

    CMeasure& measure_;
    CEditTransaction& transaction_;
    int voice_;
    std::int32_t length_;
    std::vector<std::int32_t> points_;
    int key_ = -1;
    BuiltScoreNotes piece_;
    bool wroteNote_ = false;
};

// The notes of a performance group are not written.
bool IsWrittenNote(const CMidiNote* note) { return note && !note->GetGroup(); }

// The written key signature moved by the transposition's interval (a semitone is seven fifths).
int WrittenKey(int key, int transposition) {
    if (transposition == 0) return std::clamp(key, -7, 7);
    return ly::FloorMod(key - 7 * transposition + 6, 12) - 6;
}

// The note continues, with the same key, at the start of the next measure of its track.
CMidiNote* TiePartner(const CMidiNote* note, const CMidiMeasure& measure) {
    CMidiNote* next = note->GetTiedNext();
    if (!next || next->GetKey() != note->GetKey() || next->GetWrittenOffset() != 0) return nullptr;
    return next->GetMeasure() && next->GetMeasure() == measure.GetNext() ? next : nullptr;
}

// Nothing of VOICE sounds in NOTE's measure while NOTE sounds (NOTE itself aside).
bool VoiceFreeFor(const CMidiNote* note, int voice) {
    const CMidiMeasure* m = note->GetMeasure();
    const std::int32_t start = note->GetWrittenOffset(), end = start + note->GetWrittenDuration();
    for (CMidiTrackEvent* e : m->GetEvents()) {
        const CMidiNote* other = NoteCast(e);
        if (!IsWrittenNote(other) || other == note || other->GetVoice() != voice) continue;
        const std::int32_t s = other->GetWrittenOffset(), f = s + other->GetWrittenDuration();
        if (s < end && start < f) return false;
    }
    return true;
}

CScore* ScoreOf(const CMeasure& measure) {
    auto* bar = dynamic_cast<CSystem*>(measure.GetBar());
    return bar ? bar->GetScore() : nullptr;
}

}  // namespace

BuiltScoreNotes FindBuiltScoreNotes(const CMidiNote* note) {
    auto it = BuiltNotes().find(note);
    return it == BuiltNotes().end() ? BuiltScoreNotes{} : it->second;
}

void ForgetBuiltScoreNotes() { BuiltNotes().clear(); }

bool BuildScoreMeasureFromMidi(CMidiMeasure& midiMeasure, CMeasure& scoreMeasure,
                               CEditTransaction& transaction, unsigned flags, int transposition,
                               MidiTiePairs& pairs, MidiKeySignatureIndex* keys) {
    // 1. Key signature.
    if (const CMidiMetaKeySignature* key =
            keys ? keys->Find(midiMeasure) : midiMeasure.GetKeySignatureEvent(true)) {
        const int n = WrittenKey(key->GetKey(), transposition);
        scoreMeasure.SetKeySignature(transaction, n < 0 ? -n : n,
                                     n < 0   ? ly::kKeyFlats
                                     : n > 0 ? ly::kKeySharps
                                             : 0,
                                     false);
    }

    MidiTimeSignature signature;
    midiMeasure.GetTimeSignature(signature);
    const std::int64_t wholeTicks =
        std::int64_t(midiMeasure.GetBeatTicks()) * std::max(signature.denominator, 1);
    auto units = [&](std::int64_t ticks) {
        return wholeTicks > 0 ? std::int32_t(ticks * kWhole / wholeTicks) : 0;
    };
    const std::int32_t length = units(midiMeasure.GetLength());
    const std::int32_t grid = kWhole / std::max(signature.denominator, 1);

    // Ties into the next measure: the partner takes the note's voice when that voice is free there.
    for (CMidiTrackEvent* e : midiMeasure.GetEvents()) {
        CMidiNote* note = NoteCast(e);
        if (!IsWrittenNote(note) || note->GetVoice() < 0) continue;
        CMidiNote* partner = TiePartner(note, midiMeasure);
        if (!partner) continue;
        if (partner->GetVoice() != note->GetVoice() && VoiceFreeFor(partner, note->GetVoice()))
            partner->SetVoice(note->GetVoice());
        if (partner->GetVoice() == note->GetVoice()) pairs.emplace_back(note, partner);
    }

    // 2. The events of each voice, in order.
    std::vector<CMidiTrackEvent*> voices[4];
    unsigned used = 0;
    for (CMidiTrackEvent* e : midiMeasure.GetEvents()) {
        if (CMidiNote* note = NoteCast(e)) {
            if (!IsWrittenNote(note) || note->GetVoice() < 0 || note->GetVoice() > 3) continue;
            voices[note->GetVoice()].push_back(e);
            used |= 1u << note->GetVoice();
        } else if (CMidiDurationEndEvent* end = NoteEndCast(e)) {
            const CMidiNote* owner = NoteCast(end->GetOwner());
            if (IsWrittenNote(owner) && owner->GetVoice() >= 0 && owner->GetVoice() <= 3)
                voices[owner->GetVoice()].push_back(e);
        } else if (e->GetStatusField() == kStatusMeta) {
            voices[0].push_back(e);
        }
    }
    if (!used) used = 1;

    // 3. Each voice.
    bool anyNote = false;
    for (int v = 0; v < 4 && (flags & kBuildNotes); ++v) {
        if (!(used & (1u << v))) continue;
        const std::vector<CMidiTrackEvent*>& events = voices[v];
        std::vector<std::int32_t> points;
        for (CMidiTrackEvent* e : events)
            if (NoteCast(e) || NoteEndCast(e) || e->IsMeta(kMetaLyric))
                points.push_back(units(e->GetWrittenOffset()));
        VoiceWriter writer(scoreMeasure, transaction, v, length, points);
        std::vector<LyricAt> lyrics;
        std::int32_t cursor = 0;
        for (CMidiTrackEvent* e : events) {
            const std::int32_t at = units(e->GetWrittenOffset());
            if (CMidiNote* note = NoteCast(e)) {
                const std::int32_t end = std::min(
                    length, units(std::int64_t(note->GetWrittenOffset()) + note->GetWrittenDuration()));
                if (at > cursor) writer.Rests(cursor, at);
                if (end > at) BuiltNotes()[note] = writer.Note(note->GetKey() - transposition, at, end, grid);
                cursor = std::max(cursor, end);
            } else if (NoteEndCast(e)) {
                cursor = std::max(cursor, at);
            } else if (e->IsMeta(kMetaLyric)) {
                if (auto* text = dynamic_cast<CMidiMetaText*>(e)) lyrics.push_back({at, text->GetText()});
            }
        }
        if (points.empty())
            scoreMeasure.InsertMidBarRest(transaction);
        else if (cursor < length)
            writer.Rests(cursor, length);
        anyNote = anyNote || writer.WroteNote();

        // 4. Lyrics: a word ends with a space, other syllables go on with a hyphen, an empty
        // text holds the syllable before it with an extender.
        CVerticalEventChunk* previous = nullptr;
        for (const LyricAt& lyric : lyrics) {
            auto* slice = dynamic_cast<CVerticalEventChunk*>(
                scoreMeasure.FindOrInsertSliceAt(transaction, writer.Fraction(lyric.position), false));
            if (!slice) continue;
            if (lyric.text.empty()) {
                if (previous) {
                    LyricSyllable held = previous->GetLyric(0);
                    held.separator = '_';
                    previous->ChangeLyric(transaction, 0, held);
                }
                slice->ChangeLyric(transaction, 0, LyricSyllable("_", '_', 0));
            } else if (lyric.text.back() == ' ') {
                slice->ChangeLyric(transaction, 0,
                                   LyricSyllable(lyric.text.substr(0, lyric.text.size() - 1), ' ', 0));
            } else {
                // a closing hyphen is the separator itself, not part of the syllable
                const bool hyphen = lyric.text.size() > 1 && lyric.text.back() == '-';
                slice->ChangeLyric(
                    transaction, 0,
                    LyricSyllable(hyphen ? lyric.text.substr(0, lyric.text.size() - 1) : lyric.text, '-', 0));
            }
            previous = slice;
        }
    }

    // 5. Slices, stems and beams; a measure without notes is hidden.
    if (flags & kBuildVerticals) scoreMeasure.RefreshOwnVerticals(transaction);
    if (flags & kBuildSecondaryStems) scoreMeasure.RecomputeStemExtents();
    if (flags & kBuildStemGroups) scoreMeasure.RebuildStemGroups(transaction);
    if (flags & kBuildNotes) scoreMeasure.SetVisible(transaction, anyNote);
    midiMeasure.SortEventsPerformed();
    if (CMidi* midi = midiMeasure.GetTrack() ? midiMeasure.GetTrack()->GetMidi() : nullptr)
        if (midi->GetScore() && midi->GetScore() == ScoreOf(scoreMeasure) &&
            midiMeasure.GetPeer() != &scoreMeasure)
            midiMeasure.SetPeer(&scoreMeasure);
    return true;
}

void CreateScoreTiesFromPairs(CEditTransaction& transaction, const MidiTiePairs& pairs) {
    for (const auto& [first, second] : pairs) {
        CNoteChunk* from = FindBuiltScoreNotes(first).last;
        CNoteChunk* to = FindBuiltScoreNotes(second).first;
        if (!from || !to || from == to) continue;
        // The end of the first note's tie chain; nothing when it reaches the second note already.
        bool tied = false;
        for (CNoteChunk* next = from->GetTiedToNote(); next; next = next->GetTiedToNote()) {
            if (next == to) {
                tied = true;
                break;
            }
            from = next;
        }
        if (!tied && !from->GetTiedToNote()) from->CreateTie(transaction, to, false);
    }
}
