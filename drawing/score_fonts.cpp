#include "drawing/score_fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "operations/properties.h"

namespace ly {

const std::uint8_t kGlyphTable[kGlyphCount + 1] = {
    // 0..9 digits
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    // 10..13 heads: breve, whole, open, filled
    'E', 'D', 'O', 'M',
    // 14..18 flags up, 19..23 flags down
    'F', 'G', 'H', 'I', 'J', 'T', 'U', 'V', 'W', 'X',
    // 24..29 clefs G F C, small clefs G F C
    'o', 'p', 'q', 'l', 'm', 'n',
    // 30 unused
    'C',
    // 31..40 accidentals, each then in parentheses: sharp, double sharp, flat, double flat, natural
    'r', 0xA0, 's', 0xA1, 't', 0xA2, 'u', 0xA3, 'v', 0xA4,
    // 41, 42 common time, alla breve
    'j', 'k',
    // 43..51 rests of duration types 1..9
    'b', 'a', 'c', 'd', 'e', 'f', 'g', 'h', 'i',
    // 52..58 dot, tenuto, soft accent above/below, accent, mordent, inverted mordent
    'B', 'P', 'Q', 'R', 'S', 'w', 'x',
    // 59..66 unused
    0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
    // 67 segno, 68, 69 fermata above, below
    '~', '|', 'z',
    // 70..73 trill signs, 74..77 tremolo strokes
    0x9B, 0x9C, 0x9D, 0x9E, 0x8F, 0x90, 0x91, 0x92,
    // 78..87 unused
    '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    // 88 grace head, 89, 90 grace flags, 91 multi-measure rest, 92, 93 bracket ends, 94 trill wave
    '[', ':', ';', '{', '$', '%', '^',
    // 95..104 small accidentals, then in parentheses
    0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
    // 105..114 rehearsal numbers
    0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A,
    // 115 pedal kind 1, 116 pedal kind 0, 117 coda, 118 repeat last measure, 119 percussion clef
    'K', 'Y', '}', 0x8B, 0xB3,
    // 120 turn, 121, 122 bows, 123 breath, 124..127 grace flags x2, x3
    'y', 0xB1, 0xB2, '!', 0xB4, 0xB5, 0xB6, 0xB7,
    // 128 arpeggio wave
    '`',
    // 129..138 rehearsal letters
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3,
    // 139..143 head shapes 1..5
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8,
    // end
    0};

std::uint8_t GlyphCode(int index) {
    if (index < 0 || index >= kGlyphCount) return 0;
    return kGlyphTable[index];
}

const std::uint8_t kMetronomeKeys[9] = {2, 3, 4, 5, 6, 7, 8, 9, 0xFF};
const std::uint8_t kMetronomeNotes[9] = {'D', 0x40, '>', '>', '>', '>', '>', '>', '>'};
const std::uint8_t kMetronomeFlags[9] = {'X', 'X', 'X', 'F', 'G', 'H', 'I', 'J', 'X'};

namespace {
int MetronomeEntry(int durationType) {
    int i = 0;
    while (kMetronomeKeys[i] != 0xFF && kMetronomeKeys[i] != durationType) ++i;
    return i;
}
}  // namespace

std::uint8_t MetronomeNoteChar(int durationType) { return kMetronomeNotes[MetronomeEntry(durationType)]; }
std::uint8_t MetronomeFlagChar(int durationType) { return kMetronomeFlags[MetronomeEntry(durationType)]; }

const TextStyleSlotSettings* TextStyleSlot(int slot) {
    static const TextStyleSlotSettings kSlots[6] = {
        {8280, 8281, 8282, 8283, 8284, 160},  // 5 "Tempo"
        {8256, 8257, 8258, 8259, 8260, 120},  // 6 "Multimeasure rests"
        {8262, 8263, 8264, 8265, 8266, 160},  // 7 "Tuplets"
        {8268, 8269, 8270, 8271, 8272, 160},  // 8 "Dynamics"
        {8274, 8275, 8276, 8277, 8278, 160},  // 9 "Coda markings"
        {8286, 8287, 8288, 8289, 8290, 160},  // 10 "Expression"
    };
    if (slot < kFontTempo || slot > kFontExpression) return nullptr;
    return &kSlots[slot - kFontTempo];
}

}  // namespace ly

