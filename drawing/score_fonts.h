#pragma once
// The fonts of score drawing (the music font and the text fonts, cached per device and staff
// size) and the glyph table that maps symbol numbers to character codes of the music font.
#include <cstdint>
#include <string>
#include <thread>

#include "platform/gdi.h"

class IPropertiesOwner;

namespace ly {

// Font slots of CScoreFonts.
enum ScoreFontSlot : int {
    kFontMusic = 0,          // "Tessel11": every glyph of the glyph table
    kFontOctave = 1,         // octave texts; fallback of the tempo, dynamics, coda, expression slots
    kFontMetronome = 2,      // the number of a metronome mark
    kFontMeasureNumber = 3,  // measure numbers; fallback of the multi-rest and tuplet slots
    kFontEnding = 4,         // ending numbers
    kFontTempo = 5,          // text-style slots 5..10, from the document settings
    kFontMultiRest = 6,
    kFontTuplet = 7,
    kFontDynamics = 8,
    kFontCoda = 9,
    kFontExpression = 10,
    kFontPageNumber = 11,
    kScoreFontSlots = 12,
};

// The music font's face name.
inline constexpr const char* kMusicFontFace = "Tessel11";

// Glyph table: 144 character codes, then a zero byte.
inline constexpr int kGlyphCount = 144;
extern const std::uint8_t kGlyphTable[kGlyphCount + 1];

// Indexes of the glyph table.
enum GlyphIndex : int {
    kGlyphDigit0 = 0,  // to 9
    kGlyphHeadBreve = 10,
    kGlyphHeadWhole = 11,
    kGlyphHeadOpen = 12,
    kGlyphHeadFilled = 13,
    kGlyphFlagUp1 = 14,    // to 18: 1 to 5 flags
    kGlyphFlagDown1 = 19,  // to 23
    kGlyphClefG = 24,
    kGlyphClefF = 25,
    kGlyphClefC = 26,
    kGlyphSmallClefG = 27,
    kGlyphSmallClefF = 28,
    kGlyphSmallClefC = 29,
    kGlyphSharp = 31,  // each accidental is followed by its form in parentheses
    kGlyphDoubleSharp = 33,
    kGlyphFlat = 35,
    kGlyphDoubleFlat = 37,
    kGlyphNatural = 39,
    kGlyphCommonTime = 41,
    kGlyphCutTime = 42,
    kGlyphRest1 = 43,  // rests of duration types 1 (breve) to 9: 43 + type - 1
    kGlyphDot = 52,
    kGlyphTenuto = 53,
    kGlyphSoftAccentAbove = 54,
    kGlyphSoftAccentBelow = 55,
    kGlyphAccent = 56,
    kGlyphMordent = 57,
    kGlyphInvertedMordent = 58,
    kGlyphSegno = 67,
    kGlyphFermataAbove = 68,
    kGlyphFermataBelow = 69,
    kGlyphTrill = 70,     // 71..73 with sharp, flat, natural
    kGlyphTremolo1 = 74,  // to 77: one to four strokes
    kGlyphGraceHead = 88,
    kGlyphGraceFlagUp = 89,
    kGlyphGraceFlagDown = 90,
    kGlyphMultiRest = 91,
    kGlyphBracketTop = 92,
    kGlyphBracketBottom = 93,
    kGlyphTrillWave = 94,
    kGlyphSmallSharp = 95,         // 95..99 small sharp, double sharp, flat, double flat, natural
    kGlyphSmallSharpParen = 100,   // 100..104 the same in parentheses
    kGlyphRehearsalNumber0 = 105,  // to 114
    kGlyphPedal1 = 115,
    kGlyphPedal0 = 116,
    kGlyphCoda = 117,
    kGlyphRepeatLast = 118,
    kGlyphPercussionClef = 119,
    kGlyphTurn = 120,
    kGlyphDownBow = 121,
    kGlyphUpBow = 122,
    kGlyphBreath = 123,
    kGlyphGraceFlags2Up = 124,
    kGlyphGraceFlags2Down = 125,
    kGlyphGraceFlags3Up = 126,
    kGlyphGraceFlags3Down = 127,
    kGlyphArpeggioWave = 128,
    kGlyphRehearsalLetter0 = 129,  // to 138
    kGlyphHeadShape1 = 139,        // to 143: head shapes 1 to 5
};

// The character code of glyph INDEX; 0 (nothing to draw) outside the table.
std::uint8_t GlyphCode(int index);

// Metronome marks, by beat-unit duration type: the note character and the flag character
// ('X', never drawn, when the note has no flag). The dot of a dotted beat is 'B'.
inline constexpr std::uint8_t kMetronomeNone = 'X';
inline constexpr std::uint8_t kMetronomeDot = 'B';
extern const std::uint8_t kMetronomeKeys[9];   // 2..9, then 0xFF
extern const std::uint8_t kMetronomeNotes[9];  // the last entry: any other type
extern const std::uint8_t kMetronomeFlags[9];
std::uint8_t MetronomeNoteChar(int durationType);
std::uint8_t MetronomeFlagChar(int durationType);

// Accidental codes: 0x04 added asks for the accidental in parentheses.
enum AccidentalCode : int {
    kAccidentalNatural = 8,
    kAccidentalFlat = 32,
    kAccidentalDoubleFlat = 48,
    kAccidentalSharp = 128,
    kAccidentalDoubleSharp = 192,
    kAccidentalParenthesised = 4,
};
// The glyph of an accidental code (normal or small); -1 for a code outside the table.
int AccidentalGlyph(int code, bool small);

// Articulation kinds: 0 staccato, 1 tenuto, 2 accent, 3 soft accent, 4 inverted mordent,
// 5 mordent, 6 down bow, 7 up bow, 8 turn, 9 fermata. The glyph above or below; -1 outside.
int ArticulationGlyph(int kind, bool above);

// Words of notation; null for a kind outside the list.
const char* DynamicsLetters(int kind);  // kinds 3 to 15: "ppp" ... "fp"
const char* TempoWord(int kind);        // kinds 1 to 9: "Lento" ... "a tempo"
const char* TempoChangeWord(int kind);  // kinds 3 "accel.", 4 "decel.", 9 "rit."

// Settings of a text-style slot (5..10) in the document settings.
struct TextStyleSlotSettings {
    std::int32_t faceId, boldId, italicId, underlineId, sizeId;
    std::int32_t base;  // height base: the height is size% x (s x base / 75) / 100
};
// The settings of slot SLOT (5..10); null for other slots.
const TextStyleSlotSettings* TextStyleSlot(int slot);

}  // namespace ly

