#pragma once
// Turns a MIDI document into notation: a new score filled part by part, track by track and
// measure by measure, and the measure builder that the notation of edited MIDI reuses.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "midi/model/midi_services.h"
#include "midi/model/quantizer.h"

class CEditTransaction;
class CHint;
class CMidiInstrumentList;
class CUndoList;
class CMeasure;
class CMidi;
class CMidiMeasure;
class CMidiMetaKeySignature;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CNoteChunk;
class CPart;
class CProgressJob;
class CScore;
class CStaff;

// MIDI notes whose score notes are to be tied once both exist.
using MidiTiePairs = std::vector<std::pair<CMidiNote*, CMidiNote*>>;

// Option flags of the measure builder.
enum MidiBuildFlags : unsigned {
    kBuildNotes = 1,
    kBuildVerticals = 2,
    kBuildSecondaryStems = 4,
    kBuildStemGroups = 8,
    kBuildAll = 15,
};

// The conversion of one MIDI document; one at a time, reachable through Current while it lives.
class CMidiConversion {
public:
    explicit CMidiConversion(CMidi* midi);
    ~CMidiConversion();
    CMidiConversion(const CMidiConversion&) = delete;
    CMidiConversion& operator=(const CMidiConversion&) = delete;

    static CMidiConversion* Current();

    CMidi* GetMidi() const { return midi_; }
    // Voices 0..MAXVOICE are used (0 to 3).
    void SetMaxVoice(int maxVoice) { maxVoice_ = maxVoice; }
    int GetMaxVoice() const { return maxVoice_; }
    // Bars on every line of each converted part (0: automatic).
    void SetMeasuresPerLine(int count) { measuresPerLine_ = count; }
    int GetMeasuresPerLine() const { return measuresPerLine_; }
    // Notes left out of the notation because all four voices sounded when they started.
    int GetLeftOutNotes() const { return leftOutNotes_; }

    // Fills SCORE (a new document's) from the MIDI document; false when cancelled or failed.
    // JOB (may be null) gets the steps and is asked for cancellation before each measure.
    bool ConvertToScore(CScore& score, CProgressJob* job = nullptr);
    // One MIDI part into PART (a new part of the score); false when cancelled or failed.
    bool ConvertMidiPart(CMidiPart& midiPart, CPart& part, CEditTransaction& transaction, CProgressJob* job);
    // One track into STAFF; false when cancelled or failed.
    bool ConvertMidiTrack(CMidiTrack& track, CStaff& staff, CEditTransaction& transaction, CProgressJob* job);

private:
    CMidi* midi_;
    int maxVoice_ = 0;
    int measuresPerLine_ = 0;
    int leftOutNotes_ = 0;
    // While a part's tracks are built: the bars are retimed whole when the part is done.
    bool deferRetiming_ = false;
};

// ConvertToScore behind the progress dialog.
bool ConvertMidiToScore(CMidiConversion& context, CScore& score);

// Prepares the naming and beat-group tables (they are built in; kept for the callers).
void InitMidiConversionTables();

// Splits a format-0 document's single track into one track per channel (BYCHANNEL).
void SplitFormat0ForConversion(CMidi& midi, bool byChannel);

// How the MIDI data is made ready for notation (the options dialog's choices).
struct MidiQuantizeOptions {
    std::int32_t noteOnGrid = 0;
    std::int32_t durationGrid = 0;
    // Lengths rounded down, up or to the nearest.
    int lengthMode = CMidiQuantizer::kJustify;
    // Ends on the duration grid (false) or lengths (true).
    bool lengths = false;
    bool tuplets = false;
    // Chords evened out for a single voice.
    bool oneVoice = true;
    bool byChannel = false;
};
// Quantises MIDI as OPTIONS say (the tolerance a third of the finer grid), evens out its chords
// for one voice, and splits a format-0 file.
void PrepareMidiForConversion(CMidi& midi, const MidiQuantizeOptions& options);

