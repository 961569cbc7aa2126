// A recognised stem into the page score: one chord with its heads, value, dots, articulations,
// fermata and stem.
#include <algorithm>

#include "recognition/builder/score_builder.h"
#include "recognition/stems/loc_stem.h"
#include "symbols/stem.h"

namespace {

// The shortest value the stem chunk holds (a 128th).
constexpr int kShortestCode = 9;

}  // namespace

int CLocStem::DurationCode(int end) const {
    if (whole) return 2;
    if (!filled) return 3;
    const CLocBeamCounts& c = counts[end < 0 || end > 1 ? 0 : end];
    const int code = c.left > 0 || c.right > 0 ? std::max(c.left, c.right) + 4 : flagCount + 4;
    return std::min(code, kShortestCode);
}

int CLocStem::EmitStem(CScoreBuilder& builder, int slot, int /*reserved*/, int staveOffset, int /*beamIndex*/,
                       int /*majorityEnd*/, int end, const TLocBeamLine* beam) {
    // a stem that lost its heads would be an empty chord
    if (noteCount <= 0) return 0;
    const int code = DurationCode(end);
    SortNotes();
    LONG x = stem.left - 1;
    for (int i = 0; i < noteCount; ++i) x = std::min(x, notes[i].head.left);
    const bool up = direction == 0;
    CStemChunk* chord = builder.AddDuration(slot, x, code, dotCount, up,
                                            beam ? static_cast<CBeamChunkData*>(beam->beamData) : nullptr);
    if (!chord) return 0;

    const CLocBeamCounts& c = counts[end < 0 || end > 1 ? 0 : end];
    if (c.left > c.right)
        chord->SetParam(CStemChunk::kParamBeamletRight, 0);
    else if (c.left < c.right)
        chord->SetParam(CStemChunk::kParamBeamletRight, 1);

    StemArticulations block;
    block.SetDefaults();
    const int bits = articulationBits;
    auto place = [&](int index, int bit) {
        if (bits & (1 << bit)) block.bytes[index] = std::uint8_t(std::int8_t(-1));
        if (bits & (1 << (bit + 1))) block.bytes[index] = std::uint8_t(1);
    };
    if (bits & 1) block.bytes[8] = 254;
    if (bits & 2) block.bytes[8] = 255;
    place(1, 4);
    place(2, 6);
    place(4, 8);
    place(0, 10);
    chord->SetArticulations(block);
    if (bits & 4) chord->SetParam(CDurationChunk::kParamFermata, -1);
    if (bits & 8) chord->SetParam(CDurationChunk::kParamFermata, 1);

    // the heads, highest first, each reaching across the stem
    for (int k = 0; k < noteCount && order[k]; ++k) {
        const CLocNote& note = *order[k];
        RECT head = note.head;
        head.left = std::min(head.left, stem.left);
        head.right = std::max(head.right, stem.right);
        builder.AddNote(note.step, note.sideKind & 0xFF, staveOffset != 0 ? staveOffset : note.staveOffset,
                        head);
    }

    // the stem ends at the head farthest along it
    RECT length = stem;
    if (noteCount > 0) {
        if (up) {
            LONG centre = length.bottom;
            for (int i = 0; i < noteCount; ++i)
                centre = std::min<LONG>(centre, (notes[i].head.top + notes[i].head.bottom) / 2);
            length.bottom = std::min(length.bottom, centre);
        } else {
            LONG centre = length.top;
            for (int i = 0; i < noteCount; ++i)
                centre = std::max<LONG>(centre, (notes[i].head.top + notes[i].head.bottom) / 2);
            length.top = std::max(length.top, centre);
        }
    }
    builder.SetStemLength(slot, chord, up, length);
    emitted = 1;
    return 1;
}
