#pragma once
// Moves note starts and lengths of MIDI measures onto grids of ticks, evens out chords for a
// single voice, and keeps played triplets as they are.
#include <cstdint>
#include <unordered_set>

class CEditTransaction;
class CMidi;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiQuantizer {
public:
    // Rounding of lengths: down, up to the next step, or to the nearest (a half rounds down).
    enum Mode : int { kShorten = 0, kLengthen = 1, kJustify = 2 };

    CMidiQuantizer() { Init(); }
    // Justify, no tolerance, no tuplets, every event, no transaction.
    void Init();

    int m_nMode = kJustify;
    std::int32_t m_nTolerance = 0;
    bool m_bTuplets = false;
    bool m_bSelectedOnly = false;
    // Every change goes through it when set; without it the model changes directly.
    CEditTransaction* m_pTransaction = nullptr;

    std::int32_t RoundToGrid(std::int32_t tick, std::int32_t grid) const;

    // Starts on grid A, lengths on grid B.
    void QuantizeMeasure(CMidiMeasure& measure, std::int32_t a, std::int32_t b);
    // Starts on grid A, ends on grid B.
    void QuantizeStartsMeasure(CMidiMeasure& measure, std::int32_t a, std::int32_t b);
    void QuantizeTrack(CMidiTrack& track, std::int32_t a, std::int32_t b);
    void QuantizePart(CMidiPart& part, std::int32_t a, std::int32_t b);
    void QuantizeStartsPart(CMidiPart& part, std::int32_t a, std::int32_t b);
    void QuantizeAllParts(CMidi& midi, std::int32_t a, std::int32_t b);
    void QuantizeStartsAndEndsAllParts(CMidi& midi, std::int32_t a, std::int32_t b);
    // Evens out the chords of every measure (ONEVOICE) and cuts notes at the next start.
    void PrepareParts(CMidi& midi, bool oneVoice);

private:
    // Both quantise operations; ENDS puts note ends on grid B instead of rounding lengths.
    void Quantize(CMidiMeasure& measure, std::int32_t a, std::int32_t b, bool ends);
    void PrepareMeasure(CMidiMeasure& measure, bool oneVoice);
    // The notes of the measure's played triplet runs on GRID; they keep their times.
    std::unordered_set<const CMidiNote*> FindTripletRuns(const CMidiMeasure& measure,
                                                         std::int32_t grid) const;
    bool Takes(const CMidiTrackEvent& event) const;
    void MoveNote(CMidiNote& note, std::int64_t tick, std::int32_t length);
    // Lets NOTE sound LENGTH ticks from its own start (its chain is shortened or lengthened).
    void SetNoteLength(CMidiNote& note, std::int32_t length);
    void DeleteNote(CMidiNote& note);
    void MoveEvent(CMidiTrackEvent& event, std::int32_t offset);
};

// COUNT note values of CODE with DOTS, divided by DIVISOR, in the document's ticks.
void NoteTicksRatio(const CMidi& midi, std::int32_t count, std::int32_t divisor, int code, int dots,
                    std::int32_t& quotient, std::int32_t& remainder);