// The twelve fonts of score drawing, made on first use for the bound device and the staff
// line spacing in pixels (the font scale) that every size is proportional to. The cache is
// used from one thread only (the first that uses it); test builds stop on a use from another.
class CScoreFonts {
public:
    CScoreFonts();
    virtual ~CScoreFonts();
    CScoreFonts(const CScoreFonts&) = delete;
    CScoreFonts& operator=(const CScoreFonts&) = delete;

    // Binds DC and FONT_SCALE; a change of either drops the fonts. A bound device gets
    // transparent background mode and baseline text alignment.
    void SetDevice(CDC* dc, std::int32_t fontScale);
    // Drops all twelve fonts; they are made again on their next use.
    void DropFonts();
    // Selects font SLOT into the bound device, making it first when needed. Without document
    // settings the text-style slots use slot 3 (6, 7) or slot 1 (5, 8, 9, 10).
    void SelectFont(int slot);
    // Metrics of CHARACTER in the font selected into DC; false (OUT untouched) on failure.
    static bool GlyphMetrics(CDC* dc, UINT character, GLYPHMETRICS& out);

    // The document settings that the text-style slots read (null: none).
    void SetTextStyleSettings(const IPropertiesOwner* settings) { m_textStyleSettings = settings; }
    const IPropertiesOwner* GetTextStyleSettings() const { return m_textStyleSettings; }

    // The description slot SLOT is made from, for the current font scale and settings (the
    // fallback slot's for text-style slots without settings).
    LOGFONT MakeLogFont(int slot) const;
    // The slot that SelectFont(slot) uses.
    int EffectiveSlot(int slot) const;

