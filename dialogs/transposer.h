#pragma once
// Transposition of a range of measures: a new clef with the notes sounding as before (optionally
// whole octaves away), a new key with the music moved by the interval between the keys, or a
// number of half steps with the key signatures kept. Every note is spelled again under the key
// and the accidentals in force, chord symbols, slur ends and (on request) rests move along, and
// stems can be turned to the side their notes ask.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class CEditTransaction;
class CGuitarChordChunk;
class CMeasure;
class CNoteChunk;
class CScore;
class CStemChunk;
class CVerticalEventChunk;

namespace ly {

// Transposition kinds.
enum TransposeType : int { kTransposeClef = 0, kTransposeKey = 1, kTransposePitch = 2 };
// Directions: notes stay, up, down, the closest way.
enum TransposeDirection : int { kMoveNone = 0, kMoveUp = 1, kMoveDown = -1, kMoveClosest = 2 };
// Spelling strategies: keep the line or space, or prefer the spelling of the key.
enum TransposeStrategy : int { kKeepLineSpace = 0, kLinkAccidentalsToKey = 1 };

// A key of more than seven sharps as the flat key that sounds the same (X unchanged otherwise).
int NormalizeKeyFifths(int x);
// A key signature of FIFTHS moved by A fifths, beyond seven sharps or flats taken round to the
// key that sounds the same.
int TransposedKeySignature(int fifths, int a);
// The alteration of an accidental code as the transposer reads it (the parenthesis and the two
// low bits ignored): -2..2, 0 for a natural or no accidental.
int TransposeAccidentalValue(int code);
// The code of an alteration: 0 natural (8), 1 sharp, 2 double sharp, -1 flat, -2 double flat.
int TransposeAccidentalCode(int alteration);
// The clef numbers 1 to 9 (treble, bass, C clefs on lines 2, 3 and 4, treble and bass with an
// octave mark above and below): the step number of the bottom line is CLEF_STEP + 37; the frame
// of pitches is offset by CLEF_SEMI.
int ClefStepOffset(int clef);
int ClefSemitoneOffset(int clef);

// One side of a transposition: where the notes come from (the source) or go to (the target).
struct TransposeState {
    static constexpr int kSteps = 70;
    // Results of Respell.
    struct Spelling {
        int position = 0;  // position code
        int code = 0;      // accidental code, 0 for none
        bool spelled = false;
    };

    int clef = 1;
    int chordKey = 0;  // the key the chord names are spelled in
    int semitoneShift = 0;
    int stepShift = 0;
    int sourceKey = 0;
    int targetKey = 0;
    int type = kTransposeKey;
    std::array<std::int8_t, kSteps> acc{};

    void Init();
    // The shifts of this target state (from SOURCE) for DIRECTION and INTERVAL (half steps for
    // Change Pitch, octaves for a clef change).
    void ComputeShift(TransposeState& source, int direction, int interval);
    // Every step takes the alteration KEY gives its letter.
    void ResetAccidentals(int key);
    // Step number of position code C under this state's clef; -1 outside 0..69.
    int StepNumber(int c) const;
    // The pitch of C in this state's frame with the accidentals in force; false outside the steps.
    bool PitchAt(int c, int& pitch) const;
    // C (with its accidental CODE, 0 for none) spelled for this target from SOURCE.
    Spelling Respell(int c, int code, TransposeState& source, int strategy);
};

// New root or bass byte of a chord symbol (letter 1 C .. 7 B in the low six bits, 0x40 sharp,
// 0x80 flat; 0 none) moved by SHIFT half steps and spelled with flats when CHORDKEY is negative.
std::uint8_t TransposeChordByte(std::uint8_t byte, int shift, int chordKey);

// One transposition over a range of measures.
class CTransposer {
public:
    struct Params {
        CScore* score = nullptr;
        // The measures to treat, in order.
        std::vector<CMeasure*> range;
        int oldKey = 0;
        int newKey = 0;
        int staff = -1;  // staff index, -1 every staff
        int voice = -1;  // voice index 0..3, -1 every voice
        bool adjustStems = false;
        bool transposeSymbols = true;
        int type = kTransposeKey;
        int strategy = kLinkAccidentalsToKey;
        int startingClef = 1;
        bool moveRests = false;
    };

    explicit CTransposer(Params params);

    // A and B: Clef the new clef and the octaves; Key the new key - old key and the direction;
    // Change Pitch the half steps and the direction. ASK: the chord library asks for chords it
    // does not know. Returns 1.
    int Run(CEditTransaction& transaction, int a, int b, bool ask);
    bool Failed() const { return failed_; }

private:
    // The states of one staff selector: own staff, staff below, staff above.
    struct StatePair {
        TransposeState source, target;
        bool percussion = false;
    };

    void TransposeMeasure(CEditTransaction& transaction, CMeasure& measure, int a, int direction, bool ask);
    void StartKey(StatePair& pair, int key, int a, int direction);
    void SetSourceClef(StatePair& pair, int clef, int a, int direction);
    void TransposeSlice(CEditTransaction& transaction, CVerticalEventChunk& slice, bool oneVoice);
    void TransposeHead(CEditTransaction& transaction, CNoteChunk& head);
    void TransposeChord(CEditTransaction& transaction, CGuitarChordChunk& chord, bool ask);
    // A position kept in the score's 8.8 form (step << 8 with a fraction): respelled on copies of
    // the states, so that it changes no accidental of the notes. False when it stays.
    bool RespellFixed(std::int32_t value, std::int32_t& result);
    void CorrectStem(CEditTransaction& transaction, CStemChunk& stem);
    void ApplyKeySignatures(CEditTransaction& transaction, int a);
    void ApplyClef(CEditTransaction& transaction, int clef);
    StatePair* PairFor(std::int32_t staffBits, const CNoteChunk* head);

    Params params_;
    bool failed_ = false;
    std::array<StatePair, 3> pairs_;
    // The interval and direction of the run, for states set up later in a measure.
    int interval_ = 0;
    int direction_ = 0;
    // Where each head stood, with its accidental, before the run (a tie chain moves as one).
    std::map<const CNoteChunk*, std::pair<std::int32_t, int>> before_;
    // The heads moved so far: a tied head follows only a moved head.
    std::set<const CNoteChunk*> moved_;
    std::vector<CStemChunk*> laterStems_;
};

}  // namespace ly
