// When the slices of a measure sound: start times from the durations of the four voices, the
// grace slices before or on the beat, and the check that the voices fill the bar.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "operations/properties.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/score.h"

namespace {

using Time = std::uint32_t;
// Marks a grace slice not placed yet. It is stored through a signed field as -1, so comparisons
// cast the start time back to Time first.
constexpr Time kUnset = 0xFFFFFFFFu;
constexpr int kWholeRest = 2;
constexpr std::int64_t kTolerance = 4;

// Rests of type 3 or lower. They advance their own voice without waiting for the others, so the
// timing and the length check treat them apart from notes and shorter rests.
bool IsLongRest(const ly::IDurationChunk* chunk) {
    return chunk && !chunk->IsStem() && chunk->GetDurationType() <= 3;
}

// Full is the written length; Reduced is what remains once a grace reduction has been set on the
// chunk.
Time Full(const ly::IDurationChunk* chunk) { return Time(chunk->GetDuration(true)); }
Time Reduced(const ly::IDurationChunk* chunk) { return Time(chunk->GetDuration(false)); }

}  // namespace

// Rebuilds all times from scratch in a fixed order: grace effects cleared, normal slices laid out
// voice by voice, the length stored, then the grace slices fitted around them. The result is true
// only when CHECK is set and CheckLength finds an error.
bool CMeasure::RecomputeTimes(bool withoutGrace, bool check) {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        ly::IVerticalEventChunk* slice = SliceAt(i, false);
        if (!slice) continue;
        // Must come before any timing: TimeGraceOnBeat adds to this value, so a second run would
        // otherwise pile up on the first.
        slice->SetGraceTimeTaken(0);
        for (int v = 0; v < 4; ++v)
            if (ly::IDurationChunk* chunk = slice->GetSlotChunk(v)) chunk->SetGraceReduction(0);
    }
    // Without a time signature the limit is INT_MAX, which leaves long rests at their full value
    // in the cap further down.
    const Time barLength =
        bar_ && bar_->GetTimeSignatureChunk() ? Time(bar_->GetTimeSignatureLength()) : Time(INT_MAX);
    // For each voice, the time up to which it is filled so far.
    std::array<Time, 4> ends{};
    const ly::IVerticalEventChunk* previous = nullptr;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        ly::IVerticalEventChunk* slice = SliceAt(i, true);
        if (!slice) continue;
        Time start = 0;
        bool any = false, onlyLongRests = true;
        int highestLongRest = -1;
        for (int v = 0; v < 4; ++v) {
            const ly::IDurationChunk* chunk = slice->GetSlotChunk(v);
            if (!chunk) continue;
            // The slice waits for the slowest of the voices it holds: with ends at 256 and 512 it
            // starts at 512.
            start = std::max(start, ends[std::size_t(v)]);
            any = true;
            if (IsLongRest(chunk))
                highestLongRest = v;
            else
                onlyLongRests = false;
        }
        // A slice never starts at or before the previous one because its voices were empty so far.
        if (previous && start <= Time(previous->GetStartTime())) {
            // The slice moves to the earliest end among the previous slice's chunks. If that one
            // starts at 512 with a chunk of 256, a slice whose only voice was silent so far goes
            // from 0 to 768.
            bool found = false;
            Time earliest = 0;
            for (int v = 0; v < 4; ++v) {
                const ly::IDurationChunk* chunk = previous->GetSlotChunk(v);
                if (!chunk) continue;
                const Time end = Time(previous->GetStartTime()) + Full(chunk);
                if (!found || end < earliest) earliest = end;
                found = true;
            }
            if (found && earliest > start) start = earliest;
        }
        // A slice of nothing but long rests follows its highest-numbered voice instead of the
        // latest one. Testing any first keeps the index -1 of an empty slice from being used.
        const Time sliceStart = any && onlyLongRests ? ends[std::size_t(highestLongRest)] : start;
        slice->SetStartTime(std::int32_t(sliceStart));
        for (int v = 0; v < 4; ++v) {
            const ly::IDurationChunk* chunk = slice->GetSlotChunk(v);
            if (!chunk) continue;
            // A long rest continues its own voice by at most one bar.
            if (IsLongRest(chunk))
                ends[std::size_t(v)] += std::min(Full(chunk), barLength);
            else
                ends[std::size_t(v)] = start + Full(chunk);
        }
        // Slices of long rests are no reference for the next one, since their start comes from a
        // single voice.
        if (any && !onlyLongRests) previous = slice;
    }
    length_ = std::int32_t(*std::max_element(ends.begin(), ends.end()));
    // Has to precede CheckLength, which may compare this measure with the bar's content length.
    if (bar_) bar_->UpdateContentLength();
    if (!withoutGrace) TimeGraceSlices();
    if (CMidiSyncObject* peer = GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) builder->MarkMeasureChanged(peer);
    return check ? CheckLength() : false;
}