    CDC* GetFontDevice() const { return m_fontDC; }
    std::int32_t GetFontScale() const { return m_fontScale; }
    bool IsFontMade(int slot) const { return slot >= 0 && slot < ly::kScoreFontSlots && m_created[slot]; }

    // ---- glyph operations: device pixels, s = the font scale. Each selects its font slot (0
    // unless stated), sets its text alignment and draws; nothing without a device.
    // A note head of SHAPE 1 to 5, else open or filled, centred on Y; right-aligned to X + WIDTH.
    void DrawNoteHead(int x, int y, int shape, bool rightAligned, bool open, int width);
    // A breve (TYPE 1) or whole (2) head, a quarter space outside X.
    void DrawWholeHead(int x, int y, int type, bool rightAligned);
    void DrawGraceHead(int x, int y, bool rightAligned, int width);
    // COUNT flags at a stem tip Y.
    void DrawFlags(int x, int y, int count, bool down);
    void DrawGraceFlags(int x, int y, int count, bool down);
    void DrawTremoloStrokes(int x, int y, int count, bool below);
    void DrawDot(int x, int y);
    void DrawAccidental(int x, int y, int code, bool rightAligned);
    void DrawSmallAccidental(int x, int y, int code, bool rightAligned);
    void DrawRest(int x, int y, int type);
    // Clef TYPE 1 G, 2 F, 4 C, 10 percussion; SMALL for a clef change.
    void DrawClef(int type, bool small, int x, int y);
    void DrawArticulation(int x, int y, int kind, bool above);
    void DrawTrillSign(int x, int y, int accidental);
    void DrawTrillWave(int x, int y, int length);
    void DrawBreathMark(int x, int y);
    void DrawPedalMark(int x, int y, int kind);
    void DrawRehearsalMark(int x, int y, int kind, bool letters);
    void DrawSegno(int x, int y);
    void DrawCoda(int x, int y);
    void DrawRepeatLastMeasureSign(int x, int y);
    void DrawMultiRestSign(int x, int y);
    void DrawBracketEnd(bool upper, int x, int y);
    void DrawDynamicsLetters(int x, int y, int kind);
    void DrawDynamicsText(int x, int y, const std::string& text);
    void DrawTempoText(int x, int y, const std::string& text);
    void DrawExpressionText(int x, int y, const std::string& text);
    void DrawHairpinWord(int x, int y, bool crescendo);
    void DrawTempoChangeWord(int x, int y, int kind);
    void DrawTempoWord(int x, int y, int kind);
    void DrawOctaveText(int x, int y, bool alta);
    // Numbers centred on X, the numerator standing on Y, the denominator two spaces lower; a
    // denominator of 0 draws common (4) or cut (2) time.
    void DrawTimeSignature(int x, int y, int numerator, int denominator);
    void DrawTextCentred(int x, int y, int slot, const std::string& text);
    void DrawTextLeft(int x, int y, int slot, const std::string& text);
    void DrawTextRight(int x, int y, int slot, const std::string& text);
    // "To Coda" ending at X, then a space and the coda sign.
    void DrawToCoda(int x, int y);
    // The beat note with its flag and dots standing on Y from X, then " = BPM".
    void DrawMetronomeMark(int x, int y, int beatType, int dots, int bpm);
    // Waves from BOTTOM up to TOP ending at X; ARROW adds a head pointing down.
    void DrawArpeggioWave(int x, int top, int bottom, bool arrow);

private:
    // Glyph INDEX of slot 0 at (X, Y) with alignment ALIGN.
    void DrawGlyph(int index, int x, int y, UINT align);
    // TEXT in SLOT at (X, Y) with alignment ALIGN.
    void DrawSlotText(int slot, int x, int y, const std::string& text, UINT align);

    void CheckThread() const;
    void DeleteFonts();

    mutable std::thread::id m_thread;  // the thread that uses the cache, once known
    CFont m_fonts[ly::kScoreFontSlots];
    bool m_created[ly::kScoreFontSlots] = {};
    CDC* m_fontDC = nullptr;
    std::int32_t m_fontScale = -1;
    const IPropertiesOwner* m_textStyleSettings = nullptr;
};