// The key signature a MIDI measure takes (CMidiMeasure::GetKeySignatureEvent(true)), found
// without walking back through every earlier measure each time: what each measure and the ones
// before it hold is remembered. A measure whose events change is to be forgotten (Forget).
class MidiKeySignatureIndex {
public:
    CMidiMetaKeySignature* Find(const CMidiMeasure& measure);
    // MEASURE and the measures after it are looked at again when next needed.
    void Forget(const CMidiMeasure& measure);

private:
    struct Summary {
        // The last key signature event of the measure or the nearest earlier one holding one.
        CMidiTrackEvent* last = nullptr;
        // The latest tick an event of the measure or an earlier one lies at (start + offset).
        std::int64_t reach = INT64_MIN;
    };
    const Summary& SummaryOf(const CMidiMeasure& measure);
    CMidiMetaKeySignature* FindInColumn(const CMidiSystem& column, int track);
    CMidiTrackEvent* FindBefore(const CMidiTrack& track, std::int32_t tick);

    std::unordered_map<const CMidiMeasure*, Summary> summaries_;
};

// Builds the notation of SCOREMEASURE from MIDIMEASURE (kBuild* FLAGS), keys written
// TRANSPOSITION semitones lower, each note in the voice it carries (AssignMidiVoices); a note
// whose tie partner starts the next measure goes to PAIRS. The score notes written for each MIDI
// note are remembered (FindBuiltScoreNotes). KEYS (may be null) answers the key signature.
bool BuildScoreMeasureFromMidi(CMidiMeasure& midiMeasure, CMeasure& scoreMeasure,
                               CEditTransaction& transaction, unsigned flags, int transposition,
                               MidiTiePairs& pairs, MidiKeySignatureIndex* keys = nullptr);
// Ties the score notes the builder wrote for the pairs' MIDI notes: the end of the first note's
// tie chain to the second note's first score note (nothing when they are tied already).
void CreateScoreTiesFromPairs(CEditTransaction& transaction, const MidiTiePairs& pairs);

// The first and last score notes the measure builder wrote for a MIDI note (null when none).
struct BuiltScoreNotes {
    CNoteChunk* first = nullptr;
    CNoteChunk* last = nullptr;
};
BuiltScoreNotes FindBuiltScoreNotes(const CMidiNote* note);
// Forgets what the builder wrote; call before a run over measures of another score.
void ForgetBuiltScoreNotes();

// Gives each note of MEASURE a voice 0..MAXVOICE, or, while those all sound, one of the further
// voices up to 3 (-1: all four sound, the note is not written and counted in LEFTOUT); answers
// the voices used as bits 0 to 3.
unsigned AssignMidiVoices(CMidiMeasure& measure, int maxVoice, int* leftOut = nullptr);

// A copy of a MIDI document's tracks, events and file format in a document of its own (object
// ids and instruments, no undo): what the conversion quantises and splits, so the document the
// user converts from stays as it was.
class CMidiWorkingCopy : public ly::IMidiDocument {
public:
    CMidiWorkingCopy();
    ~CMidiWorkingCopy() override;
    CMidiWorkingCopy(const CMidiWorkingCopy&) = delete;
    CMidiWorkingCopy& operator=(const CMidiWorkingCopy&) = delete;

    // The copy of SOURCE, or null when it cannot be made.
    static std::unique_ptr<CMidiWorkingCopy> Make(CMidi& source);
    CMidi& GetMidi() { return *midi_; }

    std::uint32_t* GetIdCounter() override { return &counter_; }
    ly::IPathObject* GetEditScore() override { return nullptr; }
    ly::IPathObject* GetEditMidi() override;
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return nullptr; }
    CEditTransaction* GetEditTransaction() override { return nullptr; }
    CMidiInstrumentList* GetInstrumentList() override { return instruments_.get(); }
    void UpdateMidiViews(int, CHint*) override {}

private:
    std::uint32_t counter_ = 0;
    std::unique_ptr<CMidiInstrumentList> instruments_;
    std::unique_ptr<CMidi> midi_;
};