void CMeasure::TimeGraceSlices() {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        ly::IVerticalEventChunk* slice = SliceAt(i, false);
        // Both passes skip a grace slice that has a time, so whichever pass runs first decides and
        // the second only places what is left.
        if (slice && slice->IsGraceSlice()) slice->SetStartTime(std::int32_t(kUnset));
    }
    const IPropertiesOwner* settings = bar_ ? bar_->GetSettings() : nullptr;
    if (!settings || ly::PreferenceIntOr(settings, kGraceNotesSetting, 1) == 1) {
        TimeGraceBeforeBeat();
        TimeGraceOnBeat();
    } else {
        TimeGraceOnBeat();
        TimeGraceBeforeBeat();
    }
    // A grace slice that neither pass could place (no note before or after it) starts with the
    // measure, never at an unset time.
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        ly::IVerticalEventChunk* slice = SliceAt(i, false);
        if (slice && slice->IsGraceSlice() && Time(slice->GetStartTime()) == kUnset) slice->SetStartTime(0);
    }
}

void CMeasure::TimeGraceOnBeat() {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        ly::IVerticalEventChunk* grace = SliceAt(i, false);
        if (!grace || !grace->IsGraceSlice() || Time(grace->GetStartTime()) != kUnset) continue;
        CMeasureChunk* nextChunk = FindNextVertical(chunks_[i]);
        ly::IVerticalEventChunk* next = nextChunk ? nextChunk->AsVerticalEvent() : nullptr;
        if (!next) continue;
        // The grace slice takes over the beat and the next slice gives way by the longest grace
        // note. With the next slice at 512 and a grace note of 64, the grace sounds at 512 and the
        // slice moves to 576.
        grace->SetStartTime(next->GetStartTime());
        Time longest = 0;
        for (int v = 0; v < 4; ++v)
            if (const ly::IDurationChunk* chunk = grace->GetSlotChunk(v))
                longest = std::max(longest, Reduced(chunk));
        // Remembers the shift, so that start time minus this value still gives the slice's place
        // in the rhythm; TimeGraceBeforeBeat and CheckLength rely on it.
        next->SetGraceTimeTaken(std::int32_t(Time(next->GetGraceTimeTaken()) + longest));
        next->SetStartTime(std::int32_t(Time(next->GetStartTime()) + longest));
    }
}

void CMeasure::TimeGraceBeforeBeat() {
    const ly::IVerticalEventChunk* following = nullptr;
    // Runs backwards so that the grace slice nearest the beat is placed first and earlier ones
    // line up in front of it.
    for (std::size_t k = chunks_.size(); k-- > 0;) {
        ly::IVerticalEventChunk* slice = SliceAt(k, false);
        if (!slice) continue;
        if (!slice->IsGraceSlice()) {
            following = slice;
            continue;
        }
        if (Time(slice->GetStartTime()) != kUnset) continue;
        std::array<ly::IDurationChunk*, 4> before{};
        std::array<Time, 4> nominal{}, current{};
        Time longest = 0;
        for (int v = 0; v < 4; ++v) {
            ly::IDurationChunk* chunk = slice->GetSlotChunk(v);
            if (!chunk) continue;
            longest = std::max(longest, Full(chunk));
            // The preceding note of the voice, past other grace notes.
            ly::IDurationChunk* p = FindPrevInVoice(chunk, v);
            while (p) {
                const int at = IndexOfSliceHolding(p);
                const ly::IVerticalEventChunk* holder = at < 0 ? nullptr : SliceAt(std::size_t(at), false);
                if (holder && !holder->IsGraceSlice()) {
                    before[std::size_t(v)] = p;
                    const Time start = Time(holder->GetStartTime());
                    // The nominal end leaves out any on-beat shift of the holder, while the
                    // current end uses its actual start and remaining length. Nominal ends choose
                    // which notes make room, current ends tell where free time begins.
                    nominal[std::size_t(v)] = Full(p) + start - Time(holder->GetGraceTimeTaken());
                    current[std::size_t(v)] = Reduced(p) + start;
                    break;
                }
                p = FindPrevInVoice(p, v);
            }
        }
        // Grace notes after the last normal slice are fitted against the end of the measure's
        // content.
        const Time base = following ? Time(following->GetStartTime()) : Time(length_);
        Time most = base;
        for (int v = 0; v < 4; ++v)
            if (slice->GetSlotChunk(v)) most = std::max(most, nominal[std::size_t(v)]);
        // Only voices whose preceding note reaches the latest end count here; a note that stops
        // earlier leaves room already and is not shortened.
        Time end = most;
        for (int v = 0; v < 4; ++v)
            if (slice->GetSlotChunk(v) && nominal[std::size_t(v)] == most)
                end = std::min(end, current[std::size_t(v)]);
        if (end == 0) continue;  // left for the other pass
        slice->SetStartTime(std::int32_t(end - longest));
        // The reduction runs from the nominal end to the start of the grace slice, so it grows
        // with each one. For a note from 0 to 256 before two grace slices of 32, the later starts
        // at 224 and cuts 32, then the earlier starts at 192 and cuts 64.
        for (int v = 0; v < 4; ++v)
            if (before[std::size_t(v)] && nominal[std::size_t(v)] == most)
                before[std::size_t(v)]->SetGraceReduction(std::int32_t(most - end + longest));
    }
}

