#pragma once
// Pitch arithmetic of staff steps: degrees and octaves, accidental codes and their alterations,
// and the naming of a MIDI key in a key signature.
#include <cstddef>
#include <cstdint>

namespace ly {

// Semitones of the degrees C to B above C.
inline constexpr int kScale[7] = {0, 2, 4, 5, 7, 9, 11};

// Accidental codes (0x04 added: in parentheses).
enum AccidentalValue : int {
    kAccidentalNone = 0,
    kNatural = 8,
    kFlat = 32,
    kDoubleFlat = 48,
    kSharp = 128,
    kDoubleSharp = 192,
    kParenthesised = 0x04,
};

// Key-signature kinds.
inline constexpr int kKeySharps = 128;
inline constexpr int kKeyFlats = 32;

// Division and remainder rounding toward minus infinity (a non-negative remainder).
constexpr std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
constexpr std::int32_t FloorMod(std::int32_t a, std::int32_t b) { return a - FloorDiv(a, b) * b; }

// The place of diatonic step STEP (C of octave 0 is 0) in a staff's alteration state: octave x 7 +
// degree, the octave taken modulo the state's 11.
constexpr std::size_t AccidentalStateIndex(std::int32_t step) {
    return static_cast<std::size_t>(FloorMod(FloorDiv(step, 7), 11) * 7 + FloorMod(step, 7));
}

// The alteration of an accidental code: natural 0, flat -1, double flat -2, sharp 1, double sharp 2;
// the parenthesis bit is ignored and any other code gives 0.
int AlterationOf(int code);
// The accidental code of an alteration (0 for natural).
int CodeOfAlteration(int alteration);

// A MIDI key named in a key signature of KIND (128 sharps, 32 flats) with COUNT accidentals.
struct KeySpelling {
    std::int32_t octave = 0;  // key = 12 x octave + scale[degree] + alteration
    int degree = 0;           // C = 0 to B = 6
    int accidental = 0;       // 0, 32, 48, 128 or 192
};
KeySpelling SpellMidiKey(int key, int kind, int count);

// Position of the staff-bit selectors in a step: own staff, staff below, staff above.
inline constexpr std::int32_t kOwnStaffBit = 0x80000;
inline constexpr std::int32_t kStaffBelowBit = 0x10000;
inline constexpr std::int32_t kStaffAboveBit = 0x200000;
inline constexpr std::int32_t kStaffBitsMask = 0x2F0000;
// The step without its staff bits.
constexpr std::int32_t PlainStep(std::int32_t step) { return step & ~kStaffBitsMask; }

}  // namespace ly