namespace {

// Sizes come from the staff spacing and the document settings (read from the score file):
// they are computed in 64 bits and held to what a font can be.
LONG HeldHeight(std::int64_t h) { return static_cast<LONG>(std::clamp<std::int64_t>(h, -32767, 32767)); }

void SetFace(LOGFONT& lf, const char* face) {
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
}

// Fixed slots: face, height numerator (over 75), bold, italic.
struct FixedSlot {
    const char* face;
    std::int32_t heightBase;
    bool bold;
    bool italic;
};
const FixedSlot kFixedSlots[ly::kScoreFontSlots] = {
    {ly::kMusicFontFace, 480, false, false},  // 0
    {"Times New Roman", 160, true, true},     // 1
    {"Times New Roman", 240, true, true},     // 2
    {"Arial", 120, false, false},             // 3
    {"Arial", 120, true, false},              // 4
    {nullptr, 0, false, false},               // 5..10: text styles
    {nullptr, 0, false, false},
    {nullptr, 0, false, false},
    {nullptr, 0, false, false},
    {nullptr, 0, false, false},
    {nullptr, 0, false, false},
    {"Arial", 160, false, false},  // 11
};

}  // namespace

CScoreFonts::CScoreFonts() = default;

// The fonts may be destroyed by another thread once their own is done with them.
CScoreFonts::~CScoreFonts() { DeleteFonts(); }

void CScoreFonts::CheckThread() const {
#ifndef NDEBUG
    const std::thread::id self = std::this_thread::get_id();
    if (m_thread == std::thread::id()) m_thread = self;
    if (m_thread != self) {
        std::fprintf(stderr, "score fonts used from a second thread\n");
        std::abort();
    }
#endif
}

void CScoreFonts::SetDevice(CDC* dc, std::int32_t fontScale) {
    CheckThread();
    if (dc != m_fontDC || fontScale != m_fontScale) {
        DropFonts();
        m_fontDC = dc;
        m_fontScale = fontScale;
    }
    if (m_fontDC) {
        m_fontDC->SetBkMode(TRANSPARENT);
        m_fontDC->SetTextAlign(TA_BASELINE);
    }
}

void CScoreFonts::DropFonts() {
    CheckThread();
    DeleteFonts();
}

void CScoreFonts::DeleteFonts() {
    for (int i = 0; i < ly::kScoreFontSlots; ++i) {
        m_fonts[i].DeleteObject();
        m_created[i] = false;
    }
}

int CScoreFonts::EffectiveSlot(int slot) const {
    if (slot >= ly::kFontTempo && slot <= ly::kFontExpression && !m_textStyleSettings)
        return (slot == ly::kFontMultiRest || slot == ly::kFontTuplet) ? ly::kFontMeasureNumber
                                                                       : ly::kFontOctave;
    return slot;
}

LOGFONT CScoreFonts::MakeLogFont(int slot) const {
    LOGFONT lf{};
    slot = EffectiveSlot(slot);
    if (slot < 0 || slot >= ly::kScoreFontSlots) return lf;
    const std::int64_t s = m_fontScale;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (const ly::TextStyleSlotSettings* t = ly::TextStyleSlot(slot)) {
        const IPropertiesOwner& set = *m_textStyleSettings;
        SetFace(lf, set.GetPreferenceString(t->faceId).c_str());
        lf.lfWeight = set.GetPreferenceBool(t->boldId) ? FW_BOLD : FW_DONTCARE;
        lf.lfItalic = set.GetPreferenceBool(t->italicId) ? 1 : 0;
        lf.lfUnderline = set.GetPreferenceBool(t->underlineId) ? 1 : 0;
        const std::int64_t size = set.GetPreferenceInt(t->sizeId);
        lf.lfHeight = HeldHeight(size * HeldHeight(s * t->base / 75) / 100);
        return lf;
    }
    const FixedSlot& f = kFixedSlots[slot];
    SetFace(lf, f.face);
    lf.lfHeight = HeldHeight(s * f.heightBase / 75);
    lf.lfWeight = f.bold ? FW_BOLD : FW_DONTCARE;
    lf.lfItalic = f.italic ? 1 : 0;
    return lf;
}

void CScoreFonts::SelectFont(int slot) {
    CheckThread();
    if (!m_fontDC) return;
    slot = EffectiveSlot(slot);
    if (slot < 0 || slot >= ly::kScoreFontSlots) return;
    if (!m_created[slot]) {
        LOGFONT lf = MakeLogFont(slot);
        m_fonts[slot].DeleteObject();
        if (!m_fonts[slot].CreateFontIndirect(&lf)) return;
        m_created[slot] = true;
    }
    m_fontDC->SelectObject(&m_fonts[slot]);
}

bool CScoreFonts::GlyphMetrics(CDC* dc, UINT character, GLYPHMETRICS& out) {
    if (!dc) return false;
    static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    if (dc->GetGlyphOutline(character, GGO_METRICS, &gm, 0, nullptr, &kIdentity) == GDI_ERROR) return false;
    out = gm;
    return true;
}