bool CMeasure::CheckLength() {
    // Cleared before the exits below, so a measure exempt from the check carries no old error.
    rhythmError_ = false;
    if (!staff_ || staff_->GetOssiaKind() != 0 || !bar_ || repeatLast_ || bar_->GetMultiRestCount() != 0)
        return false;
    const bool byTimeSignature = bar_->IsLengthFromTimeSignature() && bar_->GetTimeSignatureChunk();
    Time expected;
    if (byTimeSignature) {
        expected = Time(bar_->GetTimeSignatureLength());
    } else {
        // Without a time signature to go by, the measures of a bar are compared with each other;
        // once a flag is reported, this one is marked without being added up.
        const int index = bar_->IndexOfMeasure(this);
        if (index > 0 && bar_->AnyFlaggedAmong(index)) {
            rhythmError_ = true;
            return true;
        }
        expected = bar_->GetContentLength();
    }
    const Time barLength =
        bar_->GetTimeSignatureChunk() ? Time(bar_->GetTimeSignatureLength()) : Time(INT_MAX);
    std::array<Time, 4> filled{};
    std::array<bool, 4> used{};
    int normalSlices = 0;
    bool wholeRest = false;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const ly::IVerticalEventChunk* slice = SliceAt(i, true);
        if (!slice) continue;
        ++normalSlices;
        // Takes the on-beat grace shift back out, otherwise a displaced note would look like a gap
        // in its voice.
        const Time at = Time(slice->GetStartTime()) - Time(slice->GetGraceTimeTaken());
        for (int v = 0; v < 4; ++v) {
            const ly::IDurationChunk* chunk = slice->GetSlotChunk(v);
            if (!chunk) continue;
            const std::size_t s = std::size_t(v);
            // Only a whole rest stands for a whole bar: it counts at most one bar, as in the
            // timing; a breve or half rest counts its value.
            const Time rest = !IsLongRest(chunk)                       ? 0
                              : chunk->GetDurationType() == kWholeRest ? std::min(Full(chunk), barLength)
                                                                       : Full(chunk);
            // As the first entry of a voice, a whole rest counts from zero, wherever its slice
            // starts.
            if (!used[s] && !chunk->IsStem() && chunk->GetDurationType() == kWholeRest) {
                filled[s] = rest;
                used[s] = true;
                wholeRest = true;
            } else if (IsLongRest(chunk)) {
                filled[s] = (used[s] ? filled[s] : 0) + rest;
                used[s] = true;
            } else {
                // A note or short rest must begin exactly where its voice left off, so gaps and
                // overlaps both fail. The first entry of a voice is exempt and may come in late.
                if (used[s] && filled[s] != at) {
                    rhythmError_ = true;
                    return true;
                }
                filled[s] = at + Full(chunk);
                used[s] = true;
            }
        }
    }
    // A lone whole rest stands for the full bar whatever its length, so the totals are not
    // compared.
    if (normalSlices == 1 && wholeRest) return false;
    for (int v = 0; v < 4; ++v) {
        if (!used[std::size_t(v)]) continue;
        // Signed 64-bit arithmetic keeps a short voice from wrapping around. With 1024 expected,
        // 1020 still passes and 1019 does not.
        if (std::llabs(std::int64_t(filled[std::size_t(v)]) - std::int64_t(expected)) <= kTolerance) continue;
        if (byTimeSignature) {
            rhythmError_ = true;
            return true;
        }
        // The mismatch is with the bar's own content here, so the bar flags its measures together
        // instead of this one alone.
        bar_->FlagAllMeasures();
    }
    return false;
}
